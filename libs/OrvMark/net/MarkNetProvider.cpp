#include "MarkNetProvider.h"

#include "NetCard.h"
#include "UDPServer.h"

CMarkNetProvider::CMarkNetProvider(CUDPServer* server) : m_pServer(server ? server : CUDPServer::GetInstance()) {}

void CMarkNetProvider::Install()
{
    static CMarkNetProvider s_provider;
    CMarkMgr::SetNetProvider(&s_provider);
}

bool CMarkNetProvider::Init(HWND hwnd, UINT msg)
{
    if (!m_pServer)
        return false;
    if (hwnd)
        m_pServer->AddListener(hwnd, msg);
    return m_pServer->Inited() || m_pServer->Init(m_nLinkMode);
}

std::vector<std::pair<CString, CString>> CMarkNetProvider::ListCards()
{
    std::vector<std::pair<CString, CString>> cards;
    if (!m_pServer)
        return cards;
    auto lock = m_pServer->LockNetCMDAndData();
    // DeviceCount counts live cards only while the indices run over every
    // connected card, dead ones included: walk until the list ends.
    for (size_t i = 0;; ++i) {
        const CUDPClientInfo* card = m_pServer->GetClient(i);
        if (!card)
            break;
        CString ip;
        if (!m_pServer->IsClientAlive(i) || !m_pServer->GetClientIP(i, ip))
            continue;
        const unsigned char* mac = card->m_ipInfo.szCardMac;
        CString id;
        id.Format(L"net-%02x%02x%02x%02x%02x%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
        cards.emplace_back(id, ip);
    }
    return cards;
}

std::unique_ptr<CMarkCard> CMarkNetProvider::OpenCard(const CString& devId, const CString& ip)
{
    if (!m_pServer)
        return nullptr;
    return std::make_unique<CNetCard>(m_pServer, devId, ip);
}

bool CMarkNetProvider::SetMacAddr(const CString&, const CString&)
{
    return false;
}

void CMarkNetProvider::CloseAll()
{
    if (m_pServer)
        m_pServer->CloseAllDevs();
}
