/*
 * Watches sockets in one of two ways: with a notifier per socket and direction, or with one
 * notifier on an epoll set that Dispatch reads. Set and Update both go through Apply, which
 * compares the wanted events with the socket's entry and acts only on a difference. Entries are
 * indexed by descriptor and keep their events through a change of mode or a suspension, so either
 * can be undone from them. Only Set changes the mode or ends a suspension.
 */
#include "SocketWatch.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

namespace {
// Ready sockets taken per wake-up; more wait for the next turn of the loop.
const int kMaxEvents = 64;

uint64_t Key(int fd, uint32_t serial)
{
    // Descriptor 5 with serial 3 becomes 0x0000000300000005, which Dispatch splits again.
    return (static_cast<uint64_t>(serial) << 32) | static_cast<uint32_t>(fd);
}
}  // namespace

void CSocketWatch::tagRetire::operator()(QSocketNotifier* p) const
{
    p->setEnabled(false);
    p->deleteLater();
}

CSocketWatch::CSocketWatch(Callback callback) : m_callback(std::move(callback)) {}

CSocketWatch::~CSocketWatch()
{
    m_pSetNotifier.reset();  // off before its descriptor closes
    if (m_nEpoll >= 0)
        ::close(m_nEpoll);
}

bool CSocketWatch::Available()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && app->thread() == QThread::currentThread();
}

void CSocketWatch::WatchDirect(int fd, tagEntry& entry)
{
    auto watch = [&](NotifierPtr& notifier, QSocketNotifier::Type type, short flag) {
        // A direction no longer wanted keeps its notifier, switched off, for later use; Apply
        // drops both once no events are left.
        if (!(entry.events & flag)) {
            if (notifier)
                notifier->setEnabled(false);
            return;
        }
        if (!notifier) {
            notifier = NotifierPtr(new QSocketNotifier(fd, type));
            QObject::connect(notifier.get(), &QSocketNotifier::activated, [this, fd, flag] { m_callback(fd, flag); });
        }
        // This matters for a notifier just made as well: Qt creates it enabled, which a suspended
        // watch must not have.
        notifier->setEnabled(!m_bSuspended);
    };
    watch(entry.read, QSocketNotifier::Read, POLLIN);
    watch(entry.write, QSocketNotifier::Write, POLLOUT);
}

void CSocketWatch::WatchInSet(int fd, tagEntry& entry, bool bAdd)
{
    // Events of this socket that Dispatch has already fetched are turned away there, since the
    // entry now wants none.
    if (!entry.events) {
        ::epoll_ctl(m_nEpoll, EPOLL_CTL_DEL, fd, nullptr);
        return;
    }
    // A new serial goes with each addition, not with a modification: when descriptor 7 is dropped
    // and added again, events fetched under its old serial no longer match.
    if (bAdd)
        entry.serial = ++m_nSerial;
    epoll_event ev{};
    ev.events = ((entry.events & POLLIN) ? EPOLLIN : 0u) | ((entry.events & POLLOUT) ? EPOLLOUT : 0u);
    ev.data.u64 = Key(fd, entry.serial);
    ::epoll_ctl(m_nEpoll, bAdd ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, fd, &ev);
}

void CSocketWatch::SwitchTo(bool bEpoll)
{
    if (bEpoll && m_nEpoll < 0) {
        m_nEpoll = ::epoll_create1(EPOLL_CLOEXEC);
        if (m_nEpoll < 0)
            return;  // the sockets stay watched one by one
        // An epoll descriptor is itself readable while a socket in it is ready, so a plain read
        // notifier can watch it.
        m_pSetNotifier.reset(new QSocketNotifier(m_nEpoll, QSocketNotifier::Read));
        QObject::connect(m_pSetNotifier.get(), &QSocketNotifier::activated, [this] { Dispatch(); });
    }
    m_bEpoll = bEpoll;
    for (size_t fd = 0; fd < m_entries.size(); ++fd) {
        tagEntry& entry = m_entries[fd];
        if (!entry.events)
            continue;
        if (bEpoll) {
            // The single notifiers go before the set takes the socket, or its readiness would be
            // reported twice.
            entry.read.reset();
            entry.write.reset();
            WatchInSet(static_cast<int>(fd), entry, true);
        } else {
            ::epoll_ctl(m_nEpoll, EPOLL_CTL_DEL, static_cast<int>(fd), nullptr);
            WatchDirect(static_cast<int>(fd), entry);
        }
    }
    // Switching back only disables this notifier; the set stays open and is used again by the next
    // switch.
    if (m_pSetNotifier)
        m_pSetNotifier->setEnabled(m_bEpoll && !m_bSuspended);
}

void CSocketWatch::Dispatch()
{
    epoll_event ready[kMaxEvents];
    // A timeout of 0 keeps the UI thread from blocking. Sockets beyond the array stay ready in the
    // set, so the loop wakes again for them; on failure n is -1 and nothing is reported.
    const int n = ::epoll_wait(m_nEpoll, ready, kMaxEvents, 0);
    // A callback may destroy this object. The local weak pointer can still be asked afterwards,
    // when no member may be touched, and it expires together with m_pLife.
    const std::weak_ptr<char> life = m_pLife;
    for (int i = 0; i < n; ++i) {
        const int fd = static_cast<int>(static_cast<uint32_t>(ready[i].data.u64));
        const uint32_t serial = static_cast<uint32_t>(ready[i].data.u64 >> 32);
        const uint32_t what = ready[i].events;
        // As the event loop's own notifiers: a read on input, hang-up or error, a write on room or error.
        for (const short flag : {short(POLLIN), short(POLLOUT)}) {
            if (m_bSuspended || !m_bEpoll)
                return;  // what is left is reported again when watched again
            // The callbacks before may have changed or dropped this socket.
            if (static_cast<size_t>(fd) >= m_entries.size() || m_entries[fd].serial != serial ||
                !(m_entries[fd].events & flag))
                continue;
            const uint32_t wanted = flag == POLLIN ? EPOLLIN | EPOLLHUP | EPOLLERR : EPOLLOUT | EPOLLERR;
            if (!(what & wanted))
                continue;
            m_callback(fd, flag);
            if (life.expired())
                return;
        }
    }
}

void CSocketWatch::Apply(int fd, short events)
{
    if (fd < 0)
        return;
    if (static_cast<size_t>(fd) >= m_entries.size()) {
        // Dropping a socket beyond the table has nothing to undo, so the table grows only for
        // events.
        if (!events)
            return;
        m_entries.resize(static_cast<size_t>(fd) + 1);
    }
    tagEntry& entry = m_entries[fd];
    // With equal events nothing is registered, so a descriptor that is closed and reused is
    // registered anew only if it was dropped in between.
    if (entry.events == events)
        return;
    const bool bAdd = entry.events == 0;
    // Adds one if events are wanted now and takes one off if some were before: none to POLLIN is
    // +1, POLLIN to POLLOUT is 0, POLLIN to none is -1.
    m_nWatched += (events ? 1 : 0) - (bAdd ? 0 : 1);
    entry.events = events;
    if (m_bEpoll) {
        WatchInSet(fd, entry, bAdd);
    } else if (events) {
        WatchDirect(fd, entry);
    } else {
        entry.read.reset();
        entry.write.reset();
    }
}

void CSocketWatch::Set(const std::vector<pollfd>& set)
{
    // Listed sockets are stamped with this call's mark, so an entry with an older one was left
    // out, and no search of the list is needed.
    const uint32_t mark = ++m_nSetMark;
    for (const pollfd& p : set) {
        if (p.fd < 0)
            continue;
        Apply(p.fd, static_cast<short>(p.events & (POLLIN | POLLOUT)));
        if (static_cast<size_t>(p.fd) < m_entries.size())
            m_entries[p.fd].setMark = mark;
    }
    // What the set leaves out is no longer watched (its sockets may close).
    for (size_t fd = 0; fd < m_entries.size(); ++fd)
        if (m_entries[fd].events && m_entries[fd].setMark != mark)
            Apply(static_cast<int>(fd), 0);
    if (m_bSuspended) {
        // Cleared before the loop below, as WatchDirect enables notifiers only when the watch is
        // not suspended.
        m_bSuspended = false;
        if (m_pSetNotifier)
            m_pSetNotifier->setEnabled(m_bEpoll);
        for (size_t fd = 0; fd < m_entries.size(); ++fd)
            if (!m_bEpoll && m_entries[fd].events)
                WatchDirect(static_cast<int>(fd), m_entries[fd]);
    }
    // The gap between the limits keeps the mode steady: the ninth socket moves them all to the
    // epoll set, and they return only at four, so a count moving between 5 and 8 switches nothing.
    if (!m_bEpoll && m_nWatched > SET_ABOVE)
        SwitchTo(true);
    else if (m_bEpoll && m_nWatched <= DIRECT_UP_TO)
        SwitchTo(false);
}

void CSocketWatch::Update(int fd, short events)
{
    Apply(fd, static_cast<short>(events & (POLLIN | POLLOUT)));
}

void CSocketWatch::Suspend()
{
    m_bSuspended = true;
    if (m_pSetNotifier)
        m_pSetNotifier->setEnabled(false);
    for (tagEntry& entry : m_entries) {
        if (entry.read)
            entry.read->setEnabled(false);
        if (entry.write)
            entry.write->setEnabled(false);
    }
}
