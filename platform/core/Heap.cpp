#include "Heap.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace kvt {

namespace {
// The block that holds freed room below the heap's top, kept for good.
void* s_fence = nullptr;
}  // namespace

size_t PrefaultHeap(size_t bytes)
{
    // Pieces below the default mmap threshold come from the heap itself.
    constexpr size_t kPiece = 64 * 1024;
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    std::vector<char*> pieces;
    pieces.reserve(bytes / kPiece + 1);
    for (size_t got = 0; got < bytes; got += kPiece)
        if (void* p = std::malloc(kPiece))
            pieces.push_back(static_cast<char*>(p));
    if (pieces.empty())
        return 0;
    std::sort(pieces.begin(), pieces.end());
    size_t mapped = 0;
    for (size_t i = 0; i < pieces.size();) {
        const uintptr_t a = uintptr_t(pieces[i]) & ~(page - 1);
        uintptr_t b = uintptr_t(pieces[i] + kPiece);
        for (++i; i < pieces.size() && uintptr_t(pieces[i]) <= b + page; ++i)
            b = uintptr_t(pieces[i] + kPiece);
        b = (b + page - 1) & ~(page - 1);
        if (madvise(reinterpret_cast<void*>(a), b - a, MADV_POPULATE_WRITE) != 0)
            break;
        mapped += b - a;
    }
    // The highest piece, shrunk, stays: the others, freed, join one free
    // block below it, which later allocations take, instead of the heap's
    // top, which a free gives back to the system at once.
    char* fence = pieces.back();
    pieces.pop_back();
    for (char* p : pieces)
        std::free(p);
    void* kept = std::realloc(fence, 1);
    std::free(s_fence);
    s_fence = kept ? kept : fence;
    return mapped;
}

}  // namespace kvt
