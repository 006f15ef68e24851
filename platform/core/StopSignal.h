// A stop signal (SIGTERM, Ctrl+C) that the UI thread's loop has not taken
// yet. The signal's handler sets it; the loop clears it when it handles the
// stop. Work that holds the UI thread meanwhile (a long read, a wait before
// the loop runs) watches it and ends early, so that the stop is handled at
// once rather than after the work.
#pragma once

namespace kvt {

// Async-signal-safe: a lock-free atomic store.
void SetStopSignalPending(bool pending);
bool IsStopSignalPending();

}  // namespace kvt
