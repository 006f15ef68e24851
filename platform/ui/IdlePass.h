// Idle processing as the Windows message loop runs it: once the events that
// may change what the commands show (input, posted calls, timers, socket
// notices) are handled, and again while the handler asks for more; never
// while nothing happens, so an idle program sleeps.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

#include "WinTypes.h"

class QEvent;

class CIdlePass : public QObject {
public:
    // onIdle(count) runs on the UI thread; count starts at 0 after each
    // waking event and grows while onIdle returns TRUE.
    explicit CIdlePass(std::function<BOOL(LONG)> onIdle);
    ~CIdlePass() override;

    // A pass is due (scheduled, not yet run).
    bool Pending() const { return m_timer.isActive(); }
    // Whether an event of this kind calls for a pass.
    static bool Wakes(const QObject* receiver, const QEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Run();

    std::function<BOOL(LONG)> m_onIdle;
    QTimer m_timer;  // zero interval: the pass runs when the events queued before it are handled
    LONG m_nCount = 0;
};
