// The three search passes of CUDPServer's poll thread.
#include <arpa/inet.h>
#include <chrono>
#include <cstring>

#include "CodePage.h"
#include "Logger.h"
#include "UDPPackageRecv.h"
#include "UDPPackageSend.h"
#include "UDPServer.h"

namespace {
bool BuildTour(CUDPPackageSend& pkg, bool broadcast)
{
    return pkg.BuildCommand(CUDPPackageRecv::m_szTourMsg, sizeof CUDPPackageRecv::m_szTourMsg, broadcast);
}

std::wstring AdapterText(const tagIpInfo& adapter)
{
    return kvt::AnsiToWideStr(adapter.strIpAddr);
}

bool IsUnbound(const tagIPandHost& rec)
{
    return rec.bHaveBind == 0 || rec.bHaveBind == 2;
}

// Address and MAC must both agree, so another card that took over the address does not count as
// the same one. The host address is left out, although AddBindDevsInfo compares it.
bool SameCard(const tagIPandHost& a, const tagIPandHost& b)
{
    return std::memcmp(a.szIp, b.szIp, 4) == 0 && std::memcmp(a.szCardMac, b.szCardMac, 6) == 0;
}

// Cards bound to another host, or lying in the adapter's own network, are connected.
bool MayConnect(const tagIPandHost& rec)
{
    // Just one combination is refused: m_bSameIp set while m_bLocalNet is not.
    return !rec.m_bSameIp || rec.m_bLocalNet;
}
}  // namespace

// Builds the card record from a search answer. Both sockets are taken from the adapter that heard
// the card, so later commands leave through that adapter.
CUDPClientInfo CUDPServer::MakeCard(const CUDPPackageRecv& pkg, const tagIpInfo& adapter, const sockaddr_in& from) const
{
    CUDPClientInfo card;
    card.m_ucHeartBeat = CUDPClientInfo::m_ucDefaultHeartBeat;
    card.m_ulAdapterAddr = adapter.ulIpAddr;
    card.m_socketSecond = adapter.m_socketSecond;
    card.m_socketBroadCast = adapter.m_socketBroadCast;
    // The sender's address becomes the target of CommandExchange and the address IsCardBindAnswer
    // expects answers from.
    card.m_addrTour = from;
    in_addr a{};
    a.s_addr = static_cast<in_addr_t>(adapter.ulIpAddr);
    pkg.CheckIp(a, card.m_ipInfo);
    return card;
}

// Broadcasts one search frame through the adapter and appends each card that answers to found,
// which is not cleared first. Both callers hold m_csCmd, since m_addrTarget is shared with the
// commands.
void CUDPServer::BroadcastTour(tagIpInfo& adapter, std::vector<CUDPClientInfo>& found)
{
    CUDPPackageSend tour;
    BuildTour(tour, true);
    // Must come before the send: the bind commands and SearchBindCard leave the address of a
    // single card in m_addrTarget.
    SetBroadAddr();
    if (!SendFrame(tour, adapter.m_socketBroadCast, m_addrTarget)) {
        CLogger::Instance()->Log(1, L"packageRecv.SendTo() fail, ip=%s!", AdapterText(adapter).c_str());
        return;
    }
    const STimings t = GetTimings();
    // Errors and foreign frames use up rounds as well, so a noisy network cannot keep the pass
    // here for ever.
    for (int replies = 0; replies < kMaxReplies && !m_bStopped; ++replies) {
        CUDPPackageRecv reply;
        sockaddr_in from;
        const int got = WaitReply(reply, adapter.m_socketBroadCast, from, t.uReplyWaitMs);
        if (got == 0) {
            WaitStopped(t.uCollectPauseMs);
            return;
        }
        if (got < 0)
            CLogger::Instance()->Log(1, L"packageRecv.RecvFrom error!");
        else if (reply.IsTourReply())
            found.push_back(MakeCard(reply, adapter, from));
        else
            CLogger::Instance()->Log(1, L"packageRecv.IsMsgTour() error, ip=%s!", AdapterText(adapter).c_str());
    }
}

// Asks for cards on each adapter in turn, binds again those that are in the bound list but report
// themselves unbound, and publishes the result in m_vecFound.
void CUDPServer::SearchAllCard()
{
    std::vector<CUDPClientInfo> collection;
    for (auto& adapter : m_vecIpInfo) {
        if (m_bStopped)
            break;
        std::vector<CUDPClientInfo> found;
        {
            // The lock is held for one adapter at a time, which gives waiting commands a chance
            // between adapters. GetBindDevsInfo and BroadcastTour run inside it, and the former
            // enters it again.
            CAutoCS lock(m_csCmd);
            adapter.m_socketBroadCast.SetBroadCast();
            BroadcastTour(adapter, found);
            const std::vector<tagIPandHost> bound = GetBindDevsInfo();
            for (auto& card : found) {
                for (const auto& rec : bound) {
                    // The state is read anew for each record. The list may hold the same card
                    // twice with different host addresses; after a successful PassBind the second
                    // record no longer triggers a bind.
                    if (SameCard(card.m_ipInfo, rec) && IsUnbound(card.m_ipInfo))
                        PassBind(card, 1);
                }
            }
        }
        collection.insert(collection.end(), found.begin(), found.end());
    }
    CAutoCS lock(m_csCmd);
    // The list is replaced in one step under the lock, so another holder of the lock sees the old
    // or the new result, never a half-filled one.
    m_vecFound = collection;
}

// Tells whether a pass has nothing to do. With three bound cards and three live clients it is
// skipped; if one of the three is dead it runs, even in work mode.
bool CUDPServer::PassSkipped(size_t wantedConnected)
{
    bool skip;
    {
        CAutoCS lock(m_csCmd);
        bool anyDead = false;
        for (const auto& c : m_vecClients)
            anyDead = anyDead || !c.IsAlive();
        skip = (m_bWorkMode || m_vecClients.size() == wantedConnected) && !anyDead;
    }
    // The sleep comes after the lock is released, otherwise each idle pass would block the
    // commands for its whole length.
    if (skip)
        WaitStopped(GetTimings().uSkipSleepMs);
    return skip;
}

// Asks each card of the bound list directly, through each adapter, instead of broadcasting. A card
// that answers as unbound is bound, and one already bound may become a client.
void CUDPServer::SearchBindCard()
{
    size_t boundCount;
    {
        CAutoCS lock(m_csCmd);
        boundCount = m_vecBindDevs.size();
    }
    if (PassSkipped(boundCount))
        return;
    CheckClientHeartBeat();
    const unsigned waitMs = GetTimings().uReplyWaitMs;
    for (auto& adapter : m_vecIpInfo) {
        if (m_bWorkMode) {
            SetAlive();
            return;
        }
        // Working on a copy allows the lock to be released between cards; a command may then
        // change m_vecBindDevs without upsetting this loop.
        std::vector<tagIPandHost> bound;
        {
            CAutoCS lock(m_csCmd);
            bound = m_vecBindDevs;
        }
        for (const auto& rec : bound) {
            if (m_bStopped)
                return;
            // Covers the question and its answer together, because both m_addrTarget and the
            // adapter's socket are shared with the commands.
            CAutoCS lock(m_csCmd);
            std::memcpy(&m_addrTarget.sin_addr.s_addr, rec.szIp, 4);
            CUDPPackageSend tour;
            BuildTour(tour, false);
            if (!SendFrame(tour, adapter.m_socketSecond, m_addrTarget)) {
                in_addr a{};
                a.s_addr = static_cast<in_addr_t>(adapter.ulIpAddr);
                if (std::memcmp(&a.s_addr, rec.szIp, 3) == 0)
                    CLogger::Instance()->Log(1, L"packageRecv.SendTo() fail, ip=%s!", AdapterText(adapter).c_str());
                continue;
            }
            CUDPClientInfo card;
            if (!WaitTourReply(adapter, rec, waitMs, card))
                continue;
            // Nothing is saved, since the record came from the list. The card is not connected in
            // this step; its answer in a later round decides that.
            if (IsUnbound(card.m_ipInfo))
                BindIP(card, IpBytesText(rec.szIp), false);
            else if (MayConnect(card.m_ipInfo))
                AddClientInfo(card);
        }
    }
}

// Waits for the search answer of the card in rec. The card argument is overwritten by other cards'
// answers too, so it may be used only when the result is true.
bool CUDPServer::WaitTourReply(tagIpInfo& adapter, const tagIPandHost& rec, unsigned ms, CUDPClientInfo& card)
{
    // Anything else that waits at the socket (a stray datagram, a late
    // answer of a card asked before) is read and passed over: left there,
    // it would be taken for the next card's answer, and that card's for the
    // one after, pass after pass.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (int replies = 0; replies < kMaxReplies && !m_bStopped; ++replies) {
        // Each wait gets only the time that remains, so strays cannot stretch the total: with 300
        // ms allowed and a stray after 100 ms, 200 ms are left.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        CUDPPackageRecv reply;
        sockaddr_in from;
        const int got = WaitReply(reply, adapter.m_socketSecond, from, static_cast<unsigned>(left));
        if (got == 0)
            return false;
        if (got < 0) {
            CLogger::Instance()->Log(1, L"packageRecv.RecvFrom error!");
            continue;
        }
        if (!reply.IsTourReply()) {
            CLogger::Instance()->Log(1, L"packageRecv.IsMsgTour() error, ip=%s!", AdapterText(adapter).c_str());
            continue;
        }
        card = MakeCard(reply, adapter, from);
        // The record inside the answer and the address it was sent from must both fit.
        if (SameCard(card.m_ipInfo, rec) && std::memcmp(&from.sin_addr.s_addr, rec.szIp, 4) == 0)
            return true;
    }
    return false;
}

// Looks for a single card by broadcast, without consulting the bound list: any unbound card that
// answers is bound, and one is taken as the client.
void CUDPServer::SearchOneCard()
{
    if (PassSkipped(1))
        return;
    CheckClientHeartBeat();
    for (auto& adapter : m_vecIpInfo) {
        if (m_bWorkMode) {
            SetAlive();
            return;
        }
        if (m_bStopped)
            return;
        std::vector<CUDPClientInfo> found;
        {
            CAutoCS lock(m_csCmd);
            BroadcastTour(adapter, found);
        }
        // The one-card pass binds outside the command lock.
        for (auto& card : found) {
            if (IsUnbound(card.m_ipInfo))
                PassBind(card, 2);
        }
        // A separate loop after the binding, so that MayConnect sees the fields PassBind has just
        // changed.
        for (auto& card : found) {
            if (!MayConnect(card.m_ipInfo))
                continue;
            CAutoCS lock(m_csCmd);
            // Tested again under the lock for each card, because a client may have been added
            // since the last look. A card is taken only while there is no client, or just one that
            // is dead.
            if (m_vecClients.empty() || (m_vecClients.size() == 1 && !m_vecClients[0].IsAlive()))
                AddClientInfo(card);
        }
    }
}
