#include "QuitRequest.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <vector>

namespace kvt {
namespace {
// UI thread only, as the loops themselves.
bool g_bPosted = false;
std::vector<QEventLoop*> g_loops;
}  // namespace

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

CModalLoopWatch::CModalLoopWatch(QEventLoop& loop) : m_loop(loop)
{
    g_loops.push_back(&loop);
}

CModalLoopWatch::~CModalLoopWatch()
{
    g_loops.erase(std::remove(g_loops.begin(), g_loops.end(), &m_loop), g_loops.end());
}

}  // namespace kvt
