// The card commands of CUDPServer: bind, unbind, take-over and set-address,
// and the frame exchanges they share with the search passes.
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>

#include "Logger.h"
#include "UDPPackageRecv.h"
#include "UDPPackageSend.h"
#include "UDPServer.h"

namespace {
// F0 FA, bind 01 / unbind 00, 00, card MAC, host IPv4, card IPv4.
void BindBody(const CUDPClientInfo& card, bool bind, unsigned char (&body)[18])
{
    body[0] = 0xF0;
    body[1] = 0xFA;
    body[2] = bind ? 0x01 : 0x00;
    body[3] = 0x00;
    std::memcpy(body + 4, card.m_ipInfo.szCardMac, 6);
    // Narrowing to uint32_t first makes the copy take exactly four address bytes, however wide the
    // field is. They go out as they lie in memory, with no byte swap here.
    const uint32_t host = static_cast<uint32_t>(card.m_ulAdapterAddr);
    std::memcpy(body + 10, &host, 4);
    std::memcpy(body + 14, card.m_ipInfo.szIp, 4);
}

// A null text matches no card, so the commands that take an address can pass their argument on
// without testing it first.
bool SameText(const std::wstring& a, const wchar_t* b)
{
    return b != nullptr && CString(a.c_str()).CompareNoCase(b) == 0;
}

sockaddr_in BroadcastTarget()
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(CUDPServer::kCardPort);
    to.sin_addr.s_addr = INADDR_BROADCAST;
    return to;
}

CString SenderText(const sockaddr_in& a)
{
    return IpBytesText(reinterpret_cast<const unsigned char*>(&a.sin_addr.s_addr));
}
}  // namespace

// The address is copied because the socket info takes a non-const pointer, while callers pass a
// const one. The info points at that local copy, so it must not outlive this call.
bool CUDPServer::SendFrame(const CUDPPackageSend& pkg, CSocketHC& socket, const sockaddr_in& to)
{
    sockaddr_in target = to;
    SSocketInfo info(socket);
    info.m_pPeerAddr = reinterpret_cast<sockaddr*>(&target);
    info.m_iPeerAddrLen = sizeof target;
    return pkg.SendTo(info);
}

// Returns 1 for a frame received, 0 for a timeout and -1 for any other failure. Callers rely on
// the difference: for a collecting loop silence means the end, while an error only uses up one
// round.
int CUDPServer::WaitReply(CUDPPackageRecv& pkg, CSocketHC& socket, sockaddr_in& from, unsigned ms)
{
    std::memset(&from, 0, sizeof from);
    SSocketInfo info(socket);
    info.m_pPeerAddr = reinterpret_cast<sockaddr*>(&from);
    info.m_iPeerAddrLen = sizeof from;
    // Splits the wait into whole seconds and microseconds: 1500 ms becomes 1 s and 500000 us.
    timeval tv{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
    int result = 0;
    if (pkg.RecvFrom(info, tv, result))
        return 1;
    return result == ETIMEDOUT ? 0 : -1;
}

bool CUDPServer::IsCardBindAnswer(const CUDPPackageRecv& pkg, const CUDPClientInfo& card, const sockaddr_in& from)
{
    // Only a well-formed bind answer from the card addressed counts; a stray,
    // late or forged datagram is passed over.
    return from.sin_family == AF_INET && from.sin_addr.s_addr == card.m_addrTour.sin_addr.s_addr &&
           pkg.IsAnswerTo(0xF0, 0xFA);
}

// Sends one bind or unbind command straight to the card's address and waits on the same socket for
// its answer. The callers hold m_csCmd, which keeps m_addrTarget and the answers on the socket
// from mixing with those of another exchange. True means that the card itself confirmed the
// command, not merely that the frame left.
bool CUDPServer::CommandExchange(CUDPClientInfo& card, bool bind, const wchar_t* okText, const wchar_t* failText,
                                 const wchar_t* notSentText)
{
    // Only the address is replaced; family and port stay as m_addrTarget already has them.
    m_addrTarget.sin_addr = card.m_addrTour.sin_addr;
    unsigned char body[18];
    BindBody(card, bind, body);
    CUDPPackageSend pkg;
    pkg.BuildCommand(body, sizeof body, false);
    if (!SendFrame(pkg, card.m_socketSecond, m_addrTarget)) {
        CLogger::Instance()->Log(1, notSentText);
        return false;
    }
    const unsigned waitMs = GetTimings().uCommandWaitMs;
    // A timeout does not end this loop, it uses up one round like a stray frame does. With no
    // answer at all the call therefore lasts up to kMaxReplies times uCommandWaitMs, with the
    // command lock held, unless m_bStopped is set.
    for (int i = 0; i < kMaxReplies && !m_bStopped; ++i) {
        CUDPPackageRecv reply;
        sockaddr_in from;
        if (WaitReply(reply, card.m_socketSecond, from, waitMs) != 1 || !IsCardBindAnswer(reply, card, from))
            continue;
        // The sender is recorded before the result is looked at, so a refusal sets m_addrBind too.
        card.m_addrBind = from;
        const CString text = SenderText(from);
        if (reply.IsNetErrSuccess() && reply.GetPara1() == 0) {
            CLogger::Instance()->Log(2, okText, text.GetString());
            return true;
        }
        CLogger::Instance()->Log(1, failText, text.GetString(), static_cast<int>(reply.GetPara1()));
    }
    return false;
}

void CUDPServer::PassBind(CUDPClientInfo& card, int notSentLevel)
{
    unsigned char body[18];
    BindBody(card, true, body);
    CUDPPackageSend pkg;
    pkg.BuildCommand(body, sizeof body, true);
    if (!SendFrame(pkg, card.m_socketBroadCast, BroadcastTarget())) {
        CLogger::Instance()->Log(notSentLevel, L"绑定板卡发送失败!");
        return;
    }
    const unsigned waitMs = GetTimings().uReplyWaitMs;
    for (int i = 0; i < kMaxReplies && !m_bStopped; ++i) {
        CUDPPackageRecv reply;
        sockaddr_in from;
        const int got = WaitReply(reply, card.m_socketBroadCast, from, waitMs);
        // Unlike in CommandExchange, one quiet wait ends the matter, so a card that does not
        // answer costs a search pass little time.
        if (got == 0)
            return;
        if (got < 0 || !IsCardBindAnswer(reply, card, from))
            continue;
        card.m_addrBind = from;
        const CString text = SenderText(from);
        if (reply.IsNetErrSuccess() && reply.GetPara1() == 0) {
            CLogger::Instance()->Log(2, L"绑定板卡:%s成功!", text.GetString());
            card.SetHostToAdapter();
            // The search passes call this for values 0 and 2, which become 1 and 3. IsUnbound no
            // longer matches either, so the same card is not bound a second time in the pass.
            card.m_ipInfo.bHaveBind = static_cast<unsigned char>(card.m_ipInfo.bHaveBind + 1);
            card.m_ipInfo.m_bSameIp = 1;
            return;
        }
        CLogger::Instance()->Log(2, L"绑定板卡:%s失败 code=%d!", text.GetString(), static_cast<int>(reply.GetPara1()));
    }
}

// Runs a command on the found card with the given address. The list is copied before the lock is
// taken, and the command works on that copy, so changes it makes to a card are gone when the walk
// returns.
bool CUDPServer::WalkFoundCards(const wchar_t* ip, bool boundHere, const std::function<bool(CUDPClientInfo&)>& command)
{
    std::vector<CUDPClientInfo> found = GetAllUDPInfo();
    CAutoCS lock(m_csCmd);
    for (auto& card : found) {
        if (!card.IsAlive())
            return false;
        if (!SameText(card.GetIPAddress(), ip))
            continue;
        // A match in the wrong state ends the walk: binding needs a card not yet bound here,
        // unbinding one that is.
        if (card.IsBoundHere() != boundHere)
            return false;
        // After a failed command the walk goes on, as a later entry can carry the same address,
        // for instance when the card was heard through two adapters.
        if (command(card))
            return true;
    }
    return false;
}

bool CUDPServer::BindIP(const wchar_t* ip, bool save)
{
    return WalkFoundCards(ip, false, [&](CUDPClientInfo& card) { return BindIP(card, ip, save); });
}

// The conditions are tested again here because SearchBindCard calls this overload directly,
// without WalkFoundCards. The lock may already be held by the calling thread, so m_csCmd has to
// allow nested entry.
bool CUDPServer::BindIP(CUDPClientInfo& card, const wchar_t* ip, bool save)
{
    CAutoCS lock(m_csCmd);
    if (!card.IsAlive() || !SameText(card.GetIPAddress(), ip) || card.IsBoundHere())
        return false;
    if (!CommandExchange(card, true, L"绑定板卡:%s成功!", L"绑定板卡:%s失败 code=%d!", L"绑定板卡发送失败!"))
        return false;
    if (save) {
        // The host must be set before the record is handed over: AddBindDevsInfo takes a copy,
        // compares its host address and writes it to the file, so a later change would not reach
        // the list.
        card.SetHostToAdapter();
        AddBindDevsInfo(card.m_ipInfo);
    }
    return true;
}

// The second argument is ignored. The saved list is not touched either; taking the record out is
// the job of DeleBindDevsInfo.
bool CUDPServer::UnBindIP(const wchar_t* ip, bool)
{
    return WalkFoundCards(ip, true, [this](CUDPClientInfo& card) {
        return CommandExchange(card, false, L"解绑定板卡:%s成功!", L"解绑定板卡:%s失败 code=%d!",
                               L"解绑定板卡发送失败!");
    });
}

// Take-over works on the connected clients in m_vecClients, not on the found list, and passes over
// entries that do not fit instead of giving up at them.
bool CUDPServer::ControlIP(const wchar_t* ip)
{
    CAutoCS lock(m_csCmd);
    for (auto& card : m_vecClients) {
        if (!card.IsAlive() || !SameText(card.GetIPAddress(), ip) || card.IsBoundHere())
            continue;
        if (CommandExchange(card, true, L"绑定板卡:%s成功!", L"绑定板卡:%s失败 code=%d!", L"绑定板卡发送失败!")) {
            card.SetHostToAdapter();
            // With a dead entry in m_vecClients, PassSkipped lets the next search pass run even if
            // the number of clients is already the wanted one.
            card.SetDead();
            ChangeConnect(&card.m_ipInfo, 3);
            return true;
        }
    }
    return false;
}

// The card comes in by value, so the caller's record keeps the old address. 0 means only that the
// frame was sent; no answer is awaited. -1 stands for a null address or a failed send.
int CUDPServer::SetIP(CUDPClientInfo card, unsigned char* newIp)
{
    if (newIp == nullptr)
        return -1;
    // Has to be taken before szIp is overwritten, as the log lines name both addresses.
    const CString oldText = IpBytesText(card.m_ipInfo.szIp);
    std::memcpy(card.m_ipInfo.szIp, newIp, 4);
    std::memcpy(card.m_ipInfo.szGate, newIp, 3);
    card.m_ipInfo.szGate[3] = 1;
    std::memset(card.m_ipInfo.szMask, 0, 4);
    const CString newText = IpBytesText(newIp);

    // F0 10 01 00, card MAC, new IPv4, mask, gateway.
    unsigned char body[22] = {0xF0, 0x10, 0x01, 0x00};
    std::memcpy(body + 4, card.m_ipInfo.szCardMac, 6);
    std::memcpy(body + 10, card.m_ipInfo.szIp, 4);
    std::memcpy(body + 14, card.m_ipInfo.szMask, 4);
    std::memcpy(body + 18, card.m_ipInfo.szGate, 4);
    CUDPPackageSend pkg;
    pkg.BuildCommand(body, sizeof body, true);
    // Broadcast, because a card whose address lies in another network may not be reachable by a
    // frame sent to that address.
    if (!SendFrame(pkg, card.m_socketBroadCast, BroadcastTarget())) {
        CLogger::Instance()->Log(1, L"ip:%s不同段,重新设置为:%s失败!", oldText.GetString(), newText.GetString());
        return -1;  // the caller has unbound the card by now: it must learn the address did not change
    }
    CLogger::Instance()->Log(2, L"ip:%s不同段,重新设置为:%s!", oldText.GetString(), newText.GetString());
    return 0;
}
