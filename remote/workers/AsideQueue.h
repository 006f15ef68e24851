// The work of hosts' requests handed aside (files to read, a mark's job to
// build), so that the UI thread goes on serving every client meanwhile. A
// request's work runs on a worker thread of its client's own; once it is
// done the request's hand-back runs on the UI thread, in a poll step, and
// only then does the client take its next requests, which waited: its
// replies keep the order of its requests. The clients' work runs side by
// side, so that one host's small file never waits for another host's big
// one, and a client's own requests one after the other.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CTcpMarkHost;
struct tagUserInfo;

class CAsideQueue {
public:
    // One piece of a request's work, run on a worker; it ends early, its
    // result failed, once stop is set (the server goes).
    typedef std::function<void(const std::atomic<bool>& stop)> Work;
    // Runs on the UI thread once every piece is done, with the request's
    // client (null: none). It may hand the client's work aside again.
    typedef std::function<void(tagUserInfo* pUser)> HandBack;
    // Runs on the UI thread in place of the hand-back when the client left
    // first: undoes what the request holds (the work, stopped, and its
    // results are freed, on the worker where they can be).
    typedef std::function<void(tagUserInfo* pUser)> Drop;
    // Clients whose work runs at once at most (the client limit's default);
    // the work of others waits for one of them to end.
    static constexpr size_t MAX_RUNNING = 64;

    CAsideQueue() = default;
    ~CAsideQueue();
    CAsideQueue(const CAsideQueue&) = delete;
    CAsideQueue& operator=(const CAsideQueue&) = delete;

    // Who is woken when a request's work is done (null: nobody).
    void SetHost(CTcpMarkHost* pHost);
    // What takes a client's next requests once its request was handed back
    // and answered (the transport's).
    void SetResume(std::function<void(const std::shared_ptr<tagUserInfo>&)> fnResume);
    // Hands a request's work aside (UI thread); the client's later requests
    // wait until back has run, or drop, once the client left.
    void Hand(tagUserInfo* pUser, std::vector<Work> work, HandBack back, Drop drop = {});
    // In a poll step (UI thread): joins the workers that ended, runs the
    // hand-back of the request done first and resumes its client (or its
    // drop, when the client left meanwhile). True when more requests are
    // done (the next step hands the next one back).
    bool HandBackOne();
    // The client left (UI thread): its requests' work stops where it can,
    // and none of them is handed back; their drops run in the next steps.
    void Abandon(const tagUserInfo* pUser);
    // Ends every request's work early, joins the workers and forgets the
    // requests: none is handed back (the server goes).
    void StopAll();
    // Requests handed aside and not yet handed back.
    size_t GetCount() const;

private:
    struct tagRequest {
        std::shared_ptr<tagUserInfo> pUser;
        std::vector<Work> vecWork;
        HandBack back;
        Drop drop;
        std::atomic<bool> bStop{false};  // its work ends early: the server goes, or its client left
        bool bAbandoned = false;         // under m_lock: its client left
    };
    // One client's requests not yet taken by a worker, whether a worker
    // serves it and the request that worker runs.
    struct tagLane {
        std::deque<std::shared_ptr<tagRequest>> queue;
        bool bServed = false;
        std::shared_ptr<tagRequest> pRunning;
    };
    void ThreadProc(uint64_t nId, const tagUserInfo* pLane);
    void Reap();
    // Lets the UI thread know a request is done (under m_lock).
    void WakeHost();

    mutable std::mutex m_lock;
    std::map<const tagUserInfo*, tagLane> m_mapLanes;   // under m_lock
    std::deque<const tagUserInfo*> m_deqWaitingLanes;   // under m_lock: lanes no worker serves yet
    std::deque<std::shared_ptr<tagRequest>> m_deqDone;  // under m_lock: in the order they were done
    size_t m_nServing = 0;                              // under m_lock: workers serving a lane
    size_t m_nRequests = 0;                             // under m_lock: handed and not handed back
    std::vector<uint64_t> m_vecEnded;                   // under m_lock: workers to join
    CTcpMarkHost* m_pHost = nullptr;                    // under m_lock
    std::atomic<bool> m_bStop{false};
    std::map<uint64_t, std::thread> m_mapThreads;  // UI thread
    uint64_t m_nNextId = 1;                        // UI thread
    std::function<void(const std::shared_ptr<tagUserInfo>&)> m_fnResume;
    // UI thread: the client whose request is handed back now, and whether
    // its hand-back handed its work aside again.
    const tagUserInfo* m_pHandingBack = nullptr;
    bool m_bHandedAgain = false;
};
