#include "IdlePass.h"

#include <algorithm>

#include <QCoreApplication>
#include <QEvent>

CIdlePass::CIdlePass(std::function<BOOL(LONG)> onIdle) : m_onIdle(std::move(onIdle))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);  // a coarse one may come early and break the spacing
    m_timer.setInterval(0);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Run(); });
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
    // The first pass comes once the loop has handled what start-up queued.
    m_timer.start();
}

CIdlePass::~CIdlePass()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool CIdlePass::IsInput(const QEvent* event)
{
    switch (event->type()) {
        // What the user does. Moves and hovering are left out: they change
        // no command's state and come by the hundred.
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::Drop:
        case QEvent::Close:
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
            return true;
        default:
            return false;
    }
}

bool CIdlePass::Wakes(const QObject* receiver, const QEvent* event)
{
    switch (event->type()) {
        // Work handed to the UI thread: queued signals and socket notices.
        case QEvent::MetaCall:
        case QEvent::SockAct:
            return true;
        // The timers of windows and of the program (a QTimer each); Qt's own
        // timers (a caret's blink, animations) are not messages of the program.
        case QEvent::Timer:
            return qobject_cast<const QTimer*>(receiver) != nullptr;
        default:
            // Posted messages and calls of other threads are events of the
            // program's own registered types.
            return IsInput(event) || (event->type() >= QEvent::User && event->type() <= QEvent::MaxUser);
    }
}

void CIdlePass::Schedule(int nMs)
{
    if (!m_timer.isActive() || m_timer.interval() > nMs)
        m_timer.start(nMs);
}

bool CIdlePass::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_timer && Wakes(watched, event)) {
        m_nCount = 0;
        if (m_timer.isActive() && m_timer.interval() == 0)
            return false;  // due at once already
        int nWait = 0;
        if (!IsInput(event) && m_lastRun.isValid())
            nWait = static_cast<int>(std::max<qint64>(0, SPACING_MS - m_lastRun.elapsed()));
        Schedule(nWait);
    }
    return false;
}

void CIdlePass::Run()
{
    const bool bMore = m_onIdle && m_onIdle(m_nCount++);
    m_lastRun.start();  // the spacing counts from the pass's end: it never takes more than its share
    if (bMore)
        m_timer.start(0);
}
