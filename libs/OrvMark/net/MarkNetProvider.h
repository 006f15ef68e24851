// Network cards for the marking manager from the card library's service.
#pragma once

#include <memory>
#include <mutex>

#include "MarkMgr.h"
#include "NetHeartBeat.h"

class CUDPServer;

class CMarkNetProvider : public IMarkNetProvider {
public:
    // server: the card service (not owned); null takes the library's own.
    explicit CMarkNetProvider(CUDPServer* server = nullptr);
    ~CMarkNetProvider() override;

    // Serves the marking manager with the library's own service.
    static void Install();
    // The installed provider (null before Install).
    static CMarkNetProvider* Installed();

    // Registers hwnd for msg presence notices, starts the service in the
    // link mode when it is not running, and keeps the cards' heart beats.
    bool Init(HWND hwnd, UINT msg) override;
    // Connected cards with a live heart beat: id "net-<mac>", IP text.
    std::vector<std::pair<CString, CString>> ListCards() override;
    std::unique_ptr<CMarkCard> OpenCard(const CString& devId, const CString& ip) override;
    // The card protocol sets addresses, not MAC addresses.
    bool SetMacAddr(const CString& devId, const CString& mac) override;
    void CloseAll() override;

    // 0 one card, 1 the bound cards; -1 (the default): the bound cards when
    // the bound-card file lists any, else one card.
    void SetLinkMode(int mode) { m_nLinkMode = mode; }
    int LinkMode();
    // Ends the heart-beat keeping (before the service stops at exit).
    void StopHeartBeat();

private:
    CUDPServer* m_pServer;
    int m_nLinkMode = -1;
    std::unique_ptr<CNetHeartBeat> m_pBeat;
};
