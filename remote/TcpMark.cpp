/*
 * Runs the remote marking server: hosts send commands over TCP or a serial port, each ended by
 * "}#". Bytes from either side gather in a tagUserInfo buffer, CutFrames cuts out the whole frames
 * and HandleFrame runs them. Poll does the TCP work in short steps, while a waker thread only
 * watches the sockets and posts a message for the next step; the serial reader thread likewise
 * only posts its bytes. Init has to come first, as it loads the settings and the command map. Poll
 * and the waker share the socket set and flags under m_wakeLock.
 */
#include "TcpMark.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "CodePage.h"
#include "ComPorts.h"
#include "BaseMarkMgr.h"
#include "IniFile.h"
#include "Kernel.h"
#include "Lang.h"
#include "Logger.h"
#include "ModuleFolder.h"
#include "MsgBox.h"
#include "TcpMarkHost.h"

namespace {

const wchar_t* const kSection = L"TCPCONFIG";
const wchar_t* const kIniPath = L"config/DlgPar.cfg";
const int kComReadBytes = 8192;
const int kSendTimeoutMs = 2000;
// Room for many hosts connecting at once while one is accepted per step.
const int kListenBacklog = 64;

std::wstring Wide(const char* s) { return kvt::AnsiToWideStr(s ? s : ""); }

// The IPv4 addresses of a list (network byte order); a word that is no
// address is logged and matches nobody.
std::vector<uint32_t> ParseAddressList(const CString& strList)
{
    std::vector<uint32_t> addresses;
    std::string text = kvt::WideToAnsiStr(strList.str());
    // All separators become blanks, so the stream below splits the words and a run such as ", ;"
    // yields no empty one.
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

// Tells an empty list from one whose words are all invalid; ParseAllowedClients needs that
// difference.
bool HasWords(const CString& strList)
{
    for (wchar_t c : strList.str())
        if (c != L' ' && c != L',' && c != L';' && c != L'\t')
            return true;
    return false;
}

}  // namespace

CTcpMark* CTcpMark::GetInstance()
{
    static CTcpMark server;  // thread-safe first use, destroyed at exit
    return &server;
}

CTcpMark::CTcpMark()
{
    // The serial port has one lasting user without a socket; its buffer keeps a half-received
    // frame from one OnComData call to the next.
    m_pComUser = std::make_shared<tagUserInfo>(this, INVALID_SOCKET, 0);
    m_strExeDir = CoreProgramFolder();
}

CTcpMark::~CTcpMark()
{
    // The waker and the serial reader run member functions of this object, so both are joined here
    // before its members go.
    StopTcp();
    CloseCom();
    m_vecClients.clear();
}

int CTcpMark::BaudRateOfIndex(int nIndex)
{
    static const int rates[] = {110, 130, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    // Index 6 gives 9600 and index 10 gives 115200; a negative index or one from 11 up falls back
    // to 9600.
    return nIndex >= 0 && nIndex < static_cast<int>(std::size(rates)) ? rates[nIndex] : 9600;
}

CIniFile& CTcpMark::GetIni() { return CBaseMarkMgr::InstanceOfIni(kIniPath, 0, 0); }

void CTcpMark::Init(CTcpMarkHost* pFrame)
{
    m_pFrame = pFrame;
    if (!m_pFrame)
        return;
    ReadSettings();
    // The handlers are registered before Start opens any input, so the first frame already finds
    // its command.
    InitCommandMap();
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
}

void CTcpMark::ShowLangMessage(const char* pKey)
{
    const CString strText = CLang::Instance()->GetString(Wide(pKey));
    AfxMessageBox(strText, MB_OK);
}

// Brings up TCP, then serial, each only if its setting is on. A TCP failure returns before the
// serial part. A listener that already runs is left alone, so a new port or address takes effect
// only after StopTcp.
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
            // The error was copied first because logging may overwrite errno, which still decides
            // the message below.
            CLogger::Instance()->Log(1, L"CTcpMark cannot listen on %ls:%d: %hs", m_strListenAddress.GetString(),
                                     m_nPort, std::strerror(err));
            ShowLangMessage(err == EADDRINUSE || err == EACCES ? "IDS_OPEN_COM_ENGROSS" : "IDS_OPEN_COM_ERR");
            CloseListener();
            return;
        }
        m_nListening = 1;
        CLogger::Instance()->Log(2, L"CTcpMark listens on %ls:%d", m_strListenAddress.GetString(), m_nPort);
        StartWaker();
    }
    if (!m_bComMark || m_nComOpen) {
        CloseCom();
        return;
    }
    // A result of 0 means the port was open and has just been closed; the second call then opens
    // it with the current settings.
    if (OpenCom(m_bComMark) == 0)
        OpenCom(m_bComMark);
    m_nComOpen = m_comm.GetOpenState() ? 1 : 0;
}

// Start picks its message from errno, so a false return must leave it set. The range and address
// checks set it by hand, as no system call has failed there.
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
    // For example, 65616 would turn into port 80.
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
    // The waker goes first: it polls the very descriptors closed below, and a closed number could
    // be reused for something else while it still watches.
    StopWaker();
    CloseListener();
    for (auto& pUser : m_vecClients)
        pUser->CloseSocket();
    m_vecClients.clear();
    m_nListening = 0;
}

// Returns 1 when the port was opened or none was asked for, 0 when an open port was closed
// instead, -1 when opening failed and -2 when the chosen index is not in the list.
int CTcpMark::OpenCom(int nEnable)
{
    if (m_comm.GetOpenState()) {
        CloseCom();
        return 0;
    }
    if (!nEnable)
        return 1;
    // m_nComPort is an index into the list found now, not a port number: index 1 in a list of 3
    // and 7 opens COM7.
    m_vecComPorts.clear();
    EnumComPorts(m_vecComPorts);
    if (m_nComPort < 0 || m_nComPort >= static_cast<int>(m_vecComPorts.size()))
        return -2;
    const int nPort = m_vecComPorts[m_nComPort];
    m_comm.PreOpenSetupQueue(8192, 8192);
    m_comm.SetParameter(m_nDataBits ? 8 : 7, m_nParity, m_nStopBits);
    // Cleared before the thread starts, since the flag left set by CloseCom would end the reader's
    // loop at once.
    m_comm.SetStopFlag(FALSE);
    if (m_comm.Open(nPort, BaudRateOfIndex(m_nBaudRate))) {
        m_comThread = std::thread(&CTcpMark::ComReadThreadProc, this);
        return 1;
    }
    // Fetched right after the failed open, before the language lookup or the message box can
    // change it.
    const DWORD err = GetLastError();
    const char* pKey = err == ERROR_FILE_NOT_FOUND ? "IDS_OPEN_COM_NOTEXIST"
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
    // The reader leaves its loop only when it sees this flag, so it has to be set before the join.
    m_comm.SetStopFlag(TRUE);
    if (m_comThread.joinable())
        m_comThread.join();  // the reader must be off the port before it closes
    m_comm.Close();
    m_nComOpen = 0;
}

void CTcpMark::ComReadThreadProc()
{
    std::unique_ptr<char[]> buf(new char[kComReadBytes]);
    while (!m_comm.GetStopFlag()) {
        int n = m_comm.ReadData(buf.get(), kComReadBytes, -1);
        if (n <= 0) {
            // The pause keeps a failing or silent port from spinning this loop; it is skipped
            // during a stop so that CloseCom waits less.
            if (!m_comm.GetStopFlag())
                Sleep(50);
            continue;
        }
        // Handed over with its length, so bytes after a NUL are kept.
        char* pChunk = new char[n + 1];
        std::memcpy(pChunk, buf.get(), static_cast<size_t>(n));
        pChunk[n] = '\0';
        // Once posted, the array belongs to the receiver; when posting fails it is still ours and
        // is freed here.
        if (!m_pFrame || !m_pFrame->PostToFrame(WM_COM_DATA, reinterpret_cast<WPARAM>(pChunk), n))
            delete[] pChunk;
    }
}

int CTcpMark::SendComData(const char* pData, int nLen) { return m_comm.SendData(pData, nLen); }

void CTcpMark::OnComData(const char* pData, int nLen)
{
    if (!m_bComMark || !pData || nLen <= 0)
        return;
    tagUserInfo* pUser = m_pComUser.get();
    pUser->m_nTcp = 0;
    while (nLen > 0) {
        // Long input goes in piece by piece: with 100 bytes free and 250 to store, 100 are copied,
        // then frames are cut to make room. The reset below keeps some space free, so each round
        // makes progress.
        const int n = std::min(nLen, pUser->m_nCapacity - pUser->m_nUsed);
        std::memcpy(pUser->m_szBuffer + pUser->m_nUsed, pData, static_cast<size_t>(n));
        pUser->m_nUsed += n;
        pData += n;
        nLen -= n;
        CutFrames(pUser);
        if (pUser->m_nUsed >= pUser->m_nCapacity) {
            // A full buffer without a frame is noise: start afresh rather than stall.
            CLogger::Instance()->Log(2, L"CTcpMark serial buffer full without a frame, %d bytes dropped",
                                     pUser->m_nUsed);
            pUser->m_nUsed = 0;
        }
    }
    CLogger::Instance()->LogText(L"CTcpMark recv break");
}

// Handles the complete frames from the front of the buffer, one after another, and keeps an
// unfinished tail for the bytes still to come.
void CTcpMark::CutFrames(tagUserInfo* pUser)
{
    for (;;) {
        int nEnd = -1;
        // The scan starts at 2 because the shortest frame with both braces is "{}#", whose '#' has
        // index 2.
        for (int i = 2; i < pUser->m_nUsed; ++i) {
            if (pUser->m_szBuffer[i] == '#' && pUser->m_szBuffer[i - 1] == '}') {
                nEnd = i;
                break;
            }
        }
        if (nEnd < 0)
            return;
        HandleFrame(pUser, pUser->m_szBuffer, nEnd);
        // With {"F":"L"}#{"F in the buffer, 13 bytes are used and nEnd is 9: the handler gets 9
        // bytes without the '#', and 13 - 10 = 3 bytes move to the front.
        const int nRest = pUser->m_nUsed - (nEnd + 1);
        if (nRest > 0)
            std::memmove(pUser->m_szBuffer, pUser->m_szBuffer + nEnd + 1, static_cast<size_t>(nRest));
        pUser->m_nUsed = nRest > 0 ? nRest : 0;
    }
}

// Gives 1 for readable, 0 for nothing yet and -1 for an unusable socket, without waiting. A
// hang-up or socket error also counts as 1, because poll reports those unasked; the following recv
// then shows what happened.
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
    // A list made up only of invalid words admits nobody: m_bAllowAll is false and m_vecAllowed is
    // empty.
    m_bAllowAll = !HasWords(m_strAllowedClients);
    m_vecAllowed = ParseAddressList(m_strAllowedClients);
}

bool CTcpMark::IsClientAllowed(const sockaddr_in& addr) const
{
    if (m_bAllowAll)
        return true;
    return std::find(m_vecAllowed.begin(), m_vecAllowed.end(), addr.sin_addr.s_addr) != m_vecAllowed.end();
}

void CTcpMark::AcceptClient()
{
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    // The listener is non-blocking, so a connection that vanished since the check gives an error
    // here rather than a wait. The accepted socket itself is a blocking one, as no SOCK_NONBLOCK
    // is passed.
    SOCKET s = ::accept4(m_sockListen, reinterpret_cast<sockaddr*>(&addr), &len, SOCK_CLOEXEC);
    if (s == INVALID_SOCKET)
        return;
    if (!IsClientAllowed(addr)) {
        char text[INET_ADDRSTRLEN] = "?";
        inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text);
        CLogger::Instance()->Log(1, L"CTcpMark refused client %hs", text);
        ::close(s);
        return;
    }
    int on = 1;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // 2000 ms becomes 2 s and 0 us. Without this limit a host that stops reading could hold up a
    // send, and the thread doing it, indefinitely.
    timeval tv{kSendTimeoutMs / 1000, (kSendTimeoutMs % 1000) * 1000};
    ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    m_vecClients.push_back(std::make_shared<tagUserInfo>(this, s, 1));
}

// Pass a pointer held outside m_vecClients, as Poll does with its copy: the parameter is a
// reference, and the erase would destroy an element of the list before CloseSocket runs.
void CTcpMark::DropClient(const std::shared_ptr<tagUserInfo>& pUser)
{
    for (auto it = m_vecClients.begin(); it != m_vecClients.end(); ++it) {
        if (*it == pUser) {
            m_vecClients.erase(it);
            break;
        }
    }
    pUser->CloseSocket();
}

void CTcpMark::Poll()
{
    // A handler's nested message loop must not cut the same buffers again.
    if (m_bInPoll)
        return;
    // With the server off, the step ends before any socket is touched, and no refresh follows.
    if (!m_nListening || !m_bMark) {
        StopWaker();  // nothing to wake for; a pending connection must not spin it
        return;
    }
    m_bInPoll = true;
    bool bChanged = false;
    // At most one host is accepted per step; others wait in the listen backlog for the next one.
    if (SocketReadable(m_sockListen) == 1) {
        const size_t nBefore = m_vecClients.size();
        AcceptClient();
        // AcceptClient returns nothing, so a grown list is the sign that a host was admitted; a
        // refused one leaves the size as it was.
        bChanged = m_vecClients.size() != nBefore;
    }
    // A copy: handlers may change the list.
    std::vector<std::shared_ptr<tagUserInfo>> vecClients = m_vecClients;
    for (const auto& pUser : vecClients) {
        // A handler run for an earlier client may have removed this one. The copy keeps the object
        // alive, but it must not be served any more.
        if (std::find(m_vecClients.begin(), m_vecClients.end(), pUser) == m_vecClients.end())
            continue;
        const SOCKET s = pUser->GetSocket();
        // Only "nothing there" is skipped: a socket reported as -1 goes on, so that it can fail
        // below and be dropped.
        if (SocketReadable(s) == 0)
            continue;
        ssize_t n = -1;
        if (s != INVALID_SOCKET) {
            do
                n = ::recv(s, pUser->m_szBuffer + pUser->m_nUsed,
                           static_cast<size_t>(pUser->m_nCapacity - pUser->m_nUsed), 0);
            while (n < 0 && errno == EINTR);
        }
        // A result of 0 means that the host has closed its side; it is treated like an error.
        if (n <= 0) {
            CLogger::Instance()->LogText(L"CTcpMark recv kill");
            DropClient(pUser);
            bChanged = true;
            continue;
        }
        pUser->m_nUsed += static_cast<int>(n);
        CutFrames(pUser.get());
        if (pUser->m_nUsed >= pUser->m_nCapacity) {
            // Nothing more could be received: no frame will ever end here.
            CLogger::Instance()->Log(2, L"CTcpMark recv kill: %d bytes without a frame", pUser->m_nUsed);
            DropClient(pUser);
            bChanged = true;
            continue;
        }
        CLogger::Instance()->LogText(L"CTcpMark recv break");
    }
    m_bInPoll = false;
    // Comes last because it lets the waker poll again: the sockets have been read by now, so the
    // same bytes do not wake it twice.
    RefreshWakeSet(bChanged);
}

int CTcpMark::SendMarkData(const std::vector<std::string>& vecTexts)
{
    if (!m_bMarkedSendText || vecTexts.empty())
        return 1;
    std::string all;
    // The texts are joined without a separator: "A1" and "B2" go out as "MarkData:A1B2", to the
    // TCP clients only.
    for (const std::string& text : vecTexts)
        all += text;
    if (all.empty())
        return 1;
    const std::string notice = "MarkData:" + all;
    for (const auto& pUser : m_vecClients)
        pUser->SendRaw(notice.data(), static_cast<int>(notice.size()));
    return 1;
}

bool IsTcpPortInUse(int nPort)
{
    // Only a listener makes the port busy; connections of an earlier
    // listener (also in TIME_WAIT) do not.
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line);  // header
        while (std::getline(in, line)) {
            std::istringstream row(line);
            std::string slot, local, remote, state;
            if (!(row >> slot >> local >> remote >> state))
                continue;
            // The port stands in hexadecimal after the last colon, so ":1F90" is 8080, and state
            // 0A is LISTEN. The address before the colon is ignored: a listener on any address
            // counts.
            const size_t colon = local.rfind(':');
            if (colon == std::string::npos || state != "0A")
                continue;
            if (std::strtol(local.c_str() + colon + 1, nullptr, 16) == nPort)
                return true;
        }
    }
    return false;
}

// Settings ----------------------------------------------------------------

void CTcpMark::StoreInt(const wchar_t* pKey, int nValue) { GetIni().SetInt(kSection, pKey, nValue); }

// Each of these setters changes the member the server works with and the shared ini object
// together; SaveSettings is the separate call that has the object saved.
void CTcpMark::SetPort(int nPort) { StoreInt(L"PORT", m_nPort = nPort); }
void CTcpMark::SetTcpMark(int bMark) { StoreInt(L"BMARK", m_bMark = bMark); }
void CTcpMark::SetStartMark(int bStartMark) { StoreInt(L"BSTARTMARK", m_bStartMark = bStartMark); }
void CTcpMark::SetMarkedSendText(int bSend) { StoreInt(L"BMARKEDSENDTEXT", m_bMarkedSendText = bSend); }
void CTcpMark::SetFixedLenEnable(int bFixedLen) { StoreInt(L"ISFIXEDLEN", m_bFixedLen = bFixedLen); }
void CTcpMark::SetFixedLen(int nFixedLen) { StoreInt(L"FIXEDLEN", m_nFixedLen = nFixedLen); }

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

void CTcpMark::SetAllowedClients(const CString& strClients)
{
    m_strAllowedClients = strClients;
    // Applies to hosts that connect from now on; clients already connected are not checked again.
    ParseAllowedClients();
    GetIni().SetString(kSection, L"ALLOWEDCLIENTS", strClients);
}

bool CTcpMark::SaveSettings() { return GetIni().Save(); }

// Poll waker ----------------------------------------------------------------

void CTcpMark::StartWaker()
{
    StopWaker();
    m_nWakeEvent = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_nWakeEvent < 0)
        return;  // the timer alone still drives the poll steps
    {
        // Flags left by an earlier waker would make the new thread quit or wait at once, so they
        // are reset before it starts.
        std::lock_guard<std::mutex> lock(m_wakeLock);
        m_bWakeQuit = false;
        m_bWakePending = false;
        m_vecWakeSockets.assign(1, m_sockListen);
    }
    m_wakeThread = std::thread(&CTcpMark::WakerThreadProc, this);
}

void CTcpMark::StopWaker()
{
    if (m_wakeThread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_wakeLock);
            m_bWakeQuit = true;
        }
        // The thread can be blocked in two places, so it is woken in two ways: the notify ends its
        // wait on the condition, the event ends its poll.
        m_wakeCond.notify_all();
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(m_nWakeEvent, &one, sizeof one);
        m_wakeThread.join();
    }
    // Closed only after the join, as the thread polls and reads this descriptor.
    if (m_nWakeEvent >= 0) {
        ::close(m_nWakeEvent);
        m_nWakeEvent = -1;
    }
}

// Ends a poll step: clears the pending flag so that the waker may watch again, and hands it a new
// socket list if clients came or went.
void CTcpMark::RefreshWakeSet(bool bChanged)
{
    if (!m_wakeThread.joinable())
        return;
    bool bNotifyEvent = false;
    {
        std::lock_guard<std::mutex> lock(m_wakeLock);
        if (bChanged) {
            m_vecWakeSockets.assign(1, m_sockListen);
            for (const auto& pUser : m_vecClients)
                m_vecWakeSockets.push_back(pUser->GetSocket());
        }
        // A waker blocked in poll holds the old set: tell it to take the new one.
        bNotifyEvent = bChanged && !m_bWakePending;
        m_bWakePending = false;
    }
    m_wakeCond.notify_all();
    // If a posted step was pending, the waker sits in the condition wait and takes the new list
    // anyway. After a step run by the timer it may be blocked in poll, and only the event gets it
    // out.
    if (bNotifyEvent) {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(m_nWakeEvent, &one, sizeof one);
    }
}

// Watches the sockets but reads none of them. A socket stays readable until Poll has received its
// bytes, so without the wait on m_bWakePending this loop would post one step after another.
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
            for (SOCKET s : m_vecWakeSockets)
                fds.push_back(pollfd{s, POLLIN, 0});
        }
        int r = ::poll(fds.data(), fds.size(), -1);
        if (r <= 0)
            continue;
        if (fds[0].revents & POLLIN) {
            uint64_t count = 0;
            // Reading sets the counter back to 0; otherwise the next poll would return at once.
            // The loop then starts over and sees the quit flag or the new list.
            [[maybe_unused]] ssize_t n = ::read(m_nWakeEvent, &count, sizeof count);
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(m_wakeLock);
            if (m_bWakeQuit)
                return;
            // Set before posting: the UI thread could otherwise run the step and clear the flag
            // first, and setting it afterwards would leave the waker waiting for a step that is
            // already over.
            m_bWakePending = true;
        }
        // Same handler as the timer: kill, one step, set again.
        if (!m_pFrame || !m_pFrame->PostToFrame(WM_TIMER, ID_TIMER_TCP_POLL, 0)) {
            std::lock_guard<std::mutex> lock(m_wakeLock);
            m_bWakePending = false;
            return;  // nobody to wake: the timer alone drives the steps
        }
    }
}
