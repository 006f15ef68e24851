// The end of the program asked for, as a posted quit message is on Windows:
// it ends the message loop when that runs, and ends at once every modal loop
// running meanwhile. Qt's own quit does nothing before the message loop has
// started, so a main window closed under a modal dialog of the start-up (a
// stop signal) would otherwise leave the program waiting with no window.
#pragma once

class QEventLoop;

namespace kvt {

// On the UI thread: ends the modal loops that run and the message loop.
void PostQuit();
// True once the end was asked; a modal loop then does not start.
bool IsQuitPosted();
// The message loop takes the request: true when it was asked before it ran.
bool TakeQuit();

// A modal loop that a posted quit ends, for the life of this object.
class CModalLoopWatch {
public:
    explicit CModalLoopWatch(QEventLoop& loop);
    ~CModalLoopWatch();
    CModalLoopWatch(const CModalLoopWatch&) = delete;
    CModalLoopWatch& operator=(const CModalLoopWatch&) = delete;

private:
    QEventLoop& m_loop;
};

}  // namespace kvt
