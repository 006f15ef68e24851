#include "Heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace kvt {

namespace {

// The block that holds freed room below the heap's top, kept for good.
void* s_fence = nullptr;

constexpr uintptr_t kHuge = 2 << 20;
// Below the heap's mapping threshold (32 MB once a document is made), so
// that it comes from the heap itself.
constexpr size_t kProbe = 24 << 20;
constexpr size_t kMaxRoom = size_t(512) << 20;
constexpr int kDefaultTopPad = 128 << 10;  // the C library's own
// Free room above this at the top of an arena goes back when a free reaches
// it: never, but in GiveBackFreedMemory.
constexpr int kKeptTop = 1 << 30;
// A block this large, freed, makes its arena gather its free blocks and give
// back its top above the threshold (the C library's consolidation size).
constexpr size_t kMarkBytes = 64 << 10;
// The C library makes a thread's arena of heaps this large, each aligned to
// its size: marks in one such block are in one arena, which one mark serves.
constexpr int kArenaHeapBits = 26;

std::mutex s_markLock;
// Under s_markLock: a block in each marked arena. Never destroyed: a mark
// kept at exit is still reached, not leaked.
std::vector<void*>& s_marks = *new std::vector<void*>;
uint64_t s_nGiveBacks = 0;  // under s_markLock
std::atomic<bool> s_bKept{false};

// Only where huge pages are given to marked memory alone; with "always" the
// system does it already, with "never" not at all.
bool HugePagesOnRequest()
{
    static const bool onRequest = [] {
        std::ifstream f("/sys/kernel/mm/transparent_hugepage/enabled");
        std::string line;
        return std::getline(f, line) && line.find("[madvise]") != std::string::npos;
    }();
    return onRequest;
}

}  // namespace

void KeepFreedMemoryUntilIdle()
{
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_TRIM_THRESHOLD, kKeptTop);
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        s_bKept = true;
    });
}

void MarkThreadArena()
{
    // Once a thread between two give-backs: it allocates from one arena.
    thread_local uint64_t marked = UINT64_MAX;
    std::lock_guard<std::mutex> lock(s_markLock);
    if (marked == s_nGiveBacks)
        return;
    void* mark = std::malloc(kMarkBytes);
    if (!mark)
        return;
    marked = s_nGiveBacks;
    // Workers one after the other take the same arena: it is marked once.
    const auto heapOf = [](const void* p) { return uintptr_t(p) >> kArenaHeapBits; };
    for (const void* other : s_marks)
        if (heapOf(other) == heapOf(mark)) {
            std::free(mark);
            return;
        }
    s_marks.push_back(mark);
}

void GiveBackFreedMemory()
{
    std::vector<void*> marks;
    {
        std::lock_guard<std::mutex> lock(s_markLock);
        marks.swap(s_marks);
        ++s_nGiveBacks;
    }
    // malloc_trim gives back the free blocks inside every arena and the main
    // heap's top; another arena's top only goes when a free reaches it with
    // the top above the threshold.
    mallopt(M_TRIM_THRESHOLD, 0);
    for (void* mark : marks)
        std::free(mark);
    malloc_trim(0);
    if (s_bKept)
        mallopt(M_TRIM_THRESHOLD, kKeptTop);
}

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

CHugePageRoom::CHugePageRoom(size_t bytes)
{
    if (bytes < 4 * kHuge || !HugePagesOnRequest())
        return;
    // A block larger than the heap's free top makes the heap grow by the
    // block and the room at once; both are marked and the block goes back to
    // the top. The heap writes only the block's header and the page after
    // it: the 2 MB around that page stays in small pages.
    mallopt(M_TOP_PAD, int(std::min(bytes, kMaxRoom)));
    void* probe = std::malloc(kProbe);
    mallopt(M_TOP_PAD, kDefaultTopPad);
    // Below the break: from the main heap (a thread's arena or a mapped
    // block lies elsewhere, and is left as it is).
    const uintptr_t brk = uintptr_t(sbrk(0));
    if (probe && uintptr_t(probe) < brk) {
        const uintptr_t begin = (uintptr_t(probe) + kHuge - 1) & ~(kHuge - 1), end = brk & ~(kHuge - 1);
        if (end > begin && madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE) == 0) {
            m_begin = begin;
            m_end = end;
        }
    }
    std::free(probe);
}

CHugePageRoom::~CHugePageRoom()
{
    if (m_end > m_begin)
        madvise(reinterpret_cast<void*>(m_begin), m_end - m_begin, MADV_NOHUGEPAGE);
}

}  // namespace kvt
