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
// The application that asked for the end goes without its message loop
// having taken the request: the request goes with it, and so does Qt's own
// exit, which would end every loop that starts (a prompt, a file dialog)
// until an application loop runs again.
void DropQuit();

// Ends, as cancelled, what a stop finds on top of the message loop: the
// modal loops that run (message boxes, dialogs), other modal dialogs and
// popup menus. The code that showed them goes on with its own end.
void EndModalLoops();

// The message loop marks its run for the life of this object.
class CMessageLoopRun {
public:
    CMessageLoopRun();
    ~CMessageLoopRun();
    CMessageLoopRun(const CMessageLoopRun&) = delete;
    CMessageLoopRun& operator=(const CMessageLoopRun&) = delete;
};
bool IsMessageLoopRunning();
// True on the UI thread while the message loop runs and nothing runs on top
// of it (no modal loop, menu or pumping wait): no handler is on the stack, so
// the main window may go.
bool AtMessageLoop();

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
