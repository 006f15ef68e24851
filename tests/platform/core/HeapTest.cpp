#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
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

}  // namespace
