#include "TcpMark.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <numeric>
#include <optional>
#include <sstream>
#include <string_view>

#include "BaseMarkMgr.h"
#include "CodePage.h"
#include "ComPorts.h"
#include "Format.h"
#include "IniFile.h"
#include "Kernel.h"
#include "Lang.h"
#include "Logger.h"
#include "ModuleFolder.h"
#include "MsgBox.h"
#include "SysTime.h"
#include "TcpMarkHost.h"

namespace {

const wchar_t* const kSection = L"TCPCONFIG";
const wchar_t* const kIniPath = L"config/DlgPar.cfg";
const int kComReadBytes = 8192;
// Room for many hosts connecting at once between two steps.
const int kListenBacklog = 64;
// A step accepts every waiting connection, up to this many.
const int kMaxAcceptsPerStep = 256;
// How long accepting rests after the descriptor table was full.
const int64_t kAcceptPauseMs = 100;
// The shortest pause between timed steps, and the tick when nothing watches the sockets.
const int kPollTickMs = 10;
const int kMaxClientsLimit = 4096;
// How often a client that closed its sending side while its request waits
// is looked at: whether it closed the whole connection.
const int64_t kLeaveCheckMs = 100;
// Logged after each receive: its length known, not counted each time.
constexpr std::wstring_view kRecvBreak = L"CTcpMark recv break";

std::wstring Wide(const char* s)
{
    return kvt::AnsiToWideStr(s ? s : "");
}

// The IPv4 addresses of a list (network byte order); a word that is no
// address is logged and matches nobody.
std::vector<uint32_t> ParseAddressList(const CString& strList)
{
    std::vector<uint32_t> addresses;
    std::string text = kvt::WideToAnsiStr(strList.str());
    for (char& c : text)
        if (c == ',' || c == ';' || c == '\t')
            c = ' ';
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        in_addr addr{};
        if (inet_pton(AF_INET, word.c_str(), &addr) == 1)
            addresses.push_back(addr.s_addr);
        else
            CLogger::Instance()->Log(1, L"CTcpMark ignores client address %ls", Wide(word.c_str()).c_str());
    }
    return addresses;
}

// What a poll step waits for on a client: its requests until it has sent
// its last (while its buffer has room), room for queued replies.
short ClientEvents(const tagUserInfo& user)
{
    const bool bIn = !user.m_bPeerDone && user.m_nUsed < user.m_nCapacity;
    return static_cast<short>((bIn ? POLLIN : 0) | (user.HasPendingOutput() ? POLLOUT : 0));
}

// Logs the drop of serial bytes once until logged is cleared again.
void LogDropOnce(bool& logged, const wchar_t* format, size_t bytes)
{
    if (!logged)
        CLogger::Instance()->Log(1, format, static_cast<unsigned long long>(bytes));
    logged = true;
}

// A client waiting for a reply: its request is read aside or waits behind
// one, has come and is not handled yet (read or not), or started a mark
// whose end it has not been told.
bool AwaitsReply(const tagUserInfo& user)
{
    if (user.IsWaiting() || user.m_bFramesLeft || user.m_nMarksOwed.load() > 0)
        return true;
    int nUnread = 0;
    const SOCKET s = user.GetSocket();
    return s != INVALID_SOCKET && ::ioctl(s, FIONREAD, &nUnread) == 0 && nUnread > 0;
}

bool HasWords(const CString& strList)
{
    for (wchar_t c : strList.str())
        if (c != L' ' && c != L',' && c != L';' && c != L'\t')
            return true;
    return false;
}

}  // namespace

namespace {
// The one server while it lives; constant-initialised, so it can be asked
// even during static destruction.
std::atomic<CTcpMark*> g_pInstance{nullptr};
}  // namespace

CTcpMark* CTcpMark::GetInstance()
{
    static CTcpMark server;  // thread-safe first use, destroyed at exit
    g_pInstance = &server;
    return &server;
}

void CTcpMark::ShutdownInstance()
{
    if (CTcpMark* pServer = g_pInstance.load())
        pServer->Shutdown();
}

CTcpMark::CTcpMark()
{
    m_pComUser = std::make_shared<tagUserInfo>(this, INVALID_SOCKET, 0);
    m_pComUser->m_log.SetSource("serial port");
    m_strExeDir = CoreProgramFolder();
    m_aside.SetResume([this](const std::shared_ptr<tagUserInfo>& pUser) { ResumeClient(pUser); });
}

CTcpMark::~CTcpMark()
{
    CTcpMark* pSelf = this;
    g_pInstance.compare_exchange_strong(pSelf, nullptr);
    m_aside.StopAll();
    m_workers.StopAll();
    StopTcp();
    CloseCom();
    m_vecClients.clear();
    m_vecClientBySocket.clear();
}

int CTcpMark::BaudRateOfIndex(int nIndex)
{
    static const int rates[] = {110, 130, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    return nIndex >= 0 && nIndex < static_cast<int>(std::size(rates)) ? rates[nIndex] : 9600;
}

CIniFile& CTcpMark::GetIni()
{
    return CBaseMarkMgr::InstanceOfIni(kIniPath, 0, 0);
}

void CTcpMark::Init(CTcpMarkHost* pFrame)
{
    m_pFrame = pFrame;
    m_workers.SetHost(pFrame);
    m_aside.SetHost(pFrame);
    m_commands.SetHost(pFrame);
    if (!m_pFrame)
        return;
    ReadSettings();
    if (m_bStartMark)
        Start();
}

void CTcpMark::ReadSettings()
{
    CIniFile* const pIni = &GetIni();
    m_nPort = pIni->GetInt(kSection, L"PORT", DEFAULT_PORT);
    m_bMark = pIni->GetInt(kSection, L"BMARK", 0);
    m_bStartMark = pIni->GetInt(kSection, L"BSTARTMARK", 0);
    m_bMarkedSendText = pIni->GetInt(kSection, L"BMARKEDSENDTEXT", 0);
    m_nComPort = pIni->GetInt(kSection, L"COM_PORT", 0);
    m_nBaudRate = pIni->GetInt(kSection, L"BAUDRATE", 0);
    m_nDataBits = pIni->GetInt(kSection, L"DATABITS", 0);
    m_nStopBits = pIni->GetInt(kSection, L"STOPBITS", 0);
    m_nParity = pIni->GetInt(kSection, L"PARITY", 0);
    m_bComMark = pIni->GetInt(kSection, L"BCOM_MARK", 0);
    m_bFixedLen = pIni->GetInt(kSection, L"ISFIXEDLEN", 0);
    m_nFixedLen = pIni->GetInt(kSection, L"FIXEDLEN", DEFAULT_FIXED_LEN);
    if (m_nFixedLen > MAX_FIXED_LEN) {
        // Hand-edited beyond what the dialog accepts: every reply would be that long.
        CLogger::Instance()->Log(1, L"CTcpMark FIXEDLEN %d is too large, %d is used", m_nFixedLen.load(),
                                 MAX_FIXED_LEN);
        m_nFixedLen = MAX_FIXED_LEN;
    }
    m_strListenAddress = pIni->GetString(kSection, L"LISTENADDR", L"0.0.0.0");
    m_strAllowedClients = pIni->GetString(kSection, L"ALLOWEDCLIENTS", L"");
    ParseAllowedClients();
    m_nMaxClients = pIni->GetInt(kSection, L"MAXCLIENTS", DEFAULT_MAX_CLIENTS);
    if (m_nMaxClients < 1 || m_nMaxClients > kMaxClientsLimit) {
        CLogger::Instance()->Log(1, L"CTcpMark MAXCLIENTS %d is outside 1 to %d, %d is used", m_nMaxClients,
                                 kMaxClientsLimit, DEFAULT_MAX_CLIENTS);
        m_nMaxClients = DEFAULT_MAX_CLIENTS;
    }
    m_nIdleTimeout = std::max(0, pIni->GetInt(kSection, L"IDLETIMEOUT", 0));
    m_commands.SetOpenFolders(pIni->GetString(kSection, L"ODCFOLDERS", L""));
}

void CTcpMark::ShowLangMessage(const char* pKey)
{
    const CString strText = CLang::Instance()->GetString(Wide(pKey));
    AfxMessageBox(strText, MB_OK);
}

void CTcpMark::Start()
{
    if (m_bMark && !m_nListening) {
        if (IsTcpPortInUse(m_nPort)) {
            CLogger::Instance()->Log(1, L"CTcpMark port %d is in use", m_nPort);
            ShowLangMessage("IDS_OPEN_COM_ENGROSS");
            CloseListener();
            return;
        }
        if (!BindListenSocket(m_nPort) || ::listen(m_sockListen, kListenBacklog) != 0) {
            // Only a working listener counts as started.
            int err = errno;
            CLogger::Instance()->Log(1, L"CTcpMark cannot listen on %ls:%d: %hs", m_strListenAddress.GetString(),
                                     m_nPort, std::strerror(err));
            ShowLangMessage(err == EADDRINUSE || err == EACCES ? "IDS_OPEN_COM_ENGROSS" : "IDS_OPEN_COM_ERR");
            CloseListener();
            return;
        }
        m_nListening = 1;
        if (m_nReserveFd < 0)
            m_nReserveFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        m_tAcceptPausedUntil = 0;
        m_bAcceptFailLogged = false;
        m_acceptLog.SetSource("listener");
        CLogger::Instance()->Log(2, L"CTcpMark listens on %ls:%d", m_strListenAddress.GetString(), m_nPort);
        StartWaker();
        SetPollTimer(static_cast<int64_t>(GetTickCount64Coarse()));
    }
    if (!m_bComMark || m_nComOpen) {
        CloseCom();
        return;
    }
    if (OpenCom(m_bComMark) == 0)
        OpenCom(m_bComMark);
    m_nComOpen = m_comm.GetOpenState() ? 1 : 0;
}

bool CTcpMark::BindListenSocket(int nPort)
{
    if (m_sockListen == INVALID_SOCKET) {
        m_sockListen = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (m_sockListen == INVALID_SOCKET)
            return false;
        // Connections of an earlier listener in TIME_WAIT must not block a restart.
        int on = 1;
        ::setsockopt(m_sockListen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    if (nPort < 1 || nPort > 65535) {
        // Cut to 16 bits it would name another port.
        errno = EINVAL;
        return false;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(nPort));
    std::string address = kvt::WideToAnsiStr(m_strListenAddress.str());
    if (address.empty())
        address = "0.0.0.0";
    if (inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1) {
        errno = EADDRNOTAVAIL;
        return false;
    }
    return ::bind(m_sockListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
}

void CTcpMark::CloseListener()
{
    if (m_sockListen != INVALID_SOCKET) {
        ::close(m_sockListen);
        m_sockListen = INVALID_SOCKET;
    }
}

void CTcpMark::StopTcp()
{
    StopWaker();
    CloseListener();
    for (auto& pUser : m_vecClients) {
        m_aside.Abandon(pUser.get());
        pUser->CloseSocket();
    }
    m_vecClients.clear();
    m_vecClientBySocket.clear();
    m_nListening = 0;
    if (m_nReserveFd >= 0) {
        ::close(m_nReserveFd);
        m_nReserveFd = -1;
    }
    SetPollTimer(0);
}

void CTcpMark::Shutdown()
{
    m_aside.StopAll();
    m_aside.SetHost(nullptr);
    m_workers.StopAll();
    m_workers.SetHost(nullptr);
    StopTcp();
    CloseCom();
    m_commands.SetHost(nullptr);
    m_pFrame = nullptr;  // no thread is left that could post to it
}

int CTcpMark::OpenCom(int nEnable)
{
    if (m_comm.GetOpenState()) {
        CloseCom();
        return 0;
    }
    if (!nEnable)
        return 1;
    m_vecComPorts.clear();
    EnumComPorts(m_vecComPorts);
    if (m_nComPort < 0 || m_nComPort >= static_cast<int>(m_vecComPorts.size()))
        return -2;
    const int nPort = m_vecComPorts[m_nComPort];
    m_comm.PreOpenSetupQueue(8192, 8192);
    m_comm.SetParameter(m_nDataBits ? 8 : 7, m_nParity, m_nStopBits);
    m_comm.SetStopFlag(FALSE);
    if (m_comm.Open(nPort, BaudRateOfIndex(m_nBaudRate))) {
        m_comThread = std::thread(&CTcpMark::ComReadThreadProc, this);
        StartComWriter();
        return 1;
    }
    const DWORD err = GetLastError();
    const char* pKey = err == ERROR_FILE_NOT_FOUND  ? "IDS_OPEN_COM_NOTEXIST"
                       : err == ERROR_ACCESS_DENIED ? "IDS_OPEN_COM_ENGROSS"
                                                    : "IDS_OPEN_COM_ERR";
    // The language text is shown as it is, never used as a format.
    CString strMsg;
    strMsg.Format(L"[COM%d] ", nPort);
    strMsg += CLang::Instance()->GetString(Wide(pKey));
    MessageBoxW(nullptr, strMsg, L"KvtCAD", MB_OK);
    return -1;
}

void CTcpMark::CloseCom()
{
    m_comm.SetStopFlag(TRUE);
    if (m_comThread.joinable())
        m_comThread.join();  // the reader and the writer must be off the port before it closes
    StopComWriter();
    m_comm.Close();
    m_nComOpen = 0;
}

void CTcpMark::ComReadThreadProc()
{
    std::unique_ptr<char[]> buf(new char[kComReadBytes]);
    while (!m_comm.GetStopFlag()) {
        int n = m_comm.ReadData(buf.get(), kComReadBytes, -1);
        if (n <= 0) {
            if (!m_comm.GetStopFlag())
                Sleep(50);
            continue;
        }
        // Handed over with its length, so bytes after a NUL are kept.
        char* pChunk = new char[n + 1];
        std::memcpy(pChunk, buf.get(), static_cast<size_t>(n));
        pChunk[n] = '\0';
        if (!m_pFrame || !m_pFrame->PostToFrame(WM_COM_DATA, reinterpret_cast<WPARAM>(pChunk), n))
            delete[] pChunk;
    }
}

int CTcpMark::SendComData(const char* pData, int nLen)
{
    if (!pData || nLen < 0)
        return -1;
    {
        std::lock_guard<std::mutex> lock(m_comOutLock);
        if (m_bComOutQuit)
            return -1;  // no writer: the port is closed
        if (m_nComOutBytes > 0 && m_nComOutBytes + static_cast<size_t>(nLen) > MAX_COM_QUEUED_BYTES) {
            // A peer that does not read (or a slow line): replies go, nobody waits.
            LogDropOnce(m_bComOutFullLogged,
                        L"CTcpMark serial port does not take its replies, %llu bytes waiting: replies dropped",
                        m_nComOutBytes);
            return -1;
        }
        m_comOut.emplace_back(pData, static_cast<size_t>(nLen));
        m_nComOutBytes += static_cast<size_t>(nLen);
    }
    m_comOutCond.notify_one();
    return nLen;
}

void CTcpMark::StartComWriter()
{
    StopComWriter();
    {
        std::lock_guard<std::mutex> lock(m_comOutLock);
        m_bComOutQuit = false;
        m_bComOutFullLogged = false;
    }
    m_comWriteThread = std::thread(&CTcpMark::ComWriteThreadProc, this);
}

void CTcpMark::StopComWriter()
{
    {
        std::lock_guard<std::mutex> lock(m_comOutLock);
        m_bComOutQuit = true;
    }
    m_comOutCond.notify_all();
    if (m_comWriteThread.joinable())
        m_comWriteThread.join();
    std::lock_guard<std::mutex> lock(m_comOutLock);
    m_comOut.clear();
    m_nComOutBytes = 0;
}

void CTcpMark::ComWriteThreadProc()
{
    std::unique_lock<std::mutex> lock(m_comOutLock);
    for (;;) {
        m_comOutCond.wait(lock, [this] { return m_bComOutQuit || !m_comOut.empty(); });
        if (m_bComOutQuit)
            return;
        const std::string bytes = std::move(m_comOut.front());
        m_comOut.pop_front();
        lock.unlock();
        // Waits while the line drains; the stop flag cuts the wait short.
        m_comm.SendData(bytes.data(), static_cast<int>(bytes.size()));
        lock.lock();
        m_nComOutBytes -= bytes.size();
        // Said again only once the line took every reply that waited: a
        // reply going out while the queue stays full ends no burst.
        if (m_nComOutBytes == 0)
            m_bComOutFullLogged = false;
    }
}

void CTcpMark::OnComData(const char* pData, int nLen)
{
    if (!m_bComMark || !pData || nLen <= 0 || !m_pComUser)
        return;
    if (m_pComUser->IsWaiting() && m_strComPending.size() + static_cast<size_t>(nLen) > MAX_COM_PENDING_BYTES) {
        LogDropOnce(m_bComPendingFullLogged,
                    L"CTcpMark serial port sends more than %llu bytes while a request waits: bytes dropped",
                    MAX_COM_PENDING_BYTES);
        return;
    }
    m_strComPending.append(pData, static_cast<size_t>(nLen));
    DrainComPending();
}

void CTcpMark::DrainComPending()
{
    // Called again from a handler's nested message loop: the loop below
    // takes these bytes, in order, once the frame it handles is done.
    if (m_bComReceiving)
        return;
    m_bComReceiving = true;
    const std::shared_ptr<tagUserInfo> pUser = m_pComUser;
    pUser->m_nTcp = 0;
    // Frames that waited behind a request for its files go first.
    CutFrames(pUser.get());
    while (!m_strComPending.empty() && !pUser->IsWaiting()) {
        const size_t n = std::min(m_strComPending.size(), static_cast<size_t>(pUser->m_nCapacity - pUser->m_nUsed));
        std::memcpy(pUser->m_szBuffer + pUser->m_nUsed, m_strComPending.data(), n);
        pUser->m_nUsed += static_cast<int>(n);
        m_strComPending.erase(0, n);
        CutFrames(pUser.get());
        if (!pUser->IsWaiting() && pUser->m_nUsed >= pUser->m_nCapacity) {
            // A full buffer without a frame is noise: start afresh rather than stall.
            CLogger::Instance()->Log(2, L"CTcpMark serial buffer full without a frame, %d bytes dropped",
                                     pUser->m_nUsed);
            pUser->m_nUsed = 0;
            pUser->m_nScanned = 0;
        }
    }
    if (!pUser->IsWaiting())
        m_bComPendingFullLogged = false;
    m_bComReceiving = false;
    pUser->m_log.Log(2, kRecvBreak);
}

void CTcpMark::ResumeClient(const std::shared_ptr<tagUserInfo>& pUser)
{
    if (pUser == m_pComUser) {
        DrainComPending();
        return;
    }
    if (pUser->GetSocket() == INVALID_SOCKET)
        return;  // gone meanwhile
    // The next step cuts what waited (the rest of its buffer, if complete).
    pUser->m_bFramesLeft = pUser->m_nUsed > 0 || !pUser->m_deqHeld.empty();
    if (pUser->m_bFramesLeft)
        PostStep();
}

bool CTcpMark::CutFrames(tagUserInfo* pUser, size_t nMaxFrames)
{
    // Bytes that a handler's nested message loop adds wait for this call:
    // the frames leave the buffer (one move for all) before any is handled,
    // so each runs once. While a request waits for its files, the client's
    // later frames wait too.
    if (pUser->m_bCutting || pUser->m_bAwaiting)
        return false;
    pUser->m_bCutting = true;
    // Frames cut before such a request came first.
    while (!pUser->m_deqHeld.empty() && !pUser->m_bAwaiting && nMaxFrames > 0) {
        const std::string frame = std::move(pUser->m_deqHeld.front());
        pUser->m_deqHeld.pop_front();
        HandleFrame(pUser, frame.data(), static_cast<int>(frame.size()));
        --nMaxFrames;
    }
    if (pUser->m_bAwaiting || !pUser->m_deqHeld.empty()) {
        pUser->m_bCutting = false;
        return !pUser->m_bAwaiting;
    }
    // Where each frame ends; the frames follow each other, one '#' apart.
    constexpr size_t kInline = MAX_FRAMES_PER_STEP;
    int ends[kInline];
    std::vector<int> moreEnds;  // the serial port takes every frame at once
    size_t nFrames = 0;
    const char* const buf = pUser->m_szBuffer;
    int nStart = 0;
    bool bMore = false;
    const int nUsed = pUser->m_nUsed;
    for (;;) {
        int nEnd = -1;
        // A frame's end pairs two bytes: the first new byte is looked at with the one before it.
        for (int i = nStart > 0 ? nStart + 2 : std::max(2, pUser->m_nScanned); i < nUsed; ++i) {
            if (buf[i] == '#' && buf[i - 1] == '}') {
                nEnd = i;
                break;
            }
        }
        if (nEnd < 0)
            break;
        if (nFrames >= nMaxFrames) {
            bMore = true;
            break;
        }
        if (nFrames < kInline)
            ends[nFrames] = nEnd;
        else
            moreEnds.push_back(nEnd);
        ++nFrames;
        nStart = nEnd + 1;
    }
    if (nStart > 0) {
        // Small requests are copied out on the stack, larger ones onto the heap.
        char local[1024];
        std::unique_ptr<char[]> heap;
        char* frames = local;
        if (static_cast<size_t>(nStart) > sizeof local) {
            heap.reset(new char[static_cast<size_t>(nStart)]);
            frames = heap.get();
        }
        std::memcpy(frames, buf, static_cast<size_t>(nStart));
        std::memmove(pUser->m_szBuffer, buf + nStart, static_cast<size_t>(pUser->m_nUsed - nStart));
        pUser->m_nUsed -= nStart;
        // Bytes a handler's nested loop adds lie beyond what was looked at.
        pUser->m_nScanned = bMore ? 0 : nUsed - nStart;
        int nFrom = 0;
        for (size_t i = 0; i < nFrames; ++i) {
            const int nEnd = i < kInline ? ends[i] : moreEnds[i - kInline];
            if (pUser->m_bAwaiting)
                pUser->m_deqHeld.emplace_back(frames + nFrom, static_cast<size_t>(nEnd - nFrom));
            else
                HandleFrame(pUser, frames + nFrom, nEnd - nFrom);
            nFrom = nEnd + 1;
        }
    } else {
        pUser->m_nScanned = bMore ? 0 : nUsed;
    }
    pUser->m_bCutting = false;
    return bMore && !pUser->m_bAwaiting;
}

int SocketReadable(SOCKET s)
{
    if (s == INVALID_SOCKET)
        return -1;
    // poll, not select: descriptors above FD_SETSIZE must not overrun a set.
    pollfd p{s, POLLIN, 0};
    int r = ::poll(&p, 1, 0);
    if (r < 0 || (p.revents & POLLNVAL))
        return -1;
    return r > 0 ? 1 : 0;
}

void CTcpMark::ParseAllowedClients()
{
    m_bAllowAll = !HasWords(m_strAllowedClients);
    m_vecAllowed = ParseAddressList(m_strAllowedClients);
}

bool CTcpMark::IsClientAllowed(const sockaddr_in& addr) const
{
    if (m_bAllowAll)
        return true;
    return std::find(m_vecAllowed.begin(), m_vecAllowed.end(), addr.sin_addr.s_addr) != m_vecAllowed.end();
}

void CTcpMark::AcceptClients(std::vector<std::shared_ptr<tagUserInfo>>& accepted)
{
    for (int i = 0; i < kMaxAcceptsPerStep; ++i) {
        sockaddr_in addr{};
        socklen_t len = sizeof addr;
        SOCKET s = ::accept4(m_sockListen, reinterpret_cast<sockaddr*>(&addr), &len, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (s == INVALID_SOCKET) {
            const int err = errno;
            if (err == EINTR || err == ECONNABORTED || err == EPROTO)
                continue;
            if (err != EAGAIN && err != EWOULDBLOCK && OnAcceptFailure(err))
                continue;
            return;
        }
        m_bAcceptFailLogged = false;
        char text[INET_ADDRSTRLEN] = "?";
        inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text);
        if (!IsClientAllowed(addr)) {
            // Closed at once: a waiting connection would keep the listener readable.
            const std::wstring line = L"CTcpMark refused client " + Wide(text);
            m_acceptLog.Log(1, line, line.size() - std::strlen(text));
            ::close(s);
            continue;
        }
        const std::string peer = std::string(text) + ":" + std::to_string(ntohs(addr.sin_port));
        while (static_cast<int>(m_vecClients.size()) >= m_nMaxClients && CloseIdlestClient(peer.c_str())) {
        }
        if (static_cast<int>(m_vecClients.size()) >= m_nMaxClients) {
            ::close(s);  // every place is taken by a client waiting for its reply
            continue;
        }
        int on = 1;
        ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        auto pUser = std::make_shared<tagUserInfo>(this, s, 1);
        pUser->m_strPeer = peer;
        pUser->m_log.SetSource("client " + pUser->m_strPeer);
        if (static_cast<size_t>(s) >= m_vecClientBySocket.size())
            m_vecClientBySocket.resize(static_cast<size_t>(s) + 1);
        m_vecClientBySocket[s] = pUser;
        accepted.push_back(pUser);
        m_vecClients.push_back(std::move(pUser));
    }
}

bool CTcpMark::OnAcceptFailure(int err)
{
    if (!m_bAcceptFailLogged)
        CLogger::Instance()->Log(1, L"CTcpMark cannot accept a client: %hs", std::strerror(err));
    m_bAcceptFailLogged = true;
    if ((err == EMFILE || err == ENFILE) && m_nReserveFd >= 0) {
        // The spare descriptor takes the waiting connection, which is closed at once.
        ::close(m_nReserveFd);
        SOCKET s = ::accept4(m_sockListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (s != INVALID_SOCKET)
            ::close(s);
        m_nReserveFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (s != INVALID_SOCKET && m_nReserveFd >= 0)
            return true;
    }
    // The listener may stay readable: leave it alone for a moment instead of spinning.
    m_tAcceptPausedUntil = static_cast<int64_t>(GetTickCount64Coarse()) + kAcceptPauseMs;
    return false;
}

bool CTcpMark::CloseIdlestClient(const char* pNewPeer)
{
    // Idle connections must never lock an honest host out; one that waits
    // for a reply is never closed: its reply is due.
    std::shared_ptr<tagUserInfo> pUser;
    for (const auto& pClient : m_vecClients)
        if ((!pUser || pClient->m_tLastActive.load() < pUser->m_tLastActive.load()) && !AwaitsReply(*pClient))
            pUser = pClient;
    if (!pUser) {
        const std::wstring kind = kvt::Format(
            L"CTcpMark has %d clients, its limit, each waiting for its reply: the new client", m_nMaxClients);
        m_acceptLog.Log(1, kind + kvt::Format(L" %hs is refused", pNewPeer), kind.size());
        return false;
    }
    const long long idleMs = static_cast<long long>(GetTickCount64Coarse()) - pUser->m_tLastActive.load();
    const std::wstring kind =
        kvt::Format(L"CTcpMark has %d clients, its limit: the client idle longest", m_nMaxClients);
    m_acceptLog.Log(
        1, kind + kvt::Format(L" (%hs, %lld ms) is closed for %hs", pUser->m_strPeer.c_str(), idleMs, pNewPeer),
        kind.size());
    DropClient(pUser, L"the client limit was reached and it was idle longest");
    return true;
}

void CTcpMark::DropClient(const std::shared_ptr<tagUserInfo>& pUser, const wchar_t* pWhy)
{
    pUser->m_log.Flush(true);
    if (pWhy)
        CLogger::Instance()->Log(2, L"CTcpMark client %hs dropped: %ls", pUser->m_strPeer.c_str(), pWhy);
    // Nobody takes what its waiting request would bring.
    m_aside.Abandon(pUser.get());
    for (auto it = m_vecClients.begin(); it != m_vecClients.end(); ++it) {
        if (*it == pUser) {
            m_vecClients.erase(it);
            break;
        }
    }
    for (auto& pOf : m_vecClientBySocket)
        if (pOf == pUser)
            pOf.reset();
    if (m_pWatch)
        m_pWatch->Update(pUser->GetSocket(), 0);
    pUser->CloseSocket();
}

bool CTcpMark::ServeClient(const std::shared_ptr<tagUserInfo>& pUser, short revents, int64_t now, bool bFrames)
{
    if (pUser->IsOverflowed()) {
        DropClient(pUser, L"it does not read its replies");
        return false;
    }
    if ((revents & POLLOUT) && pUser->FlushOutput() < 0) {
        DropClient(pUser, L"send failed");
        return false;
    }
    bool bReceived = false;
    if (!pUser->m_bPeerDone && (revents & (POLLIN | POLLHUP | POLLERR)) && pUser->m_nUsed < pUser->m_nCapacity) {
        const SOCKET s = pUser->GetSocket();
        ssize_t n = -1;
        int err = 0;
        if (s != INVALID_SOCKET) {
            do
                n = ::recv(s, pUser->m_szBuffer + pUser->m_nUsed,
                           static_cast<size_t>(pUser->m_nCapacity - pUser->m_nUsed), MSG_DONTWAIT);
            while (n < 0 && (err = errno) == EINTR);
        }
        if (n == 0 && (pUser->HasPendingOutput() || pUser->m_bFramesLeft || pUser->IsWaiting())) {
            pUser->m_bPeerDone = true;
            // Its end alone or the whole connection? A request waiting for
            // a host that left is dropped, its work stopped.
            if (pUser->IsWaiting()) {
                pUser->ProbePeer();
                pUser->m_tLeaveCheck = now;
            }
        } else if (n > 0) {
            pUser->m_tLastActive = now;
            pUser->m_nUsed += static_cast<int>(n);
            bReceived = true;
        } else if (n == 0 || (err != EAGAIN && err != EWOULDBLOCK)) {
            CLogger::Instance()->LogText(L"CTcpMark recv kill");
            DropClient(pUser, nullptr);
            return false;
        }
    }
    if ((bReceived || pUser->m_bFramesLeft) && !bFrames) {
        pUser->m_bFramesLeft = true;  // looked at in a later step
    } else if (bReceived || pUser->m_bFramesLeft) {
        // A bounded number of frames a step: each client in turn.
        pUser->m_bFramesLeft = CutFrames(pUser.get(), MAX_FRAMES_PER_STEP);
        if (pUser->IsOverflowed()) {
            DropClient(pUser, L"it does not read its replies");
            return false;
        }
        if (!pUser->m_bFramesLeft && !pUser->IsWaiting() && pUser->m_nUsed >= pUser->m_nCapacity) {
            // Nothing more could be received: no frame will ever end here.
            CLogger::Instance()->Log(2, L"CTcpMark recv kill: %d bytes without a frame", pUser->m_nUsed);
            DropClient(pUser, nullptr);
            return false;
        }
        if (bReceived)
            pUser->m_log.Log(2, kRecvBreak);
    }
    if (pUser->m_bPeerDone) {
        if (pUser->IsWaiting() && ((revents & (POLLHUP | POLLERR)) || pUser->HasLeft())) {
            DropClient(pUser, L"it left before its reply");
            return false;
        }
        if (pUser->IsWaiting() && now >= pUser->m_tLeaveCheck)
            pUser->m_tLeaveCheck = now + kLeaveCheckMs;
        // A half-closed peer still gets every reply before the connection ends.
        if ((revents & (POLLHUP | POLLERR)) ||
            (!pUser->HasPendingOutput() && !pUser->m_bFramesLeft && !pUser->IsWaiting())) {
            CLogger::Instance()->LogText(L"CTcpMark recv kill");
            DropClient(pUser, nullptr);
            return false;
        }
    }
    // A client waiting for a request's reply is not idle, however long its files take.
    if (m_nIdleTimeout > 0 && !pUser->IsWaiting() && now - pUser->m_tLastActive.load() > m_nIdleTimeout * 1000LL) {
        DropClient(pUser, L"idle time-out");
        return false;
    }
    pUser->m_log.Flush();
    return true;
}

void CTcpMark::Poll()
{
    // A handler's nested message loop must not cut the same buffers again.
    if (m_bInPoll)
        return;
    m_workers.Reap();
    // A request whose work aside is done is answered first: the serial
    // port's too, with or without a listener. One a step, so that the
    // clients' sockets are served between two.
    m_bInPoll = true;
    if (m_aside.HandBackOne())
        PostStep();
    m_bInPoll = false;
    if (!m_nListening || !m_bMark) {
        StopWaker();  // nothing to wake for; a pending connection must not spin it
        SetPollTimer(0);
        return;
    }
    m_bInPoll = true;
    m_bStepPosted = false;
    const int64_t now = static_cast<int64_t>(GetTickCount64Coarse());
    // One look at every socket: the listener, input and (with queued replies) room to send.
    std::vector<std::shared_ptr<tagUserInfo>> vecClients = m_vecClients;  // handlers may change the list
    std::vector<pollfd> fds;
    fds.reserve(vecClients.size() + 1);
    const bool bAccept = now >= m_tAcceptPausedUntil;
    fds.push_back(pollfd{bAccept ? m_sockListen : -1, POLLIN, 0});
    for (const auto& pUser : vecClients)
        fds.push_back(pollfd{pUser->GetSocket(), ClientEvents(*pUser), 0});
    if (::poll(fds.data(), fds.size(), 0) < 0)
        for (pollfd& p : fds)
            p.revents = 0;
    if (fds[0].revents & POLLIN) {
        // A host sends its request as soon as it connects: the clients
        // accepted now are served in this step, not after whatever the loop
        // does next (at start, laying out and painting the whole window).
        const size_t nKnown = vecClients.size();
        AcceptClients(vecClients);
        for (size_t i = nKnown; i < vecClients.size(); ++i)
            fds.push_back(pollfd{vecClients[i]->GetSocket(), ClientEvents(*vecClients[i]), 0});
        if (fds.size() > nKnown + 1 && ::poll(fds.data() + nKnown + 1, fds.size() - nKnown - 1, 0) < 0)
            for (size_t i = nKnown + 1; i < fds.size(); ++i)
                fds[i].revents = 0;
    }
    // Clients without waiting frames go first, so a fresh request is never
    // behind a flood; those with a backlog take turns, from where the last
    // step left off, for a bounded time.
    std::vector<size_t> order(vecClients.size());
    std::iota(order.begin(), order.end(), size_t{0});
    const auto backlog =
        std::stable_partition(order.begin(), order.end(), [&](size_t i) { return !vecClients[i]->m_bFramesLeft; });
    if (backlog != order.end())
        std::rotate(backlog, backlog + static_cast<long>(m_nBacklogTurn++ % size_t(order.end() - backlog)),
                    order.end());
    // The budget starts at the first client with a backlog, which is always
    // served: however long the others took, a backlog never stalls.
    std::optional<std::chrono::steady_clock::time_point> budgetEnd;
    bool bBacklog = false;
    for (size_t i : order) {
        const auto& pUser = vecClients[i];
        if (std::find(m_vecClients.begin(), m_vecClients.end(), pUser) == m_vecClients.end())
            continue;
        bool bFrames = true;
        if (pUser->m_bFramesLeft) {
            const auto t = std::chrono::steady_clock::now();
            if (!budgetEnd)
                budgetEnd = t + m_backlogBudget;
            else
                bFrames = t < *budgetEnd;
        }
        if (ServeClient(pUser, fds[i + 1].revents, now, bFrames))
            bBacklog = bBacklog || pUser->m_bFramesLeft;
    }
    m_acceptLog.Flush();
    m_bInPoll = false;
    RefreshWakeSet(now);
    SetPollTimer(now);
    if (bBacklog)
        PostStep();
}

void CTcpMark::PostStep()
{
    // Apart from the waker's posts: its wait on the sockets stays as it is.
    // Without a frame that takes posts, the timer runs the next step.
    if (!m_bStepPosted && m_pFrame)
        m_bStepPosted = m_pFrame->PostToFrame(WM_TIMER, ID_TIMER_TCP_POLL, 0);
}

std::shared_ptr<tagUserInfo> CTcpMark::ClientOfSocket(int fd) const
{
    if (fd < 0 || static_cast<size_t>(fd) >= m_vecClientBySocket.size())
        return nullptr;
    const std::shared_ptr<tagUserInfo>& pUser = m_vecClientBySocket[fd];
    return pUser && pUser->GetSocket() == fd ? pUser : nullptr;
}

void CTcpMark::OnSocketReady(int fd, short revents)
{
    if (m_bInPoll) {
        // A handler's nested loop: the sockets wait for the step to end (which watches them again).
        if (m_pWatch)
            m_pWatch->Suspend();
        return;
    }
    const std::shared_ptr<tagUserInfo> pUser = ClientOfSocket(fd);
    if (fd == m_sockListen || !pUser || !m_nListening || !m_bMark) {
        Poll();
        return;
    }
    // The client alone: the others' sockets are watched on their own. The
    // listener's lines are only made by a whole step, which flushes them.
    m_workers.Reap();
    m_bInPoll = true;
    const int64_t now = static_cast<int64_t>(GetTickCount64Coarse());
    const bool bServed = ServeClient(pUser, revents, now, true);
    m_bInPoll = false;
    if (!m_pWatch)
        return;  // a handler stopped the server
    if (m_pWatch->IsSuspended())
        RefreshWakeSet(now);
    else if (bServed)
        m_pWatch->Update(fd, ClientEvents(*pUser));
    // Only this client's times moved, mostly later: looking at every client
    // (and setting the frame's timer) after each request would cost each
    // request the whole table. A due left earlier than needed runs one step
    // that sets the timer right.
    if (bServed && ClientDue(*pUser) < m_tStepDue)
        SetPollTimer(now);
    if (bServed && pUser->m_bFramesLeft)
        PostStep();
}

int CTcpMark::SendMarkData(const std::vector<std::string>& vecTexts)
{
    if (!m_bMarkedSendText || vecTexts.empty())
        return 1;
    std::string all;
    for (const std::string& text : vecTexts)
        all += text;
    if (all.empty())
        return 1;
    const std::string notice = "MarkData:" + all;
    for (const auto& pUser : m_vecClients)
        pUser->SendRaw(notice.data(), static_cast<int>(notice.size()));
    return 1;
}

// Settings ----------------------------------------------------------------

void CTcpMark::StoreInt(const wchar_t* pKey, int nValue)
{
    GetIni().SetInt(kSection, pKey, nValue);
}

void CTcpMark::SetPort(int nPort)
{
    StoreInt(L"PORT", m_nPort = nPort);
}
void CTcpMark::SetTcpMark(int bMark)
{
    StoreInt(L"BMARK", m_bMark = bMark);
}
void CTcpMark::SetStartMark(int bStartMark)
{
    StoreInt(L"BSTARTMARK", m_bStartMark = bStartMark);
}
void CTcpMark::SetMarkedSendText(int bSend)
{
    StoreInt(L"BMARKEDSENDTEXT", m_bMarkedSendText = bSend);
}
void CTcpMark::SetFixedLenEnable(int bFixedLen)
{
    StoreInt(L"ISFIXEDLEN", m_bFixedLen = bFixedLen);
}
void CTcpMark::SetFixedLen(int nFixedLen)
{
    StoreInt(L"FIXEDLEN", m_nFixedLen = nFixedLen);
}

void CTcpMark::SetComParams(int nComPort, int nBaudRate, int nDataBits, int nStopBits, int nParity, int bComMark)
{
    StoreInt(L"COM_PORT", m_nComPort = nComPort);
    StoreInt(L"BAUDRATE", m_nBaudRate = nBaudRate);
    StoreInt(L"DATABITS", m_nDataBits = nDataBits);
    StoreInt(L"STOPBITS", m_nStopBits = nStopBits);
    StoreInt(L"PARITY", m_nParity = nParity);
    StoreInt(L"BCOM_MARK", m_bComMark = bComMark);
}

void CTcpMark::SetListenAddress(const CString& strAddress)
{
    m_strListenAddress = strAddress;
    GetIni().SetString(kSection, L"LISTENADDR", strAddress);
}

void CTcpMark::SetMaxClients(int nMaxClients)
{
    m_nMaxClients = nMaxClients >= 1 && nMaxClients <= kMaxClientsLimit ? nMaxClients : DEFAULT_MAX_CLIENTS;
    StoreInt(L"MAXCLIENTS", m_nMaxClients);
}

void CTcpMark::SetIdleTimeout(int nSeconds)
{
    StoreInt(L"IDLETIMEOUT", m_nIdleTimeout = std::max(0, nSeconds));
}

void CTcpMark::SetAllowedClients(const CString& strClients)
{
    m_strAllowedClients = strClients;
    ParseAllowedClients();
    GetIni().SetString(kSection, L"ALLOWEDCLIENTS", strClients);
}

void CTcpMark::SetOpenFolders(const CString& strFolders)
{
    m_commands.SetOpenFolders(strFolders);
    GetIni().SetString(kSection, L"ODCFOLDERS", strFolders);
}

bool CTcpMark::SaveSettings()
{
    return GetIni().Save();
}

// Poll waker ----------------------------------------------------------------

void CTcpMark::StartWaker()
{
    StopWaker();
    if (m_pFrame && m_pFrame->RunsEventLoop() && CSocketWatch::Available()) {
        m_pWatch = std::make_unique<CSocketWatch>([this](int fd, short revents) { OnSocketReady(fd, revents); });
        m_pWatch->Set({pollfd{m_sockListen, POLLIN, 0}});
        return;
    }
    m_nWakeEvent = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_nWakeEvent < 0)
        return;  // the timer alone still drives the poll steps
    {
        std::lock_guard<std::mutex> lock(m_wakeLock);
        m_bWakeQuit = false;
        m_bWakePending = false;
        m_vecWakeSet.assign(1, pollfd{m_sockListen, POLLIN, 0});
    }
    m_bWakerRuns = true;
    m_wakeThread = std::thread(&CTcpMark::WakerThreadProc, this);
}

void CTcpMark::StopWaker()
{
    m_pWatch.reset();
    if (m_wakeThread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_wakeLock);
            m_bWakeQuit = true;
        }
        m_wakeCond.notify_all();
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(m_nWakeEvent, &one, sizeof one);
        m_wakeThread.join();
    }
    m_bWakerRuns = false;
    if (m_nWakeEvent >= 0) {
        ::close(m_nWakeEvent);
        m_nWakeEvent = -1;
    }
}

std::vector<pollfd> CTcpMark::BuildWakeSet(int64_t now) const
{
    std::vector<pollfd> set;
    set.reserve(m_vecClients.size() + 1);
    if (now >= m_tAcceptPausedUntil)
        set.push_back(pollfd{m_sockListen, POLLIN, 0});
    for (const auto& pUser : m_vecClients)
        set.push_back(pollfd{pUser->GetSocket(), ClientEvents(*pUser), 0});
    return set;
}

void CTcpMark::RefreshWakeSet(int64_t now)
{
    if (m_pWatch) {
        m_pWatch->Set(BuildWakeSet(now));
        return;
    }
    if (!m_wakeThread.joinable())
        return;
    std::vector<pollfd> set = BuildWakeSet(now);
    bool bNotifyEvent = false;
    {
        std::lock_guard<std::mutex> lock(m_wakeLock);
        const bool bChanged =
            set.size() != m_vecWakeSet.size() ||
            !std::equal(set.begin(), set.end(), m_vecWakeSet.begin(),
                        [](const pollfd& a, const pollfd& b) { return a.fd == b.fd && a.events == b.events; });
        if (bChanged)
            m_vecWakeSet.swap(set);
        // A waker blocked in poll holds the old set: tell it to take the new one.
        bNotifyEvent = bChanged && !m_bWakePending;
        m_bWakePending = false;
    }
    m_wakeCond.notify_all();
    if (bNotifyEvent) {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(m_nWakeEvent, &one, sizeof one);
    }
}

int64_t CTcpMark::ClientDue(const tagUserInfo& user) const
{
    int64_t due = user.m_log.SummariesDue();
    if (m_nIdleTimeout > 0 && !user.IsWaiting())
        due = std::min<int64_t>(due, user.m_tLastActive.load() + m_nIdleTimeout * 1000LL + 1);
    if (user.m_bPeerDone && user.IsWaiting())
        due = std::min(due, user.m_tLeaveCheck);
    return due;
}

int64_t CTcpMark::NextStepDue(int64_t now) const
{
    if (!m_nListening || !m_bMark)
        return INT64_MAX;
    if (!m_pWatch && !m_bWakerRuns)
        return now;  // the shortest tick
    int64_t due = m_acceptLog.SummariesDue();
    if (now < m_tAcceptPausedUntil)
        due = std::min(due, m_tAcceptPausedUntil);
    for (const auto& pUser : m_vecClients)
        due = std::min(due, ClientDue(*pUser));
    return due;
}

void CTcpMark::SetPollTimer(int64_t now)
{
    m_tStepDue = NextStepDue(now);
    if (m_pFrame)
        m_pFrame->SetPollTimer(m_tStepDue == INT64_MAX
                                   ? -1
                                   : static_cast<int>(std::clamp<int64_t>(m_tStepDue - now, kPollTickMs, INT_MAX)));
}

void CTcpMark::WakerThreadProc()
{
    std::vector<pollfd> fds;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_wakeLock);
            // One posted step at a time: wait until the UI thread has run it.
            m_wakeCond.wait(lock, [this] { return m_bWakeQuit || !m_bWakePending; });
            if (m_bWakeQuit)
                return;
            fds.clear();
            fds.push_back(pollfd{m_nWakeEvent, POLLIN, 0});
            fds.insert(fds.end(), m_vecWakeSet.begin(), m_vecWakeSet.end());
        }
        int r = ::poll(fds.data(), fds.size(), -1);
        if (r <= 0)
            continue;
        if (fds[0].revents & POLLIN) {
            uint64_t count = 0;
            [[maybe_unused]] ssize_t n = ::read(m_nWakeEvent, &count, sizeof count);
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(m_wakeLock);
            if (m_bWakeQuit)
                return;
            m_bWakePending = true;
        }
        // Same handler as the timer: kill, one step, set again.
        if (!m_pFrame || !m_pFrame->PostToFrame(WM_TIMER, ID_TIMER_TCP_POLL, 0)) {
            std::lock_guard<std::mutex> lock(m_wakeLock);
            m_bWakePending = false;
            m_bWakerRuns = false;
            return;  // nobody to wake: the timer alone drives the steps
        }
    }
}
