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
    return (static_cast<uint64_t>(serial) << 32) | static_cast<uint32_t>(fd);
}
}  // namespace

void CSocketWatch::tagRetire::operator()(QSocketNotifier* p) const
{
    p->setEnabled(false);
    p->deleteLater();
}

CSocketWatch::CSocketWatch(Callback callback) : m_callback(std::move(callback))
{
    m_nEpoll = ::epoll_create1(EPOLL_CLOEXEC);
    if (m_nEpoll < 0)
        return;  // nothing is reported; the caller's timer still runs its steps
    m_pNotifier.reset(new QSocketNotifier(m_nEpoll, QSocketNotifier::Read));
    QObject::connect(m_pNotifier.get(), &QSocketNotifier::activated, [this] { Dispatch(); });
}

CSocketWatch::~CSocketWatch()
{
    m_pNotifier.reset();  // disabled before its descriptor closes
    if (m_nEpoll >= 0)
        ::close(m_nEpoll);
}

bool CSocketWatch::Available()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && app->thread() == QThread::currentThread();
}

void CSocketWatch::Dispatch()
{
    epoll_event ready[kMaxEvents];
    const int n = ::epoll_wait(m_nEpoll, ready, kMaxEvents, 0);
    const std::weak_ptr<char> life = m_pLife;
    for (int i = 0; i < n; ++i) {
        const int fd = static_cast<int>(static_cast<uint32_t>(ready[i].data.u64));
        const uint32_t serial = static_cast<uint32_t>(ready[i].data.u64 >> 32);
        const uint32_t what = ready[i].events;
        // As the event loop's own notifiers: a read on input, hang-up or error, a write on room or error.
        for (const short flag : {short(POLLIN), short(POLLOUT)}) {
            if (m_bSuspended)
                return;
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
        if (!events)
            return;
        m_entries.resize(static_cast<size_t>(fd) + 1);
    }
    tagEntry& entry = m_entries[fd];
    if (entry.events == events)
        return;
    if (m_nEpoll >= 0) {
        if (!events) {
            ::epoll_ctl(m_nEpoll, EPOLL_CTL_DEL, fd, nullptr);
        } else {
            const bool bNew = entry.events == 0;
            if (bNew)
                entry.serial = ++m_nSerial;
            epoll_event ev{};
            ev.events = ((events & POLLIN) ? EPOLLIN : 0u) | ((events & POLLOUT) ? EPOLLOUT : 0u);
            ev.data.u64 = Key(fd, entry.serial);
            ::epoll_ctl(m_nEpoll, bNew ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, fd, &ev);
        }
    }
    entry.events = events;
}

void CSocketWatch::Set(const std::vector<pollfd>& set)
{
    m_bSuspended = false;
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
    if (m_pNotifier)
        m_pNotifier->setEnabled(true);
}

void CSocketWatch::Update(int fd, short events)
{
    Apply(fd, static_cast<short>(events & (POLLIN | POLLOUT)));
}

void CSocketWatch::Suspend()
{
    m_bSuspended = true;
    if (m_pNotifier)
        m_pNotifier->setEnabled(false);
}
