// The UI thread and how other threads reach it. One thread (the Qt
// application's) owns every window; work from other threads is queued to it
// in order, and a UI-thread wait keeps that queue flowing.
#pragma once

#include <functional>

#include "WinTypes.h"

namespace kvt {

// True on the thread that owns the windows (the Qt application's thread).
bool IsUiThread();

// Queues fn to the UI thread behind everything queued before it (window
// messages included). False when there is no application to run it.
bool PostToUiThread(std::function<void()> fn);

// Runs fn on the UI thread and returns when it has run: at once on the UI
// thread, else queued and waited for. False when it could not run (no
// application, or the application ended before it came up).
bool RunOnUiThread(const std::function<void()>& fn);

// Waits until ready() holds or timeoutMs (INFINITE allowed) has passed. On
// the UI thread the queued work and window events keep being handled while
// waiting, so a worker that sends to a window meanwhile cannot deadlock.
// WAIT_OBJECT_0 when ready, WAIT_TIMEOUT otherwise.
DWORD WaitWhilePumping(const std::function<bool()>& ready, DWORD timeoutMs);

// Handles what is queued for the UI thread now (no-op off the UI thread).
void PumpMessages();

// Events handled by a wait or a pump on top of the message loop: while one
// runs, the code that waits is on the stack (a stop waits for it).
class CPumpScope {
public:
    CPumpScope();
    ~CPumpScope();
    CPumpScope(const CPumpScope&) = delete;
    CPumpScope& operator=(const CPumpScope&) = delete;
};
bool IsPumping();

}  // namespace kvt
