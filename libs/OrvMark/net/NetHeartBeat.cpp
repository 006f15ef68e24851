#include "NetHeartBeat.h"

#include <cstring>

#include "SSocketInfo.h"
#include "UDPPackageRecv.h"
#include "UDPPackageSend.h"
#include "UDPServer.h"

CNetHeartBeat::CNetHeartBeat(CUDPServer* server) : m_pServer(server) {}

CNetHeartBeat::~CNetHeartBeat()
{
    Stop();
}

void CNetHeartBeat::Start()
{
    if (!m_pServer)
        return;
    // Outside m_mtx: the service calls the notice under its command lock.
    m_pServer->SetClientNotice(this, [this] {
        {
            std::lock_guard<std::mutex> lock(m_mtx);
            m_bCardJoined = true;
        }
        m_cv.notify_all();
    });
    std::lock_guard<std::mutex> lock(m_mtx);
    if (m_thread.joinable())
        return;
    m_bQuit = false;
    m_thread = std::thread([this] { Loop(); });
}

void CNetHeartBeat::Stop()
{
    if (m_pServer)
        m_pServer->SetClientNotice(this, nullptr);
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        m_bQuit = true;
    }
    m_cv.notify_all();
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

bool CNetHeartBeat::AnyCard()
{
    auto lock = m_pServer->LockNetCMDAndData();
    return m_pServer->GetClient(0) != nullptr;
}

void CNetHeartBeat::Loop()
{
    std::unique_lock<std::mutex> lock(m_mtx);
    while (!m_bQuit) {
        // No card connected: nothing to ask until the service connects one,
        // which wakes this wait (a card joining after the look sets the flag).
        lock.unlock();
        const bool any = AnyCard();
        lock.lock();
        if (!any) {
            m_cv.wait(lock, [this] { return m_bQuit || m_bCardJoined; });
            m_bCardJoined = false;
            continue;
        }
        m_bCardJoined = false;
        const unsigned periodMs = m_pServer->GetTimings().uPassPauseMs;
        if (m_cv.wait_for(lock, std::chrono::milliseconds(periodMs), [this] { return m_bQuit; }))
            break;
        lock.unlock();
        Beat();
        lock.lock();
    }
}

void CNetHeartBeat::Beat()
{
    if (!m_pServer || !m_pServer->Inited() || m_pServer->IsWorkMode())
        return;
    for (size_t i = 0;; ++i) {
        {
            auto lock = m_pServer->LockNetCMDAndData();
            if (!m_pServer->GetClient(i))
                break;
        }
        Ask(i);
    }
    m_pServer->CheckClientHeartBeat();
}

bool CNetHeartBeat::Ask(size_t i)
{
    // The exchange holds the command lock, as the service's own do: the
    // card's socket is closed only under it.
    auto lock = m_pServer->LockNetCMDAndData();
    const CUDPClientInfo* client = m_pServer->GetClient(i);
    if (!client || !client->IsAlive() || !client->m_socketSend.Valid())
        return false;
    CUDPClientInfo card = *client;
    CUDPPackageSend tour;
    tour.BuildCommand(CUDPPackageRecv::m_szTourMsg, sizeof CUDPPackageRecv::m_szTourMsg, false);
    // To the card port, as every other command: a card may answer from another port.
    sockaddr_in to = card.m_addrTour;
    to.sin_port = htons(CUDPServer::kCardPort);
    SSocketInfo out(card.m_socketSend);
    out.m_pPeerAddr = reinterpret_cast<sockaddr*>(&to);
    out.m_iPeerAddrLen = sizeof to;
    if (!tour.SendTo(out))
        return false;
    const unsigned waitMs = m_pServer->GetTimings().uReplyWaitMs;
    // Replies of earlier rounds may still wait on the socket: each shows the
    // card alive as well, so any tour reply from it counts.
    for (int n = 0; n < CUDPServer::kMaxReplies; ++n) {
        CUDPPackageRecv reply;
        sockaddr_in from{};
        SSocketInfo in(card.m_socketSend);
        in.m_pPeerAddr = reinterpret_cast<sockaddr*>(&from);
        in.m_iPeerAddrLen = sizeof from;
        timeval tv{static_cast<time_t>(waitMs / 1000), static_cast<suseconds_t>((waitMs % 1000) * 1000)};
        int result = 0;
        if (!reply.RecvFrom(in, tv, result))
            return false;
        if (!reply.IsTourReply() || from.sin_addr.s_addr != card.m_addrTour.sin_addr.s_addr)
            continue;
        tagIPandHost rec{};
        in_addr adapter{};
        adapter.s_addr = static_cast<in_addr_t>(card.m_ulAdapterAddr);
        reply.CheckIp(adapter, rec);
        if (std::memcmp(rec.szCardMac, card.m_ipInfo.szCardMac, sizeof rec.szCardMac) != 0)
            continue;
        m_pServer->AddClientInfo(card);  // same MAC: its beats back, nothing else changes
        return true;
    }
    return false;
}
