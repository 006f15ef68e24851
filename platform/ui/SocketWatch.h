// Calls back on the UI thread, from its own event loop, when watched sockets
// are ready: the thread that handles the request is the one woken, with no
// thread in between (the role of Winsock's asynchronous select messages).
// Made, used and destroyed on the UI thread.
//
// A few sockets are watched by the event loop one by one. Many sit in one
// epoll set instead, which the loop watches as one: each wake-up then
// reports every ready socket straight to the callback, at the price of one
// more system call per wake-up.
#pragma once

#include <poll.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QSocketNotifier;

class CSocketWatch {
public:
    // fd and POLLIN or POLLOUT.
    using Callback = std::function<void(int fd, short revents)>;
    // Sockets watched one by one at most; beyond SET_ABOVE the epoll set
    // takes them, until they are down to DIRECT_UP_TO again.
    static constexpr int SET_ABOVE = 8;
    static constexpr int DIRECT_UP_TO = 4;

    explicit CSocketWatch(Callback callback);
    ~CSocketWatch();
    CSocketWatch(const CSocketWatch&) = delete;
    CSocketWatch& operator=(const CSocketWatch&) = delete;

    // True when the calling thread runs the application's event loop.
    static bool Available();

    // Watches exactly these sockets for their events (POLLIN, POLLOUT);
    // sockets not listed are no longer watched.
    void Set(const std::vector<pollfd>& set);
    // Watches one socket for events (0: not at all). Call before the socket closes.
    void Update(int fd, short events);
    // Stops every callback until the next Set (a socket stays readable until it is read).
    void Suspend();
    bool IsSuspended() const { return m_bSuspended; }
    // The sockets are in the epoll set (for tests).
    bool UsesEpollSet() const { return m_bEpoll; }

private:
    // Off at once, deleted by the event loop: a notifier may go from within its own callback.
    struct tagRetire {
        void operator()(QSocketNotifier* p) const;
    };
    using NotifierPtr = std::unique_ptr<QSocketNotifier, tagRetire>;
    struct tagEntry {
        short events = 0;
        uint32_t serial = 0;  // of its epoll registration: a stale event of a reused descriptor is told apart
        uint32_t setMark = 0;
        NotifierPtr read, write;  // watched one by one
    };
    void Apply(int fd, short events);
    // Watches fd as entry says, one by one or in the epoll set (bAdd: not there yet).
    void WatchDirect(int fd, tagEntry& entry);
    void WatchInSet(int fd, tagEntry& entry, bool bAdd);
    // Moves every watched socket to the epoll set or back.
    void SwitchTo(bool bEpoll);
    // The epoll set is readable: reports what is ready.
    void Dispatch();

    Callback m_callback;
    int m_nEpoll = -1;
    NotifierPtr m_pSetNotifier;       // on the epoll set
    std::vector<tagEntry> m_entries;  // by descriptor
    int m_nWatched = 0;               // entries with events
    uint32_t m_nSerial = 0;
    uint32_t m_nSetMark = 0;
    bool m_bEpoll = false;
    bool m_bSuspended = false;
    std::shared_ptr<char> m_pLife = std::make_shared<char>();  // a callback may destroy the watch
};
