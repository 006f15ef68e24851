// The remote marking server: hosts and PLCs send JSON command objects over
// TCP or one serial port, each ended by '#' right after its closing '}', and
// read JSON replies ended the same way.
//
// CTcpMark is the transport (listener, clients, serial port, framing, reply
// queues) and the settings; the commands are CRemoteCommands' table and the
// marks they start CMarkWorkers'.
//
// Everything but the serial reader and writer threads, the poll waker thread
// and the replies of mark workers runs on the UI thread, and nothing there
// waits for a peer: replies go into per-client queues that the poll steps
// flush, and the serial port is written by its own thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>

#include "AsideQueue.h"
#include "AsnComm.h"
#include "LogRepeat.h"
#include "MarkWorkers.h"
#include "RemoteCommands.h"
#include "ReplyPort.h"
#include "SocketWatch.h"
#include "String.h"
#include "UserInfo.h"

class CIniFile;
class CTcpMarkHost;
struct sockaddr_in;

class CTcpMark : public CReplyPort {
public:
    static const int DEFAULT_PORT = 7890;
    static const int DEFAULT_FIXED_LEN = 128;
    // The fixed reply lengths the settings dialog accepts.
    static constexpr int MIN_FIXED_LEN = 32;
    static constexpr int MAX_FIXED_LEN = 8192;
    // Connected TCP clients at most (MAXCLIENTS); with the table full, the
    // client idle longest is closed for a new one, but never one waiting for
    // a reply: with every client waiting the new one is refused.
    static constexpr int DEFAULT_MAX_CLIENTS = 64;
    // Frames of one client a poll step handles at most; the rest wait for
    // the next step, so one client's flood never holds up another's reply.
    static constexpr int MAX_FRAMES_PER_STEP = 8;
    // The time a step gives the frames of clients with a backlog (one of them
    // is always served): short steps keep another client's fresh request from
    // waiting behind a flood.
    static constexpr std::chrono::microseconds BACKLOG_BUDGET{10};
    // Reply bytes waiting for the serial port at most; beyond them replies are dropped.
    static constexpr size_t MAX_COM_QUEUED_BYTES = 64 * 1024;
    // Serial bytes kept at most while a request of the port waits for its
    // files; beyond them bytes are dropped.
    static constexpr size_t MAX_COM_PENDING_BYTES = 1024 * 1024;

    // The one server, made on first use and destroyed at process exit.
    static CTcpMark* GetInstance();

    CTcpMark();
    ~CTcpMark();
    CTcpMark(const CTcpMark&) = delete;
    CTcpMark& operator=(const CTcpMark&) = delete;

    // Keeps the frame (null: nothing else happens), reads the settings and
    // starts when BSTARTMARK is set.
    void Init(CTcpMarkHost* pFrame);
    // Sets up the listener (BMARK) and the serial port (BCOM_MARK).
    void Start();
    // Closes the listener and every TCP client; the serial port stays.
    void StopTcp();
    // 0 closed an open port, 1 opened (or nEnable 0), -2 COM_PORT indexes no
    // present port, -1 opening failed (after its message).
    int OpenCom(int nEnable);
    // Closes the serial port after its reader and writer threads have ended.
    void CloseCom();
    // Before the frame goes: stops TCP and the serial port, joins every
    // thread of the server and forgets the frame.
    void Shutdown();
    // Shutdown of the one server if it exists (never makes it, and safe
    // after it was destroyed at exit).
    static void ShutdownInstance();
    // One non-blocking receive step; the UI thread's timer and wake-ups.
    void Poll();
    // Serial bytes posted by the reader thread (WM_COM_DATA).
    void OnComData(const char* pData, int nLen);
    // The "MarkData:" notice to every TCP client; always 1.
    int SendMarkData(const std::vector<std::string>& vecTexts);
    // Parses one frame and answers it or calls its command's handler.
    void HandleFrame(tagUserInfo* pUser, const char* pFrame, int nLen);
    // Binds the listener to the listen address and nPort; false without a socket.
    bool BindListenSocket(int nPort);

    // Serial side of tagUserInfo::SendReply: queued for the writer thread;
    // nLen, or -1 when the port is closed or its queue is full.
    int SendComData(const char* pData, int nLen) override;

    // Settings; each setter also writes its key(s) into the cached
    // configuration object, without saving the file.
    void SetPort(int nPort);
    void SetTcpMark(int bMark);
    void SetStartMark(int bStartMark);
    void SetMarkedSendText(int bSend);
    void SetFixedLenEnable(int bFixedLen);
    void SetFixedLen(int nFixedLen);
    void SetComParams(int nComPort, int nBaudRate, int nDataBits, int nStopBits, int nParity, int bComMark);
    // The address to listen on ("0.0.0.0": all) and the clients allowed to
    // connect (IPv4 addresses separated by ',', ';' or blanks; empty: all).
    void SetListenAddress(const CString& strAddress);
    void SetAllowedClients(const CString& strClients);
    // The client limit (below 1: the default) and the idle time-out in
    // seconds (0: none; a client that sent and got nothing for that long is
    // closed).
    void SetMaxClients(int nMaxClients);
    void SetIdleTimeout(int nSeconds);
    // Saves "config/DlgPar.cfg"; false when it cannot be written.
    bool SaveSettings();

    int GetPort() const { return m_nPort; }
    int GetTcpMark() const { return m_bMark; }
    int GetStartMark() const { return m_bStartMark; }
    int GetMarkedSendText() const { return m_bMarkedSendText; }
    int GetFixedLenEnable() const override { return m_bFixedLen.load(); }
    int GetFixedLen() const override { return m_nFixedLen.load(); }
    int GetComMark() const { return m_bComMark; }
    int GetComPort() const { return m_nComPort; }
    int GetBaudRate() const { return m_nBaudRate; }
    int GetDataBits() const { return m_nDataBits; }
    int GetStopBits() const { return m_nStopBits; }
    int GetParity() const { return m_nParity; }
    CString GetListenAddress() const { return m_strListenAddress; }
    CString GetAllowedClients() const { return m_strAllowedClients; }
    int GetMaxClients() const { return m_nMaxClients; }
    int GetIdleTimeout() const { return m_nIdleTimeout; }
    bool IsListening() const { return m_nListening != 0; }
    bool IsComOpen() const { return m_nComOpen != 0; }
    CString GetExeDir() const { return m_strExeDir; }
    size_t GetClientCount() const { return m_vecClients.size(); }
    // The baud rate of a BAUDRATE index (anything unknown: 9600).
    static int BaudRateOfIndex(int nIndex);
    // Folders "ODC" and "FP" may read from (ODCFOLDERS, separated by ';'); empty: any.
    void SetOpenFolders(const CString& strFolders);
    CString GetOpenFolders() const { return m_commands.GetOpenFolders(); }

    // For tests: the backlog's time per step (a slow machine's step spends it on the others first).
    void SetBacklogBudget(std::chrono::microseconds budget) { m_backlogBudget = budget; }

    // Requests whose work was handed aside (files "ODC" and "FP" name, the
    // job of "ME") and that are not yet answered.
    size_t GetRequestsAside() const { return m_aside.GetCount(); }

    // Mark workers running now (M, MR, ME, MSS, SORM, SPI, SPIJ, SPIN).
    int GetRunningMarks() const { return m_workers.GetRunningMarks(); }
    // Saved shape visibilities of "MSS" waiting to be put back.
    size_t GetSavedVisibleCount() const { return m_workers.GetSavedVisibleCount(); }

private:
    void ReadSettings();
    CIniFile& GetIni();
    void StoreInt(const wchar_t* pKey, int nValue);
    void ShowLangMessage(const char* pKey);
    void CloseListener();
    // Accepts every pending connection (bounded per step), each also added to accepted.
    void AcceptClients(std::vector<std::shared_ptr<tagUserInfo>>& accepted);
    // EMFILE and the like: closes the waiting connection through the spare
    // descriptor (true: try the next one) or pauses accepting for a moment.
    bool OnAcceptFailure(int err);
    // One client's part of a poll step (its frames only with bFrames);
    // false when it was dropped.
    bool ServeClient(const std::shared_ptr<tagUserInfo>& pUser, short revents, int64_t now, bool bFrames);
    // Cuts and handles up to nMaxFrames complete frames at the start of the
    // buffer; true when complete frames are left.
    bool CutFrames(tagUserInfo* pUser, size_t nMaxFrames = SIZE_MAX);
    // The serial bytes not yet framed, while no request of the port waits.
    void DrainComPending();
    // The table is full: closes the client idle longest that waits for no
    // reply, for the new peer; false (logged) when every client waits.
    bool CloseIdlestClient(const char* pNewPeer);
    // Runs the next poll step at once (backlogged frames), unless one is posted.
    void PostStep();
    void DropClient(const std::shared_ptr<tagUserInfo>& pUser, const wchar_t* pWhy);
    void ParseAllowedClients();
    bool IsClientAllowed(const sockaddr_in& addr) const;
    void SendError(tagUserInfo* pUser, const char* pMsg);
    void ComReadThreadProc();
    void StartComWriter();
    void StopComWriter();
    void ComWriteThreadProc();
    // Poll waker: posts one poll step when a socket becomes readable.
    // With a frame that runs the event loop, the loop watches the sockets instead.
    void StartWaker();
    void StopWaker();
    // A watched socket is ready: the listener's readiness runs a whole step,
    // a client's serves that client alone.
    void OnSocketReady(int fd, short revents);
    // The connected client on a socket, or null.
    std::shared_ptr<tagUserInfo> ClientOfSocket(int fd) const;
    void WakerThreadProc();
    // The sockets the waker watches: the listener unless accepting pauses,
    // every client for input and those with queued replies for output.
    std::vector<pollfd> BuildWakeSet(int64_t now) const;
    void RefreshWakeSet(int64_t now);
    // When the next step is due if no socket wakes it (GetTickCount64Coarse;
    // INT64_MAX: never): a client's idle time-out, the end of the accept
    // pause or a log's summaries; at once without anything watching the
    // sockets. SetPollTimer hands the wait to the frame (the shortest tick
    // at least) and keeps the due.
    int64_t NextStepDue(int64_t now) const;
    // One client's part of it.
    int64_t ClientDue(const tagUserInfo& user) const;
    void SetPollTimer(int64_t now);
    // A client whose request was handed aside takes its next requests (UI
    // thread, after the request was answered).
    void ResumeClient(const std::shared_ptr<tagUserInfo>& pUser);

    SOCKET m_sockListen = INVALID_SOCKET;
    int m_nListening = 0;
    int m_nComOpen = 0;
    int m_nPort = 0;
    int m_bMark = 0;
    int m_bComMark = 0;
    std::shared_ptr<tagUserInfo> m_pComUser;
    std::string m_strComPending;  // serial bytes not yet in the serial client's buffer
    bool m_bComPendingFullLogged = false;
    bool m_bComReceiving = false;  // OnComData runs (a handler's nested loop may call it again)
    int m_bStartMark = 0;
    int m_bMarkedSendText = 0;
    std::vector<std::shared_ptr<tagUserInfo>> m_vecClients;
    std::vector<std::shared_ptr<tagUserInfo>> m_vecClientBySocket;  // the same clients by descriptor
    CString m_strExeDir;
    CAsnComm m_comm;
    std::thread m_comThread;
    std::thread m_comWriteThread;
    std::mutex m_comOutLock;
    std::condition_variable m_comOutCond;
    std::deque<std::string> m_comOut;
    size_t m_nComOutBytes = 0;
    bool m_bComOutQuit = true;  // also: no writer runs
    bool m_bComOutFullLogged = false;
    int m_nComPort = 0;
    int m_nBaudRate = 0;
    int m_nDataBits = 0;
    int m_nStopBits = 0;
    int m_nParity = 0;
    std::atomic<int> m_bFixedLen{0};
    std::atomic<int> m_nFixedLen{DEFAULT_FIXED_LEN};
    CString m_strListenAddress = L"0.0.0.0";
    CString m_strAllowedClients;
    bool m_bAllowAll = true;
    std::vector<uint32_t> m_vecAllowed;  // network byte order
    int m_nMaxClients = DEFAULT_MAX_CLIENTS;
    int m_nIdleTimeout = 0;
    int m_nReserveFd = -1;             // given up to accept and close a connection at EMFILE
    int64_t m_tAcceptPausedUntil = 0;  // GetTickCount64Coarse
    bool m_bAcceptFailLogged = false;
    CLogRepeat m_acceptLog;  // the listener's lines, repeats counted
    CTcpMarkHost* m_pFrame = nullptr;
    std::vector<int> m_vecComPorts;
    bool m_bInPoll = false;
    int64_t m_tStepDue = INT64_MAX;  // the due SetPollTimer last handed to the frame
    bool m_bStepPosted = false;      // PostStep's step waits to run
    size_t m_nBacklogTurn = 0;       // turns of the clients with a backlog
    std::chrono::microseconds m_backlogBudget = BACKLOG_BUDGET;

    CMarkWorkers m_workers;
    CAsideQueue m_aside;
    CRemoteCommands m_commands{m_aside, m_workers};

    std::thread m_wakeThread;
    std::mutex m_wakeLock;
    std::condition_variable m_wakeCond;
    std::vector<pollfd> m_vecWakeSet;
    bool m_bWakePending = false;
    bool m_bWakeQuit = false;
    int m_nWakeEvent = -1;                   // eventfd: the socket set changed, or quit
    std::atomic<bool> m_bWakerRuns{false};   // false once nobody takes its posts
    std::unique_ptr<CSocketWatch> m_pWatch;  // the frame's event loop watches, in place of the waker
};

// True when a TCP socket of this machine listens on nPort.
bool IsTcpPortInUse(int nPort);
// 1 readable, 0 not readable, -1 error or INVALID_SOCKET; never waits.
int SocketReadable(SOCKET s);
