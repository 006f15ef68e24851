/*
 * Keeps one process-wide flag, stored and loaded with relaxed ordering: it tells that a stop came
 * and publishes no other data.
 */
#include "StopSignal.h"

#include <atomic>

namespace kvt {
namespace {
std::atomic<bool> g_bStopSignalPending{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
}  // namespace

void SetStopSignalPending(bool pending)
{
    g_bStopSignalPending.store(pending, std::memory_order_relaxed);
}

bool IsStopSignalPending()
{
    return g_bStopSignalPending.load(std::memory_order_relaxed);
}

}  // namespace kvt
