// Network cards for the marking manager from the card library's service.
#pragma once

#include <mutex>

#include "MarkMgr.h"

class CUDPServer;

class CMarkNetProvider : public IMarkNetProvider {
public:
    // server: the card service (not owned); null takes the library's own.
    explicit CMarkNetProvider(CUDPServer* server = nullptr);

    // Serves the marking manager with the library's own service.
    static void Install();

    // Registers hwnd for msg presence notices and starts the service in the
    // system's link mode when it is not running.
    bool Init(HWND hwnd, UINT msg) override;
    // Connected cards with a live heart beat: id "net-<mac>", IP text.
    std::vector<std::pair<CString, CString>> ListCards() override;
    std::unique_ptr<CMarkCard> OpenCard(const CString& devId, const CString& ip) override;
    // The card protocol sets addresses, not MAC addresses.
    bool SetMacAddr(const CString& devId, const CString& mac) override;
    void CloseAll() override;

    void SetLinkMode(int mode) { m_nLinkMode = mode; }

private:
    CUDPServer* m_pServer;
    int m_nLinkMode = 0;
};
