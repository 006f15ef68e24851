#include "SocketWatch.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

void CSocketWatch::tagRetire::operator()(QSocketNotifier* p) const
{
    p->setEnabled(false);
    p->deleteLater();
}

CSocketWatch::CSocketWatch(Callback callback) : m_callback(std::move(callback)) {}

CSocketWatch::~CSocketWatch() = default;

bool CSocketWatch::Available()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && app->thread() == QThread::currentThread();
}

void CSocketWatch::Apply(int fd, tagEntry& entry, short events)
{
    entry.events = events;
    auto watch = [&](NotifierPtr& notifier, QSocketNotifier::Type type, short flag) {
        if (!(events & flag)) {
            if (notifier)
                notifier->setEnabled(false);
            return;
        }
        if (!notifier) {
            notifier = NotifierPtr(new QSocketNotifier(fd, type));
            QObject::connect(notifier.get(), &QSocketNotifier::activated, [this, fd, flag] { m_callback(fd, flag); });
        }
        notifier->setEnabled(true);
    };
    watch(entry.read, QSocketNotifier::Read, POLLIN);
    watch(entry.write, QSocketNotifier::Write, POLLOUT);
}

void CSocketWatch::Set(const std::vector<pollfd>& set)
{
    m_bSuspended = false;
    std::unordered_map<int, tagEntry> next;
    next.reserve(set.size());
    for (const pollfd& p : set) {
        if (p.fd < 0)
            continue;
        auto it = m_entries.find(p.fd);
        tagEntry& entry = next[p.fd];
        if (it != m_entries.end())
            entry = std::move(it->second);
        Apply(p.fd, entry, p.events & (POLLIN | POLLOUT));
    }
    // What is left of the old set is no longer watched (its sockets may close).
    m_entries.swap(next);
}

void CSocketWatch::Update(int fd, short events)
{
    if (fd < 0)
        return;
    events &= POLLIN | POLLOUT;
    if (!events) {
        m_entries.erase(fd);
        return;
    }
    Apply(fd, m_entries[fd], events);
}

void CSocketWatch::Suspend()
{
    m_bSuspended = true;
    for (auto& [fd, entry] : m_entries) {
        (void)fd;
        if (entry.read)
            entry.read->setEnabled(false);
        if (entry.write)
            entry.write->setEnabled(false);
    }
}
