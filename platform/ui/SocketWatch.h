// Calls back on the UI thread, from its own event loop, when watched sockets
// are ready: the thread that handles the request is the one woken, with no
// thread in between (the role of Winsock's asynchronous select messages).
// Made, used and destroyed on the UI thread.
//
// The sockets sit in one epoll set; the event loop watches only that set and
// each wake-up reports every ready socket straight to the callback, so many
// clients cost one event of the loop, not one each.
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

private:
    // Off at once, deleted by the event loop: the watch may go from within a callback.
    struct tagRetire {
        void operator()(QSocketNotifier* p) const;
    };
    struct tagEntry {
        short events = 0;
        uint32_t serial = 0;  // of this registration: a stale event of a reused descriptor is told apart
        uint32_t setMark = 0;
    };
    // The epoll set is readable: reports what is ready.
    void Dispatch();
    void Apply(int fd, short events);

    Callback m_callback;
    int m_nEpoll = -1;
    std::unique_ptr<QSocketNotifier, tagRetire> m_pNotifier;
    std::vector<tagEntry> m_entries;  // by descriptor
    uint32_t m_nSerial = 0;
    uint32_t m_nSetMark = 0;
    bool m_bSuspended = false;
    std::shared_ptr<char> m_pLife = std::make_shared<char>();  // a callback may destroy the watch
};
