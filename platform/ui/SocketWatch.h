// Calls back on the UI thread, from its own event loop, when watched sockets
// are ready: the thread that handles the request is the one woken, with no
// thread in between (the role of Winsock's asynchronous select messages).
// Made, used and destroyed on the UI thread.
#pragma once

#include <poll.h>

#include <functional>
#include <memory>
#include <unordered_map>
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
    // Off at once, deleted by the event loop: a notifier may go from within its own callback.
    struct tagRetire {
        void operator()(QSocketNotifier* p) const;
    };
    using NotifierPtr = std::unique_ptr<QSocketNotifier, tagRetire>;
    struct tagEntry {
        short events = 0;
        NotifierPtr read, write;
    };
    void Apply(int fd, tagEntry& entry, short events);

    Callback m_callback;
    std::unordered_map<int, tagEntry> m_entries;
    bool m_bSuspended = false;
};
