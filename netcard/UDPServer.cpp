/*
 * Runs the poll thread that searches for cards and keeps two lists: the cards found by the
 * searches and the connected clients, each with its own send socket. Init starts the thread, which
 * opens the adapter sockets and repeats one search pass and a pause until Stop. AddClientInfo,
 * heart beat checks and CloseAllDevs turn changes of the client list into messages posted to the
 * registered windows. The command lock guards both lists, the listeners and the target address.
 * Its methods call each other while holding it, so the lock has to be re-entrant; a separate start
 * lock puts Init and Stop in sequence.
 */
#include "UDPServer.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "CodePage.h"
#include "Logger.h"
#include "Messages.h"
#include "ModuleFolder.h"

namespace {
// Takes the address in network byte order, as sockaddr_in holds it.
std::string AddrText(uint32_t s_addr)
{
    in_addr a{};
    a.s_addr = s_addr;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

// The first gateway of an interface, from the kernel's routing table.
std::string GatewayOf(const char* ifName)
{
    std::ifstream routes("/proc/net/route");
    std::string line;
    std::getline(routes, line);  // header
    while (std::getline(routes, line)) {
        std::istringstream fields(line);
        std::string name;
        unsigned long dest = 0, gate = 0;
        unsigned flags = 0;
        // std::hex stays in force for all three numbers. The kernel prints the raw address word,
        // so the parsed value can be used as s_addr unchanged: on a little-endian machine 0101A8C0
        // is 192.168.1.1.
        fields >> name >> std::hex >> dest >> gate >> flags;
        // Flag 0x2 marks a route that goes through a gateway; routes to directly attached networks
        // lack it.
        if (name == ifName && (flags & 0x2) && gate != 0)
            return AddrText(static_cast<uint32_t>(gate));
    }
    return "0.0.0.0";
}
}  // namespace

// Stays null until the maker object below is constructed, so a static initializer that runs
// earlier gets null from GetInstance.
CUDPServer* CUDPServer::m_pInstance = nullptr;

namespace {
// The library's service, made when the library loads; it lives until the
// process ends, as its callers rely on (never deleted).
struct SInstanceMaker {
    SInstanceMaker()
    {
        // The folder of this library file, as the library's run log has it.
        CUDPServer::m_pInstance = CUDPServer::CreateInstance(CoreProgramFolder() + L"config/udp.cfg").release();
    }
} s_instanceMaker;
}  // namespace

CUDPServer* CUDPServer::GetInstance()
{
    return m_pInstance;
}

std::unique_ptr<CUDPServer> CUDPServer::CreateInstance(const CString& cfgPath)
{
    // The constructor is private, which rules out std::make_unique.
    return std::unique_ptr<CUDPServer>(new CUDPServer(cfgPath));
}

CUDPServer::CUDPServer(const CString& cfgPath) : m_strCfgPath(cfgPath)
{
    std::memset(&m_addrTarget, 0, sizeof m_addrTarget);
    LoadBindDevs();
}

CUDPServer::~CUDPServer()
{
    // The thread must be joined before its member is destroyed, because destroying a joinable
    // std::thread ends the process.
    Stop();
}

void CUDPServer::SetTimings(const STimings& timings)
{
    std::lock_guard<std::mutex> lock(m_mtxTimings);
    m_timings = timings;
}

CUDPServer::STimings CUDPServer::GetTimings() const
{
    std::lock_guard<std::mutex> lock(m_mtxTimings);
    return m_timings;
}

bool CUDPServer::Init(int linkMode)
{
    CAutoCS::CSimpleLock start(m_csStart);
    m_bSocketsStarted = true;  // nothing to start for POSIX sockets
    // A running service ignores linkMode and reports success; SetCardLinkMode changes the mode
    // while it runs.
    if (m_bStopped) {
        m_iLinkMode = linkMode;
        SetBroadAddr();
        // Cleared before the thread starts, since PollLoop tests it at once and would otherwise
        // leave without a pass.
        m_bStopped = false;
        if (!m_hThreadBroadCast.joinable()) {
            try {
                m_hThreadBroadCast = std::thread(ThreadProcBroadCast, this);
                m_bHaveThread = true;
            } catch (const std::system_error& e) {
                CLogger::Instance()->Log(1, L"m_hThreadBroadCast error code=%d!", e.code().value());
                return false;
            }
        }
    }
    return true;
}

bool CUDPServer::Inited() const
{
    return !m_bStopped && m_bSocketsStarted && m_bHaveThread;
}

void CUDPServer::Stop()
{
    // The lock is held through the join, so the poll thread must not call Init or Stop. The caller
    // must not hold the command lock either, as the poll thread needs it to finish.
    CAutoCS::CSimpleLock start(m_csStart);
    if (m_bStopped)
        return;
    {
        // Setting the flag under the wake mutex keeps it from changing between the test and the
        // sleep in WaitStopped, where the wake-up would be lost.
        std::lock_guard<std::mutex> lock(m_mtxWake);
        m_bStopped = true;
    }
    m_cvWake.notify_all();
    if (m_hThreadBroadCast.joinable()) {
        m_hThreadBroadCast.join();
        m_bHaveThread = false;
    }
    // Comes after the join, so that no search pass can add a client to the list once it has been
    // emptied.
    CloseAllDevs();
}

bool CUDPServer::WaitStopped(unsigned ms)
{
    std::unique_lock<std::mutex> lock(m_mtxWake);
    // True means the service stopped, false that the whole time passed. The predicate also covers
    // a stop made before the wait and spurious wake-ups.
    return m_cvWake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_bStopped.load(); });
}

void CUDPServer::SetCardLinkMode(int mode)
{
    CloseAllDevs();
    m_bNeedFindCard = false;
    m_iLinkMode = mode;
}

bool CUDPServer::SetBroadAddr()
{
    // Init calls this at each start, so an address given to SetBroadCastAddr before then is
    // replaced by 255.255.255.255.
    CAutoCS lock(m_csCmd);
    m_addrTarget.sin_family = AF_INET;
    m_addrTarget.sin_port = htons(kCardPort);
    m_addrTarget.sin_addr.s_addr = INADDR_BROADCAST;
    return true;
}

bool CUDPServer::SetBroadCastAddr(const char* text)
{
    // Only four decimal parts: inet_addr reads "256.1.1.1" as
    // 255.255.255.255, a broadcast on every network of the adapter, and
    // takes shorthand, octal and hex forms for other addresses.
    in_addr addr{};
    if (text == nullptr || ::inet_pton(AF_INET, text, &addr) != 1)
        return false;
    CAutoCS lock(m_csCmd);
    // Only the address changes; the port stays as SetBroadAddr set it.
    m_addrTarget.sin_addr = addr;
    return true;
}

void CUDPServer::AddListener(HWND hWnd, UINT message)
{
    if (!::IsWindow(hWnd))
        return;
    CAutoCS lock(m_csCmd);
    for (auto& l : m_vecListeners) {
        // A window has one entry, so registering it again just changes its message.
        if (l.first == hWnd) {
            l.second = message;
            return;
        }
    }
    m_vecListeners.emplace_back(hWnd, message);
}

void CUDPServer::ClearListener()
{
    CAutoCS lock(m_csCmd);
    m_vecListeners.clear();
}

void CUDPServer::Notify(const tagIPandHost& rec, unsigned long code)
{
    // Erasing returns the next entry, so the iterator is advanced only for entries that stay.
    // Messages are posted, not sent, so the command lock is not held while a window handles one.
    for (auto it = m_vecListeners.begin(); it != m_vecListeners.end();) {
        if (!::IsWindow(it->first)) {
            it = m_vecListeners.erase(it);
            continue;
        }
        // The receiver deletes the copy; it stays ours when the post fails.
        tagIPandHost* copy = new tagIPandHost(rec);
        if (!::PostMessageW(it->first, it->second, static_cast<WPARAM>(code), reinterpret_cast<LPARAM>(copy)))
            delete copy;
        ++it;
    }
}

bool CUDPServer::ChangeConnect(const tagIPandHost* rec, unsigned long code)
{
    if (rec == nullptr)
        return true;
    CAutoCS lock(m_csCmd);
    // Only code 3 is logged as going offline; the other codes use the online text.
    CLogger::Instance()->Log(1, code == 3 ? L"网络打标卡准备下线:%s" : L"网络打标卡准备上线:%s",
                             IpBytesText(rec->szIp).GetString());
    Notify(*rec, code);
    return true;
}

void CUDPServer::AddClientInfo(CUDPClientInfo& card)
{
    CAutoCS lock(m_csCmd);
    for (auto& c : m_vecClients) {
        if (c == card) {
            // The record is the card's latest answer: a card that took a new
            // address or host is named by it in its notices from now on.
            c.m_ipInfo = card.m_ipInfo;
            // The call renews port and heart beat and tells whether the card had been dead; only
            // then is a return notice due.
            const bool wasDead = c.Set_sin_port_and_heart_beat(card.m_addrTour.sin_addr, card.m_addrTour.sin_port);
            if (wasDead)
                ChangeConnect(&card.m_ipInfo, 2);
            return;
        }
    }
    // The first card gets port 2002, the third 2004. Dead cards keep their place until
    // CloseAllDevs clears the list, so a port number is not given out twice before that.
    const int port = kFirstClientPort + static_cast<int>(m_vecClients.size());
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<unsigned short>(port));
    addr.sin_addr.s_addr = static_cast<in_addr_t>(card.m_ulAdapterAddr);
    // The socket is opened in the caller's object and then copied into the list with it. If that
    // fails, the card is not listed and no notice goes out, so a later answer can try again.
    if (!card.m_socketSend.init(CSocketHC::INIT_UDP, &addr)) {
        CLogger::Instance()->Log(1, L"m_socketSend init error  port=%d, code=%d!", port, errno);
        return;
    }
    m_vecClients.push_back(card);
    // The card is listed before the notices go out, so a callback that asks for the connected
    // cards already sees it. Callbacks run under the command lock and must not call
    // SetClientNotice, which would change the vector being walked.
    ChangeConnect(&card.m_ipInfo, 1);
    for (const auto& notice : m_vecClientNotices)
        notice.second();
}

void CUDPServer::SetClientNotice(const void* owner, std::function<void()> fn)
{
    CAutoCS lock(m_csCmd);
    // The old entry goes first, so an owner never has two; a null function then leaves it with
    // none.
    std::erase_if(m_vecClientNotices, [owner](const auto& notice) { return notice.first == owner; });
    if (fn)
        m_vecClientNotices.emplace_back(owner, std::move(fn));
}

void CUDPServer::CheckClientHeartBeat()
{
    CAutoCS lock(m_csCmd);
    for (auto& c : m_vecClients) {
        // Testing IsAlive first means a dead card is not counted down again and gets no repeated
        // offline notice.
        if (c.IsAlive() && c.DecrementHeartBeat())
            ChangeConnect(&c.m_ipInfo, 3);
    }
}

void CUDPServer::SetAlive()
{
    CAutoCS lock(m_csCmd);
    for (auto& c : m_vecClients) {
        // Dead cards are left out; they return through AddClientInfo, which also posts the notice
        // for it.
        if (c.IsAlive())
            c.SetAlive();
    }
}

size_t CUDPServer::DeviceCount()
{
    CAutoCS lock(m_csCmd);
    // Counts living cards only, so it is no bound for an index: with card 0 dead and card 1 alive
    // the count is 1, yet index 1 is in use.
    return static_cast<size_t>(
        std::count_if(m_vecClients.begin(), m_vecClients.end(), [](const CUDPClientInfo& c) { return c.IsAlive(); }));
}

bool CUDPServer::IsClientAlive(size_t i)
{
    CAutoCS lock(m_csCmd);
    return i < m_vecClients.size() && m_vecClients[i].IsAlive();
}

bool CUDPServer::IsControlled(size_t i)
{
    CAutoCS lock(m_csCmd);
    // IsClientAlive also checks the range, so it has to stand before the access to the list.
    return IsClientAlive(i) && m_vecClients[i].m_ipInfo.m_bSameIp;
}

const CUDPClientInfo* CUDPServer::GetClient(size_t i)
{
    CAutoCS lock(m_csCmd);
    // The pointer leads into the vector, so a card that joins or CloseAllDevs can make it dangle.
    return i < m_vecClients.size() ? &m_vecClients[i] : nullptr;
}

bool CUDPServer::GetClientIP(size_t i, CString& text)
{
    CAutoCS lock(m_csCmd);
    if (i >= m_vecClients.size())
        return false;
    return m_vecClients[i].GetClientIP(false, text);
}

int CUDPServer::GetDevPathMap(std::map<CString, int>& paths)
{
    CAutoCS lock(m_csCmd);
    for (size_t i = 0; i < m_vecClients.size(); ++i)
        paths[CString(m_vecClients[i].GetIPAddress())] = static_cast<int>(i);
    return static_cast<int>(paths.size());
}

void CUDPServer::CloseAllDevs()
{
    CAutoCS lock(m_csCmd);
    for (auto& c : m_vecClients) {
        // Calls Notify directly, because ChangeConnect would log code 0 as a card going online.
        Notify(c.m_ipInfo, 0);
        c.m_socketSend.close();
    }
    m_vecClients.clear();
}

std::shared_ptr<CAutoCS> CUDPServer::LockNetCMDAndData()
{
    return std::make_shared<CAutoCS>(m_csCmd);
}

std::vector<CUDPClientInfo> CUDPServer::GetAllUDPInfo()
{
    std::vector<CUDPClientInfo> cards;
    {
        // Only the copy is made under the lock; sorting and filtering work on it afterwards
        // without holding up the poll thread.
        CAutoCS lock(m_csCmd);
        cards = m_vecFound;
    }
    // Sorts by the last address byte alone; cards that share it stay in the order they were found.
    std::stable_sort(cards.begin(), cards.end(), [](const CUDPClientInfo& a, const CUDPClientInfo& b) {
        return a.m_ipInfo.szIp[3] < b.m_ipInfo.szIp[3];
    });
    return RemoveSameElement(cards);
}

std::vector<tagIPandHost> CUDPServer::GetAllDevsInfo()
{
    std::vector<tagIPandHost> recs;
    for (const auto& c : GetAllUDPInfo())
        recs.push_back(c.m_ipInfo);
    return RemoveSameElement(recs);
}

namespace {
template <typename T, typename RecOf>
std::vector<T> RemoveSame(const std::vector<T>& in, RecOf recOf)
{
    std::map<std::wstring, std::wstring> lastIpOfMac;
    std::vector<T> out;
    for (const T& e : in) {
        const tagIPandHost& r = recOf(e);
        CString mac;
        mac.Format(L"%02x-%02x-%02x-%02x-%02x-%02x", r.szCardMac[0], r.szCardMac[1], r.szCardMac[2], r.szCardMac[3],
                   r.szCardMac[4], r.szCardMac[5]);
        const std::wstring ip = IpBytesText(r.szIp).str();
        auto it = lastIpOfMac.find(mac.str());
        if (it != lastIpOfMac.end() && it->second == ip)
            continue;
        lastIpOfMac[mac.str()] = ip;
        out.push_back(e);
    }
    return out;
}
}  // namespace

std::vector<CUDPClientInfo> CUDPServer::RemoveSameElement(const std::vector<CUDPClientInfo>& cards)
{
    return RemoveSame(cards, [](const CUDPClientInfo& c) -> const tagIPandHost& { return c.m_ipInfo; });
}

std::vector<tagIPandHost> CUDPServer::RemoveSameElement(const std::vector<tagIPandHost>& recs)
{
    return RemoveSame(recs, [](const tagIPandHost& r) -> const tagIPandHost& { return r; });
}

// Lists an adapter address only when both its ports, 2001 and 1999, could be bound. The entries
// carry open sockets, which pass to the caller; PollLoop closes its own when it ends. An interface
// with several IPv4 addresses gives one entry for each.
std::vector<tagIpInfo> CUDPServer::GetNetCardInfo()
{
    std::vector<tagIpInfo> adapters;
    CLogger::Instance()->Log(2, L"开始枚举网口列表...");
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return adapters;
    for (ifaddrs* ifa = list; ifa; ifa = ifa->ifa_next) {
        // Up IPv4 adapters only; loopback is no adapter, as Windows lists them.
        if (!ifa->ifa_addr || ifa->ifa_addr->sa_family != AF_INET || !(ifa->ifa_flags & IFF_UP) ||
            (ifa->ifa_flags & IFF_LOOPBACK))
            continue;
        const uint32_t addr = reinterpret_cast<const sockaddr_in*>(ifa->ifa_addr)->sin_addr.s_addr;
        if (addr == 0)
            continue;
        tagIpInfo entry;
        entry.strIpAddr = AddrText(addr);
        entry.strIpMask = ifa->ifa_netmask
                              ? AddrText(reinterpret_cast<const sockaddr_in*>(ifa->ifa_netmask)->sin_addr.s_addr)
                              : "0.0.0.0";
        entry.strGateway = GatewayOf(ifa->ifa_name);
        entry.ulIpAddr = addr;
        sockaddr_in bindAddr{};
        bindAddr.sin_family = AF_INET;
        bindAddr.sin_addr.s_addr = addr;
        bindAddr.sin_port = htons(kBroadCastPort);
        bool ok = entry.m_socketBroadCast.init(CSocketHC::INIT_UDP, &bindAddr);
        if (ok) {
            // The system refuses to send to a broadcast address from a socket without this option.
            entry.m_socketBroadCast.SetBroadCast();
            bindAddr.sin_port = htons(kSecondPort);
            ok = entry.m_socketSecond.init(CSocketHC::INIT_UDP, &bindAddr);
        }
        if (!ok) {
            const int err = errno;  // the failed bind's, before anything else can change it
            // Either bind may have failed, so both sockets are closed and none stays open for an
            // adapter that is left out.
            entry.m_socketBroadCast.close();
            entry.m_socketSecond.close();
            CLogger::Instance()->Log(1, L"m_socketBroadCast error code=%d!", err);
            continue;
        }
        CLogger::Instance()->Log(2, L"网口:%s", kvt::AnsiToWideStr(entry.strIpAddr).c_str());
        adapters.push_back(entry);
    }
    ::freeifaddrs(list);
    return adapters;
}

unsigned int CUDPServer::ThreadProcBroadCast(void* server)
{
    static_cast<CUDPServer*>(server)->PollLoop();
    return 0;
}

void CUDPServer::PollLoop()
{
    // Adapters are read once per start, so one that comes up later is not searched until the
    // service is stopped and started again.
    m_vecIpInfo = GetNetCardInfo();
    {
        CAutoCS lock(m_csCmd);
        m_vecFound.clear();
    }
    while (!m_bStopped) {
        // A requested search for all cards takes precedence over the link mode; otherwise a
        // nonzero mode looks for bound cards and 0 for a single card.
        if (m_bNeedFindCard)
            SearchAllCard();
        else if (m_iLinkMode != 0)
            SearchBindCard();
        else
            SearchOneCard();
        // Stop cuts this pause short, but a pass already under way runs to its end first. Timings
        // are read anew each round, so a change applies from the next pause.
        WaitStopped(GetTimings().uPassPauseMs);
    }
    {
        // The found cards hold copies of the adapter sockets closed below;
        // keeping them would let a later command send on a reused descriptor.
        CAutoCS lock(m_csCmd);
        m_vecFound.clear();
    }
    for (auto& a : m_vecIpInfo) {
        a.m_socketBroadCast.close();
        a.m_socketSecond.close();
    }
    m_vecIpInfo.clear();
    CLogger::Instance()->Log(1, L"广播线程退出!");
}
