// The mark workers of the remote server: one thread per mark a host asked
// for, each telling its client how the mark ended ("MS", "MRS"), and the
// shape visibilities "MSS" hid until its marks are over.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "OffsetPara.h"
#include "String.h"

class CBaseDoc;
class CMarkMgr;
class CMarkStepGroup;
class CTcpMarkHost;
struct tagUserInfo;

class CMarkWorkers {
public:
    // What a mark is held to from the moment its request was taken: a stop
    // asked for after it ends the mark, whatever stage it is at, and it marks
    // only the documents bound to its device then.
    struct tagAsked {
        bool bTaken = false;
        uint64_t nStopEpoch = 0;       // "ST" requests seen
        unsigned nCardStops = 0;       // the card's stops
        std::vector<CString> vecDocs;  // the paths of the documents it marks
    };
    // One mark a worker runs: the device, the client to tell (null: nobody)
    // and what the mark carries with it.
    struct tagMarkThreadArg {
        CString strDevID;
        std::shared_ptr<tagUserInfo> pUser;
        CMarkMgr* pMarkMgr = nullptr;
        const char* pReplyName = "MS";  // "MRS" for offset lists
        bool bOffsetList = false;       // "MR": the list below
        std::vector<tagOffsetPara> vecOffsets;
        bool bOwnOffsets = false;              // "SORM": the five values below
        double dOffsets[5] = {0, 0, 0, 0, 0};  // R, X, Y, CX, CY
        tagAsked asked;                        // not taken: taken as it starts
        bool bRestoresVisible = true;          // its end puts saved visibilities back
        // Shared by the marks one request starts on several cards: their
        // drawings step once (null: alone).
        std::shared_ptr<CMarkStepGroup> pStepGroup;
        uint64_t nWorkerId = 0;
    };

    CMarkWorkers() = default;
    ~CMarkWorkers();
    CMarkWorkers(const CMarkWorkers&) = delete;
    CMarkWorkers& operator=(const CMarkWorkers&) = delete;

    // Who wakes the UI thread when a mark ends and whose marking dialog
    // shows remote marks (null: nobody).
    void SetHost(CTcpMarkHost* pHost);
    // Takes the moment of a request for a mark on the device (UI thread),
    // for a request whose marks start later (pMarkMgr null: the frame's).
    tagAsked Ask(const CString& id, CMarkMgr* pMarkMgr = nullptr) const;
    // A stop asked for after the moment, or the device's card stopped.
    bool StoppedSince(const CString& id, const tagAsked& asked) const;
    // "ST" asked for after the moment (any thread).
    bool StopAskedSince(const tagAsked& asked) const { return m_nStopEpoch.load() != asked.nStopEpoch; }
    // The "ST" requests seen so far: a moment's first half (any thread).
    uint64_t StopsAsked() const { return m_nStopEpoch.load(); }
    // Starts a worker for the mark (pMarkMgr unset: the frame's manager).
    void Start(std::unique_ptr<tagMarkThreadArg> arg);
    // Joins the workers that ended and puts visibilities back (UI thread).
    void Reap(bool bRestore = true);
    // Stops the marks of every worker and waits for them (bounded).
    void StopAll();
    // "ST": every mark running now counts as stopped by the host.
    void CountStop() { ++m_nStopEpoch; }
    // A worker runs on the device (from its start, before its card takes the
    // job), or a request holds it for its mark while the mark's job is
    // checked aside.
    bool RunsOn(const CString& id);
    // Holds the devices for a request's marks until it lets them go (UI thread).
    void Hold(const std::vector<CString>& ids);
    void LetGo(const std::vector<CString>& ids);

    // MSS: hides the document's shapes but those captioned in names, saving
    // each shape's visibility once; RestoreVisible puts them back.
    void HideAllBut(CBaseDoc* pDoc, const std::vector<std::string>& names);
    void RestoreVisible();

    int GetRunningMarks() const { return m_nRunningMarks.load(); }
    size_t GetSavedVisibleCount() const { return m_mapShapeFlags.size(); }

private:
    void ThreadProc(tagMarkThreadArg* arg);
    CMarkMgr* HostMarkMgr() const;

    CTcpMarkHost* m_pHost = nullptr;  // UI thread
    std::atomic<int> m_nRunningMarks{0};
    std::atomic<uint64_t> m_nStopEpoch{0};
    std::mutex m_workerLock;
    struct tagWorker {
        std::thread thread;
        CString strDevID;
        CMarkMgr* pMarkMgr = nullptr;
    };
    std::map<uint64_t, tagWorker> m_mapWorkers;                // UI thread only
    std::vector<std::pair<uint64_t, bool>> m_vecEndedWorkers;  // under m_workerLock: id, restores
    uint64_t m_nNextWorker = 1;
    CTcpMarkHost* m_pWorkerHost = nullptr;  // under m_workerLock: who wakes the UI thread
    // MSS: visibility before the mark, by document number and shape GUID.
    std::map<std::pair<int, std::string>, bool> m_mapShapeFlags;
    bool m_bRestorePending = false;  // a worker that restores has ended
    std::vector<CString> m_vecHeld;  // UI thread: devices held by requests, once per hold
};
