// The vector files hosts name ("ODC", the shape edits' "FP"), read on
// worker threads while the server goes on serving every client. A read that
// ends wakes the UI thread, whose next poll step runs the request that waits
// for it with the shapes read.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "VectorReaders.h"

class CTcpMarkHost;

class CVectorReads {
public:
    // Reads running at once; the others wait their turn. Each may take a
    // few hundred megabytes (the readers' bounds), and the processors are
    // the marks' and the window's too.
    static constexpr size_t MAX_RUNNING = 2;

    // One file's read: its result once IsDone.
    struct tagRead {
        tagRead(const CString& path, const tagVectorReadOptions& options) : ahead(path, options) {}
        bool IsDone() const { return bDone.load(std::memory_order_acquire); }
        CVectorReadAhead ahead;  // the worker's until done, then the UI thread's
        std::atomic<bool> bDone{false};
    };

    CVectorReads() = default;
    ~CVectorReads();
    CVectorReads(const CVectorReads&) = delete;
    CVectorReads& operator=(const CVectorReads&) = delete;

    // Who is woken when a read ends (null: nobody).
    void SetHost(CTcpMarkHost* pHost);
    // Queues the read of path (UI thread).
    std::shared_ptr<tagRead> Start(const CString& path, const tagVectorReadOptions& options);
    // Joins the workers that have ended (UI thread).
    void Reap();
    // Ends every read early, queued ones unread, and joins the workers
    // (the program closes); the reads end done and failed.
    void StopAll();
    // Reads queued or running.
    size_t GetCount() const;

private:
    void ThreadProc(uint64_t nId);

    mutable std::mutex m_lock;
    std::deque<std::shared_ptr<tagRead>> m_queue;  // under m_lock
    size_t m_nRunning = 0;                         // under m_lock: reads being read
    size_t m_nWorkers = 0;                         // under m_lock: workers not yet ended
    std::vector<uint64_t> m_vecEnded;              // under m_lock: workers to join
    CTcpMarkHost* m_pHost = nullptr;               // under m_lock
    std::atomic<bool> m_bStop{false};
    std::map<uint64_t, std::thread> m_mapThreads;  // UI thread
    uint64_t m_nNextId = 1;
};
