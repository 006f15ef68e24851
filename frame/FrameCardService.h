// The program's links that the frame reaches at start-up and close and that
// its tests run without: the network card service and the marking manager's
// binding to the drawing library's shapes. The program installs them; the
// defaults do nothing.
#pragma once

#include <vector>

#include "IPandHost.h"
#include "String.h"

// A network card as the card service found it.
struct tagNetCardRow {
    tagIPandHost rec{};            // as the card reported it, flags computed
    unsigned long ulHostAddr = 0;  // the adapter it was found through, network order
};

class CFrameCardService {
public:
    virtual ~CFrameCardService() = default;

    // The drawing library's shapes flattened, filled and saved for marking.
    virtual void InstallMarkShapes() {}
    // Network cards of the card service served to the marking manager.
    virtual void InstallMarkNetCards() {}
    // The card service's search for new cards.
    virtual void SetNeedFindCard(bool /*bNeed*/) {}
    // Ends the card service's threads before the process's statics go.
    virtual void StopCardService() {}
    // Stops the card service (closing its cards) until it is started again.
    virtual void PauseCardService() {}
    // Stops the card service (closing its cards) and starts it again in the
    // link mode (-1: the bound cards when any is bound, else one card).
    virtual void RestartCardService(int /*linkMode*/) {}

    // The cards the last search found (sorted by the last address byte), and
    // the saved bound cards.
    virtual std::vector<tagNetCardRow> GetFoundCards() { return {}; }
    virtual std::vector<tagIPandHost> GetBoundCards() { return {}; }
    // Binds the found card at ip to this host and saves the record.
    virtual bool BindCard(const CString& /*ip*/) { return false; }
    virtual bool UnbindCard(const CString& /*ip*/) { return false; }
    // Deletes the first saved record of ip.
    virtual bool DeleteBoundCard(const CString& /*ip*/) { return false; }
    // Gives the found card at oldIp the address newIp: it is unbound, then
    // told its new address. False (nothing sent) when newIp is not four
    // numbers 0-255 or no card at oldIp is found in up to five lists.
    virtual bool ChangeCardAddress(const CString& /*oldIp*/, const CString& /*newIp*/) { return false; }

    // Not owned; null restores the defaults.
    static void Install(CFrameCardService* pService);
    static CFrameCardService& Get();
};

// "a.b.c.d" of four numbers 0-255 into bytes; false for anything else.
bool ParseIpv4(const CString& text, unsigned char out[4]);
// The dotted text of four bytes.
CString Ipv4Text(const unsigned char ip[4]);
