/*
 * Runs queued tasks one at a time on a worker thread that starts with the object. Push adds a task
 * under the mutex and wakes the worker, which takes it out, runs it unlocked and then wakes those
 * waiting for idle. Stop sets a flag that is never cleared, so a stopped queue cannot be started
 * again.
 */
#include "DeviceChangeQueue.h"

#include <chrono>

CDeviceChangeQueue::CDeviceChangeQueue(std::function<void(tagDeviceChangeTask&)> run) : m_run(std::move(run))
{
    m_thread = std::thread([this] { ThreadProc(); });
}

CDeviceChangeQueue::~CDeviceChangeQueue()
{
    Stop();
}

bool CDeviceChangeQueue::Push(tagDeviceChangeTask task)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bStop)
            return false;
        m_tasks.push_back(std::move(task));
    }
    m_cv.notify_all();
    return true;
}

int CDeviceChangeQueue::Pending() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_tasks.size()) + m_nRunning;
}

bool CDeviceChangeQueue::WaitIdle(DWORD timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                         [this] { return m_tasks.empty() && m_nRunning == 0; });
}

void CDeviceChangeQueue::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = true;
        m_tasks.clear();
    }
    m_cv.notify_all();
    // Stop must not be called from inside a task, as the worker would then join itself.
    if (m_thread.joinable())
        m_thread.join();
}

void CDeviceChangeQueue::ThreadProc()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_cv.wait(lock, [this] { return m_bStop || !m_tasks.empty(); });
        if (m_bStop)
            return;
        tagDeviceChangeTask task = std::move(m_tasks.front());
        m_tasks.pop_front();
        // Counted before the lock is released, so a task just taken out never looks finished to
        // WaitIdle or Pending.
        ++m_nRunning;
        // Unlocked so that Push is not held up while the task runs.
        lock.unlock();
        if (m_run)
            m_run(task);
        task.pAddress.reset();
        lock.lock();
        --m_nRunning;
        m_cv.notify_all();
    }
}
