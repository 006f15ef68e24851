// The network card service: one object per process, made when the library
// loads. Its poll thread finds the cards on every local IPv4 adapter, binds
// them, counts their heart beats down and posts a presence notice
// (wParam 0 stopped/closed, 1 new, 2 back, 3 offline; lParam a heap
// tagIPandHost the receiver deletes) to every registered window.
#pragma once

#include <netinet/in.h>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "AutoCS.h"
#include "IPandHost.h"
#include "IpInfo.h"
#include "String.h"
#include "TessnetApi.h"
#include "UDPClientInfo.h"
#include "WinTypes.h"

class CIniFile;
class CUDPPackageRecv;
class CUDPPackageSend;

class TESSNET_API CUDPServer {
public:
    // Pauses and waits of the service. Test seam: the defaults are the
    // protocol's; tests shorten them so a whole scenario runs in seconds.
    struct STimings {
        unsigned uPassPauseMs = 500;    // between two search passes
        unsigned uReplyWaitMs = 100;    // one wait for a reply in a pass
        unsigned uCommandWaitMs = 200;  // one wait for a command's reply
        unsigned uSkipSleepMs = 100;    // a skipped pass
        unsigned uCollectPauseMs = 10;  // after the last reply of a broadcast
    };

    static constexpr unsigned short kCardPort = 2000;
    static constexpr unsigned short kBroadCastPort = 2001;
    static constexpr unsigned short kSecondPort = 1999;
    static constexpr unsigned short kFirstClientPort = 2002;
    static constexpr int kMaxReplies = 24;

    static CUDPServer* GetInstance();
    // Test seam: a service of its own whose bound-card file is cfgPath (a
    // full path), apart from the library's instance.
    static std::unique_ptr<CUDPServer> CreateInstance(const CString& cfgPath);
    ~CUDPServer();
    CUDPServer(const CUDPServer&) = delete;
    CUDPServer& operator=(const CUDPServer&) = delete;

    // Life cycle and modes.
    bool Init(int linkMode);
    void Stop();
    bool Inited() const;
    void SetNeedFindCard(bool need) { m_bNeedFindCard = need; }
    void SetWorkMode(bool work) { m_bWorkMode = work; }
    bool IsWorkMode() const { return m_bWorkMode; }
    void SetCardLinkMode(int mode);
    bool SetBroadAddr();
    bool SetBroadCastAddr(const char* text);

    // Listeners and notices.
    void AddListener(HWND hWnd, UINT message);
    void ClearListener();
    bool ChangeConnect(const tagIPandHost* rec, unsigned long code);

    // Connected cards.
    void AddClientInfo(CUDPClientInfo& card);
    // Called under the command lock when a card joins the connected list,
    // so that a watcher of connected cards need not poll while there is
    // none. One notice per owner; null removes it.
    void SetClientNotice(const void* owner, std::function<void()> fn);
    void CheckClientHeartBeat();
    void SetAlive();
    size_t DeviceCount();
    bool IsClientAlive(size_t i);
    bool IsControlled(size_t i);
    // Valid only while the caller holds the command lock (LockNetCMDAndData).
    const CUDPClientInfo* GetClient(size_t i);
    bool GetClientIP(size_t i, CString& text);
    int GetDevPathMap(std::map<CString, int>& paths);
    void CloseAllDevs();
    // The command lock, held until the last copy is released on this thread.
    std::shared_ptr<CAutoCS> LockNetCMDAndData();

    // Lists.
    std::vector<CUDPClientInfo> GetAllUDPInfo();
    std::vector<tagIPandHost> GetAllDevsInfo();
    std::vector<tagIpInfo> GetNetCardInfo();

    // Bound-card list and "config/udp.cfg".
    std::vector<tagIPandHost> GetBindDevsInfo();
    void AddBindDevsInfo(tagIPandHost rec);
    bool DeleBindDevsInfo(const wchar_t* ip);
    bool LoadBindDevs();
    bool SaveBindDevs();

    // Search passes (the poll thread runs one every pass pause).
    void SearchAllCard();
    void SearchBindCard();
    void SearchOneCard();

    // Card commands.
    bool BindIP(const wchar_t* ip, bool save);
    bool BindIP(CUDPClientInfo& card, const wchar_t* ip, bool save);
    bool UnBindIP(const wchar_t* ip, bool unused);
    bool ControlIP(const wchar_t* ip);
    // 0 when the frame went out, -1 when it could not be sent.
    int SetIP(CUDPClientInfo card, unsigned char* newIp);

    static unsigned int ThreadProcBroadCast(void* server);

    void SetTimings(const STimings& timings);
    STimings GetTimings() const;

    static CUDPServer* m_pInstance;

private:
    explicit CUDPServer(const CString& cfgPath);

    static std::vector<CUDPClientInfo> RemoveSameElement(const std::vector<CUDPClientInfo>& cards);
    static std::vector<tagIPandHost> RemoveSameElement(const std::vector<tagIPandHost>& recs);

    std::unique_ptr<CIniFile> OpenBindFile() const;
    // Posts one notice with its own copy of rec to every live listener;
    // listeners whose window is gone are dropped. Command lock held.
    void Notify(const tagIPandHost& rec, unsigned long code);
    // The skip test of the one-card and bound-cards passes; sleeps when it skips.
    bool PassSkipped(size_t wantedConnected);
    bool WaitStopped(unsigned ms);

    // One reply wait: 1 a datagram (sender in from), 0 nothing in time, -1 a failed receive.
    int WaitReply(CUDPPackageRecv& pkg, CSocketHC& socket, sockaddr_in& from, unsigned ms);
    bool SendFrame(const CUDPPackageSend& pkg, CSocketHC& socket, const sockaddr_in& to);
    // The bound-card pass's wait for the answer of the card of rec, which
    // comes from the address asked; other datagrams are passed over.
    bool WaitTourReply(tagIpInfo& adapter, const tagIPandHost& rec, unsigned ms, CUDPClientInfo& card);
    CUDPClientInfo MakeCard(const CUDPPackageRecv& pkg, const tagIpInfo& adapter, const sockaddr_in& from) const;
    // Broadcast tour on the adapter and collection of the tour replies.
    void BroadcastTour(tagIpInfo& adapter, std::vector<CUDPClientInfo>& found);
    // A bind frame broadcast from the adapter's 2001 socket; waits for the card's answer.
    void PassBind(CUDPClientInfo& card, int notSentLevel);
    // Unicast bind/unbind exchange from the card's 1999 socket; true on the card's success answer.
    bool CommandExchange(CUDPClientInfo& card, bool bind, const wchar_t* okText, const wchar_t* failText,
                         const wchar_t* notSentText);
    // Walks a copy of the found cards for those named ip, under the command
    // lock: a dead card ends the walk, so does one whose bound-here state is
    // not boundHere; command runs for the others until it succeeds.
    bool WalkFoundCards(const wchar_t* ip, bool boundHere, const std::function<bool(CUDPClientInfo&)>& command);
    // Whether a datagram from `from` is the addressed card's answer to a bind or unbind.
    static bool IsCardBindAnswer(const CUDPPackageRecv& pkg, const CUDPClientInfo& card, const sockaddr_in& from);
    void PollLoop();

    CString m_strCfgPath;  // full path of the bound-card file
    std::atomic<int> m_iLinkMode{0};
    std::atomic<bool> m_bStopped{true};
    std::atomic<bool> m_bNeedFindCard{false};
    std::atomic<bool> m_bWorkMode{false};
    std::atomic<bool> m_bSocketsStarted{false};
    std::thread m_hThreadBroadCast;
    // Whether m_hThreadBroadCast holds a thread; read by Inited, which must not
    // wait for the start lock (Stop holds it while joining the poll thread).
    std::atomic<bool> m_bHaveThread{false};
    sockaddr_in m_addrTarget;
    CAutoCS::CCriticalSection m_csStart;
    CAutoCS::CCriticalSection m_csCmd;
    std::vector<CUDPClientInfo> m_vecClients;
    std::vector<std::pair<HWND, UINT>> m_vecListeners;
    std::vector<std::pair<const void*, std::function<void()>>> m_vecClientNotices;
    std::vector<CUDPClientInfo> m_vecFound;
    std::vector<tagIPandHost> m_vecBindDevs;
    std::vector<tagIpInfo> m_vecIpInfo;

    mutable std::mutex m_mtxTimings;
    STimings m_timings;
    std::mutex m_mtxWake;
    std::condition_variable m_cvWake;  // ends the pass pause at Stop
};
