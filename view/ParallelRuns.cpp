/*
 * Splits numbered work over threads: RunEach gives each index past 0 a thread of its own, waits
 * for them all, and does on the calling thread what finds no thread.
 */
#include "ParallelRuns.h"

#include <sched.h>

#include <system_error>
#include <thread>
#include <vector>

namespace kvt {

unsigned UsableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return unsigned(CPU_COUNT(&set));
    const unsigned n = std::thread::hardware_concurrency();
    return n ? n : 1;
}

void RunEach(unsigned n, const std::function<void(unsigned)>& run)
{
    std::vector<std::thread> others;
    others.reserve(n > 1 ? n - 1 : 0);
    unsigned started = 1;
    for (; started < n; ++started) {
        try {
            others.emplace_back(run, started);
        } catch (const std::system_error&) {
            break;  // no thread to be had: the rest run here
        }
    }
    // With n = 4 and no thread for index 2, started stays 2 and this thread runs 0, 2 and 3.
    for (unsigned k = 0; k < n; k = k ? k + 1 : started)
        run(k);
    for (std::thread& t : others)
        t.join();
}

}  // namespace kvt
