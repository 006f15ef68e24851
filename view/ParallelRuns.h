// Work run on several processors at once: the view flattens and paints a
// big drawing's shapes in pieces, one piece on each.
#pragma once

#include <functional>

namespace kvt {

// The processors this process may run on (its affinity, not the machine's
// count), at least one.
unsigned UsableProcessors();
// Calls run(0) .. run(n - 1), run(0) on the calling thread and each other on
// a thread of its own; returns when every call has returned.
void RunEach(unsigned n, const std::function<void(unsigned)>& run);

}  // namespace kvt
