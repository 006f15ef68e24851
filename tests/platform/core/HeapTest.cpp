#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Heap.h"

namespace {

long ThreadFaults()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_minflt + u.ru_majflt;
}

// The room mapped ahead is what later allocations take: filling most of it
// faults almost no page in (a page a block would be about 700 faults).
TEST(HeapTest, PrefaultedRoomIsTakenWithoutFaults)
{
    constexpr size_t kRoom = 4 << 20, kBlock = 4000, kBlocks = (3 << 20) / kBlock;
    std::vector<void*> blocks;
    blocks.reserve(kBlocks);
    const size_t mapped = kvt::PrefaultHeap(kRoom);
    if (mapped == 0)
        GTEST_SKIP() << "the kernel cannot map pages ahead";
    EXPECT_GE(mapped, kRoom);
    const long before = ThreadFaults();
    for (size_t i = 0; i < kBlocks; ++i) {
        blocks.push_back(std::malloc(kBlock));
        ASSERT_NE(blocks.back(), nullptr);
        std::memset(blocks.back(), int(i), kBlock);
    }
    const long faults = ThreadFaults() - before;
    for (void* b : blocks)
        std::free(b);
    EXPECT_LT(faults, 40);
}

// The VmFlags words of the heap's mappings ("hg": huge pages asked for,
// "nh": refused).
std::string HeapFlags()
{
    std::ifstream maps("/proc/self/smaps");
    std::string line, flags;
    bool heap = false;
    while (std::getline(maps, line)) {
        if (line.find("VmFlags:") == 0) {
            if (heap)
                flags += line.substr(8);
        } else if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < 17) {
            heap = line.find("[heap]") != std::string::npos;
        }
    }
    return flags + ' ';
}

// A large read's room asks for huge pages where the system gives them on
// request, and stops asking when the read is done (so that what a closed
// drawing frees can still go back page by page).
TEST(HeapTest, HugePageRoomIsMarkedWhileItLives)
{
    std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string line;
    if (!std::getline(mode, line) || line.find("[madvise]") == std::string::npos)
        GTEST_SKIP() << "huge pages are not given on request here";
    // As a document sets them: large blocks from the heap, and freed room
    // stays in it.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    std::string during;
    {
        kvt::CHugePageRoom room(64 << 20);
        during = HeapFlags();
        // The room is what the next blocks take.
        void* block = std::malloc(16 << 20);
        ASSERT_NE(block, nullptr);
        std::memset(block, 1, 16 << 20);
        std::free(block);
    }
    const std::string after = HeapFlags();
    EXPECT_NE(during.find(" hg "), std::string::npos) << during;
    EXPECT_EQ(after.find(" hg "), std::string::npos) << after;
    EXPECT_NE(after.find(" nh "), std::string::npos) << after;
    // Too small a room is not worth a mark.
    kvt::CHugePageRoom small(1 << 20);
    EXPECT_EQ(HeapFlags().find(" hg "), std::string::npos);
}

long RssKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

// What a worker allocated in its own arena and another thread freed goes
// back to the system once the worker marked its arena: the C library's own
// trim leaves the free top of a thread's arena in place, and a worker that
// read a big drawing would keep its size for good.
TEST(HeapTest, FreedMemoryOfAWorkersArenaGoesBack)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator keeps a heap of its own";
#endif
    kvt::KeepFreedMemoryUntilIdle();
    constexpr size_t kBlock = 200, kBytes = 48 << 20;
    std::vector<void*> blocks(kBytes / kBlock);
    std::thread worker([&] {
        for (void*& b : blocks) {
            b = std::malloc(kBlock);
            std::memset(b, 1, kBlock);
        }
        kvt::MarkThreadArena();
    });
    worker.join();
    const long held = RssKb();
    for (void* b : blocks)
        std::free(b);
    kvt::GiveBackFreedMemory();
    const long kept = RssKb();
    EXPECT_GT(held - kept, long(kBytes / 1024) * 3 / 4) << "held " << held << " kB, then " << kept << " kB";
}

}  // namespace
