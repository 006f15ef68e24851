// The device-change queue: card arrivals and removals (USB notices, network
// card notices) become tasks that one worker runs strictly one after another
// in the order they came. The queue owns every task's address record from
// the moment it is queued and frees it whether the task ran or not; its
// worker is joined when the queue ends, never left running.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "IPandHost.h"
#include "String.h"
#include "WinTypes.h"

struct tagDeviceChangeTask {
    int nType = 0;  // 3 USB, 4 network
    CString strName;
    int nAdded = 0;
    std::unique_ptr<tagIPandHost> pAddress;
    bool bNotice = false;  // the please-wait box shows until this task ends
};

class CDeviceChangeQueue {
public:
    // run: the re-initialisation of one task, on the worker thread.
    explicit CDeviceChangeQueue(std::function<void(tagDeviceChangeTask&)> run);
    ~CDeviceChangeQueue();
    CDeviceChangeQueue(const CDeviceChangeQueue&) = delete;
    CDeviceChangeQueue& operator=(const CDeviceChangeQueue&) = delete;

    // False after Stop (the task, record included, is freed at once).
    bool Push(tagDeviceChangeTask task);
    // Tasks queued or running.
    int Pending() const;
    // Waits until no task is queued or running; false at the time-out.
    bool WaitIdle(DWORD timeoutMs) const;
    // Drops the tasks not started, lets the running one end and joins the worker.
    void Stop();

private:
    void ThreadProc();

    std::function<void(tagDeviceChangeTask&)> m_run;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cv;
    std::deque<tagDeviceChangeTask> m_tasks;
    int m_nRunning = 0;
    bool m_bStop = false;
    std::thread m_thread;
};
