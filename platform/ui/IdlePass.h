// Idle processing as the Windows message loop runs it: once the events that
// may change what the commands show (input, posted calls, timers, socket
// notices) are handled, and again while the handler asks for more; never
// while nothing happens, so an idle program sleeps. A pass goes over every
// command of the frame: after a pass, the events of the program's own (posted
// calls, timers, socket notices) wait SPACING_MS for the next, so a stream of
// remote requests pays one pass per spacing instead of one per wake-up, and
// its last change still shows within the spacing. The user's input gets its
// pass at once.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

#include "WinTypes.h"

class QEvent;

class CIdlePass : public QObject {
public:
    // The least time from a pass to the next one that an event of the
    // program's own asks for.
    static constexpr int SPACING_MS = 25;

    // onIdle(count) runs on the UI thread; count starts at 0 after each
    // waking event and grows while onIdle returns TRUE.
    explicit CIdlePass(std::function<BOOL(LONG)> onIdle);
    ~CIdlePass() override;

    // A pass is due (scheduled, not yet run).
    bool Pending() const { return m_timer.isActive(); }
    // Whether an event of this kind calls for a pass.
    static bool Wakes(const QObject* receiver, const QEvent* event);
    // Whether it is the user's own input (its pass is not spaced).
    static bool IsInput(const QEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Run();
    // Schedules the pass in nMs unless it is due sooner already.
    void Schedule(int nMs);

    std::function<BOOL(LONG)> m_onIdle;
    // Zero interval: the pass runs when the events queued before it are
    // handled; else at the end of the spacing.
    QTimer m_timer;
    QElapsedTimer m_lastRun;  // since the last pass ended
    LONG m_nCount = 0;
};
