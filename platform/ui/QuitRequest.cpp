#include "QuitRequest.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "UiThread.h"

namespace kvt {
namespace {
// UI thread only, as the loops themselves.
bool g_bPosted = false;
std::vector<QEventLoop*> g_loops;
bool g_bMessageLoop = false;
}  // namespace

void EndModalLoops()
{
    for (QEventLoop* loop : g_loops)
        loop->exit(-1);
    while (QWidget* popup = QApplication::activePopupWidget())
        if (!popup->close())
            break;
    // Qt's own modal dialogs (a file or print dialog) run loops of their own.
    if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
        dlg->reject();
}

CMessageLoopRun::CMessageLoopRun()
{
    g_bMessageLoop = true;
}

CMessageLoopRun::~CMessageLoopRun()
{
    g_bMessageLoop = false;
}

bool IsMessageLoopRunning()
{
    return g_bMessageLoop;
}

bool AtMessageLoop()
{
    // The message loop is the thread's one event loop: a modal loop adds one.
    return g_bMessageLoop && IsUiThread() && QThread::currentThread()->loopLevel() == 1 && !IsPumping() &&
           !QApplication::activePopupWidget();
}

void PostQuit()
{
    g_bPosted = true;
    for (QEventLoop* loop : g_loops)
        loop->exit(-1);
    // exit(), not quit(): Qt 6 lets a window that refuses its close (a
    // modified drawing) turn quit() down; exit() ends every running loop.
    QCoreApplication::exit(0);
}

bool IsQuitPosted()
{
    return g_bPosted;
}

bool TakeQuit()
{
    const bool posted = g_bPosted;
    g_bPosted = false;
    return posted;
}

void DropQuit()
{
    if (!TakeQuit())
        return;
    // Only the start of Qt's application loop clears its exit: the loop is
    // run and left at once. Not under a running loop, whose end clears it.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !IsUiThread() || QThread::currentThread()->loopLevel() > 0)
        return;
    QTimer::singleShot(0, app, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

CModalLoopWatch::CModalLoopWatch(QEventLoop& loop) : m_loop(loop)
{
    g_loops.push_back(&loop);
}

CModalLoopWatch::~CModalLoopWatch()
{
    g_loops.erase(std::remove(g_loops.begin(), g_loops.end(), &m_loop), g_loops.end());
}

}  // namespace kvt
