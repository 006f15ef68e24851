// The process heap.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvt {

// Grows the heap by about `bytes` that later allocations take, with the pages
// mapped in one call: a program that builds much at start spares a page
// fault per page (dear under a hypervisor). The room stays in the heap until
// a trim. Returns the bytes mapped; 0 where the kernel cannot map ahead
// (before Linux 5.14), which leaves the heap as it was.
size_t PrefaultHeap(size_t bytes);

// The heap keeps what is freed until GiveBackFreedMemory (blocks below
// 32 MB come from it and stay in it when freed): left to itself it gives
// memory back inside a close, and an open right after faults every page of
// its shapes in anew. Once per process.
void KeepFreedMemoryUntilIdle();
// Gives the pages the heap holds free back to the system: those of the main
// heap, and those of the arenas other threads allocate from, including the
// free top of each arena, which the C library's own trim leaves (a worker
// that read a big drawing would keep its size for good). An arena is
// reached when a thread of it called MarkThreadArena since the last call.
void GiveBackFreedMemory();
// A thread whose allocations are freed later on another (a worker reading a
// drawing for the UI thread) marks its arena for GiveBackFreedMemory: a
// block of 64 KB stays in it until then, one an arena.
void MarkThreadArena();

// Room on the heap for a large read, faulted in by 2 MB huge pages where the
// system leaves them to the program ("madvise" mode): a big import first
// touches its shapes' memory at one fault per 2 MB instead of one per 4 KB.
// It takes effect under the heap settings the program makes for documents
// (blocks under 32 MB from the heap, freed room kept): otherwise it marks
// nothing.
class CHugePageRoom {
public:
    // About bytes of the heap's free room, up to 512 MB, marked while this
    // lives (nothing is touched, so nothing is kept that is not used).
    explicit CHugePageRoom(size_t bytes);
    // The mark goes: the system does not gather the heap's pages into huge
    // pages later, so what a closed drawing frees still goes back.
    ~CHugePageRoom();
    CHugePageRoom(const CHugePageRoom&) = delete;
    CHugePageRoom& operator=(const CHugePageRoom&) = delete;

private:
    uintptr_t m_begin = 0, m_end = 0;
};

}  // namespace kvt
