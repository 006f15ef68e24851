/*
 * Reads queued vector files on background threads and hands each result back through a shared
 * tagRead. Start queues a read and adds a thread while fewer than MAX_RUNNING work; ThreadProc
 * takes reads until the queue is empty, flags them done and posts a poll message to the host; Reap
 * later joins the threads that ran dry. The queue, counters and ended list are shared under
 * m_lock, while m_mapThreads has no lock and relies on its callers staying on one thread.
 */
#include "VectorReads.h"

#include "TcpMarkHost.h"

CVectorReads::~CVectorReads()
{
    StopAll();
}

void CVectorReads::SetHost(CTcpMarkHost* pHost)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_pHost = pHost;
}

std::shared_ptr<CVectorReads::tagRead> CVectorReads::Start(const CString& path, const tagVectorReadOptions& options)
{
    auto read = std::make_shared<tagRead>(path, options);
    bool bWorker = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_queue.push_back(read);
        // A worker takes reads until none waits: a new one only below the bound.
        bWorker = m_nWorkers < MAX_RUNNING;
        if (bWorker)
            ++m_nWorkers;
    }
    if (bWorker) {
        const uint64_t id = m_nNextId++;
        m_mapThreads[id] = std::thread(&CVectorReads::ThreadProc, this, id);
    }
    return read;
}

void CVectorReads::ThreadProc(uint64_t nId)
{
    for (;;) {
        std::shared_ptr<tagRead> read;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // The empty check and the count drop share one lock with Start's push, so a new read
            // is either found here or Start sees the lower count and adds a thread.
            if (m_queue.empty()) {
                --m_nWorkers;
                m_vecEnded.push_back(nId);
                return;
            }
            read = std::move(m_queue.front());
            m_queue.pop_front();
            ++m_nRunning;
        }
        read->ahead.Read(&m_bStop);
        // Set before the post below, so the poll step it wakes finds IsDone true and the result
        // visible.
        read->bDone.store(true, std::memory_order_release);
        std::lock_guard<std::mutex> lock(m_lock);
        --m_nRunning;
        // The request that waits runs in the next poll step.
        if (m_pHost)
            m_pHost->PostToFrame(WM_TIMER, ID_TIMER_TCP_POLL, 0);
    }
}

void CVectorReads::Reap()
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

void CVectorReads::StopAll()
{
    m_bStop = true;
    std::deque<std::shared_ptr<tagRead>> unread;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        unread.swap(m_queue);
    }
    for (const auto& read : unread)
        read->ahead.Read(&m_bStop);  // reads nothing: failed
    // The readers look at the stop at least every shape (a DXF every
    // megabyte): the workers end soon.
    for (auto& t : m_mapThreads)
        t.second.join();
    m_mapThreads.clear();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_vecEnded.clear();
    }
    for (const auto& read : unread)
        read->bDone.store(true, std::memory_order_release);
    // Cleared after the joins, so that reads started later are not cut short.
    m_bStop = false;
}

size_t CVectorReads::GetCount() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_queue.size() + m_nRunning;
}
