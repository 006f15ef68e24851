// The process heap.
#pragma once

#include <cstddef>

namespace kvt {

// Grows the heap by about `bytes` that later allocations take, with the pages
// mapped in one call: a program that builds much at start spares a page
// fault per page (dear under a hypervisor). The room stays in the heap until
// a trim. Returns the bytes mapped; 0 where the kernel cannot map ahead
// (before Linux 5.14), which leaves the heap as it was.
size_t PrefaultHeap(size_t bytes);

}  // namespace kvt
