/*
 * Connects the marking manager to the network card service. Init starts the service if needed and
 * then the heart beats, which keep answering cards alive; ListCards returns the live ones, and
 * OpenCard wraps an id and IP in a card object. Without a service, calls fail or return empty
 * results.
 */
#include "MarkNetProvider.h"

#include "NetCard.h"
#include "UDPServer.h"

namespace {
CMarkNetProvider* g_pInstalled = nullptr;
}

CMarkNetProvider::CMarkNetProvider(CUDPServer* server)
    : m_pServer(server ? server : CUDPServer::GetInstance()), m_pBeat(std::make_unique<CNetHeartBeat>(m_pServer))
{
}

CMarkNetProvider::~CMarkNetProvider()
{
    StopHeartBeat();
}

void CMarkNetProvider::Install()
{
    static CMarkNetProvider s_provider;
    g_pInstalled = &s_provider;
    CMarkMgr::SetNetProvider(&s_provider);
}

CMarkNetProvider* CMarkNetProvider::Installed()
{
    return g_pInstalled;
}

// A mode of 0 or more set by the caller wins. At -1, two bound cards give 1 and an empty list, or
// no service, gives 0.
int CMarkNetProvider::LinkMode()
{
    if (m_nLinkMode >= 0 || !m_pServer)
        return m_nLinkMode < 0 ? 0 : m_nLinkMode;
    return m_pServer->GetBindDevsInfo().empty() ? 0 : 1;
}

void CMarkNetProvider::StopHeartBeat()
{
    if (m_pBeat)
        m_pBeat->Stop();
}

bool CMarkNetProvider::Init(HWND hwnd, UINT msg)
{
    if (!m_pServer)
        return false;
    if (hwnd)
        m_pServer->AddListener(hwnd, msg);
    // A service already running keeps its link mode; LinkMode is not even asked.
    const bool ok = m_pServer->Inited() || m_pServer->Init(LinkMode());
    if (ok)
        m_pBeat->Start();
    return ok;
}

std::vector<std::pair<CString, CString>> CMarkNetProvider::ListCards()
{
    std::vector<std::pair<CString, CString>> cards;
    if (!m_pServer)
        return cards;
    // Held for the whole walk, so that the indices and the card pointer stay valid between the
    // calls.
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
        // MAC bytes 00 1a 2b 03 04 05 give "net-001a2b030405"; the id stays the same when the
        // card's IP changes.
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
