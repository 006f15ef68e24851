#include "AsideQueue.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>

#include "FreedMemory.h"
#include "Heap.h"
#include "TcpMarkHost.h"
#include "UserInfo.h"

CAsideQueue::~CAsideQueue()
{
    StopAll();
}

void CAsideQueue::SetHost(CTcpMarkHost* pHost)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_pHost = pHost;
}

void CAsideQueue::SetResume(std::function<void(const std::shared_ptr<tagUserInfo>&)> fnResume)
{
    m_fnResume = std::move(fnResume);
}

void CAsideQueue::Hand(tagUserInfo* pUser, std::vector<Work> work, HandBack back, Drop drop)
{
    auto request = std::make_shared<tagRequest>();
    request->pUser = pUser ? pUser->shared_from_this() : nullptr;
    request->vecWork = std::move(work);
    request->back = std::move(back);
    request->drop = std::move(drop);
    if (pUser)
        pUser->m_bAwaiting = true;
    if (pUser && pUser == m_pHandingBack)
        m_bHandedAgain = true;
    bool bWorker = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_nRequests;
        tagLane& lane = m_mapLanes[pUser];
        lane.queue.push_back(std::move(request));
        if (!lane.bServed) {
            // A lane waits only while every worker serves another.
            bWorker = m_nServing < MAX_RUNNING;
            if (bWorker) {
                lane.bServed = true;
                ++m_nServing;
            } else if (lane.queue.size() == 1) {
                m_deqWaitingLanes.push_back(pUser);
            }
        }
    }
    if (bWorker) {
        const uint64_t id = m_nNextId++;
        m_mapThreads[id] = std::thread(&CAsideQueue::ThreadProc, this, id, pUser);
    }
}

void CAsideQueue::ThreadProc(uint64_t nId, const tagUserInfo* pLane)
{
    // Batch work: the UI thread and the marks' threads win their wake-ups,
    // while the processors stay shared fairly between the requests.
    sched_param param{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &param);
    for (;;) {
        std::shared_ptr<tagRequest> request;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            auto lane = m_mapLanes.find(pLane);
            if (lane != m_mapLanes.end() && lane->second.queue.empty()) {
                m_mapLanes.erase(lane);
                lane = m_mapLanes.end();
            }
            // Its client has nothing more: a lane that waited is served next.
            while (lane == m_mapLanes.end() && !m_deqWaitingLanes.empty()) {
                pLane = m_deqWaitingLanes.front();
                m_deqWaitingLanes.pop_front();
                lane = m_mapLanes.find(pLane);
                if (lane != m_mapLanes.end())
                    lane->second.bServed = true;
            }
            if (lane == m_mapLanes.end()) {
                --m_nServing;
                m_vecEnded.push_back(nId);
                return;
            }
            request = std::move(lane->second.queue.front());
            lane->second.queue.pop_front();
            lane->second.pRunning = request;
        }
        for (const Work& work : request->vecWork)
            if (!m_bStop.load() && !request->bStop.load())
                work(request->bStop);
        // What it made is freed later, on the UI thread, into this thread's
        // arena: the give-back of freed memory reaches that arena.
        kvt::MarkThreadArena();
        if (request->bStop.load()) {
            // Nobody takes what it made: freed here, not on the UI thread.
            request->vecWork.clear();
            request->back = nullptr;
        }
        std::lock_guard<std::mutex> lock(m_lock);
        auto lane = m_mapLanes.find(pLane);
        if (lane != m_mapLanes.end() && lane->second.pRunning == request)
            lane->second.pRunning.reset();
        m_deqDone.push_back(std::move(request));
        // Its hand-back runs in the next poll step.
        WakeHost();
    }
}

void CAsideQueue::WakeHost()
{
    if (m_pHost)
        m_pHost->PostToFrame(WM_TIMER, ID_TIMER_TCP_POLL, 0);
}

void CAsideQueue::Abandon(const tagUserInfo* pUser)
{
    if (!pUser)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    for (auto& request : m_deqDone)
        if (request->pUser.get() == pUser)
            request->bAbandoned = true;
    auto lane = m_mapLanes.find(pUser);
    if (lane == m_mapLanes.end())
        return;
    if (const auto& running = lane->second.pRunning) {
        running->bAbandoned = true;
        running->bStop = true;
    }
    // Requests no worker took yet are done at once.
    const bool bQueued = !lane->second.queue.empty();
    for (auto& request : lane->second.queue) {
        request->bAbandoned = true;
        m_deqDone.push_back(std::move(request));
    }
    lane->second.queue.clear();
    if (!lane->second.bServed) {
        m_mapLanes.erase(lane);
        m_deqWaitingLanes.erase(std::remove(m_deqWaitingLanes.begin(), m_deqWaitingLanes.end(), pUser),
                                m_deqWaitingLanes.end());
    }
    if (bQueued)
        WakeHost();
}

void CAsideQueue::Reap()
{
    std::vector<uint64_t> ended;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ended.swap(m_vecEnded);
    }
    for (uint64_t id : ended) {
        auto it = m_mapThreads.find(id);
        if (it == m_mapThreads.end())
            continue;
        it->second.join();
        m_mapThreads.erase(it);
    }
}

bool CAsideQueue::HandBackOne()
{
    if (m_mapThreads.empty() && GetCount() == 0)
        return false;  // most steps: nothing handed aside
    Reap();
    std::shared_ptr<tagRequest> request;
    bool bMore = false;
    bool bAbandoned = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_deqDone.empty())
            return false;
        request = std::move(m_deqDone.front());
        m_deqDone.pop_front();
        --m_nRequests;
        bMore = !m_deqDone.empty();
        bAbandoned = request->bAbandoned;
    }
    tagUserInfo* pUser = request->pUser.get();
    // A client that left (its connection reset, not yet seen by the
    // transport) is answered nothing, and nothing is done for it.
    if (bAbandoned || (pUser && pUser->HasLeft())) {
        if (pUser)
            pUser->m_bAwaiting = false;
        if (request->drop)
            request->drop(pUser);
        request.reset();
        kvt::GiveBackFreedMemoryWhenIdle();
        return bMore;
    }
    // The client's later requests wait while its hand-back runs too: a box
    // it shows runs a message loop, which must not answer them first.
    m_pHandingBack = pUser;
    m_bHandedAgain = false;
    request->back(pUser);
    m_pHandingBack = nullptr;
    // A hand-back that handed the client's work aside again keeps it waiting.
    if (pUser && !m_bHandedAgain) {
        pUser->m_bAwaiting = false;
        if (m_fnResume)
            m_fnResume(request->pUser);
    }
    return bMore;
}

void CAsideQueue::StopAll()
{
    m_bStop = true;
    std::vector<std::shared_ptr<tagRequest>> dropped;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (auto& [key, lane] : m_mapLanes) {
            if (lane.pRunning)
                lane.pRunning->bStop = true;
            for (auto& request : lane.queue)
                dropped.push_back(std::move(request));
        }
        // The workers find their lanes empty and end.
        m_mapLanes.clear();
        m_deqWaitingLanes.clear();
    }
    // The work looks at the stop often (a reader at least every shape, a
    // DXF every megabyte): the workers end soon.
    for (auto& t : m_mapThreads)
        t.second.join();
    m_mapThreads.clear();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (auto& request : m_deqDone)
            dropped.push_back(std::move(request));
        m_deqDone.clear();
        m_vecEnded.clear();
        m_nRequests = 0;
    }
    for (const auto& request : dropped)
        if (request->pUser)
            request->pUser->m_bAwaiting = false;
    m_bStop = false;
}

size_t CAsideQueue::GetCount() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_nRequests;
}
