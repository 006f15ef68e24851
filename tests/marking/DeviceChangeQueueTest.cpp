/*
 * Runs a device change queue with handlers that record what they are given. Tasks pushed from
 * different threads must reach the handler singly and in push order, and Pending counts the
 * running task along with the waiting ones. After Stop the waiting tasks are gone and Push returns
 * false.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "DeviceChangeQueue.h"

namespace {

tagDeviceChangeTask Task(const wchar_t* name, int added, bool withAddress)
{
    tagDeviceChangeTask t;
    t.nType = withAddress ? 4 : 3;
    t.strName = name;
    t.nAdded = added;
    if (withAddress)
        t.pAddress = std::make_unique<tagIPandHost>();
    return t;
}

TEST(DeviceChangeQueue, TasksRunOneAtATimeInTheirOrder)
{
    std::mutex mutex;
    std::vector<CString> ran;
    std::atomic<int> inside{0}, most{0};
    std::mt19937 jitter(7);
    CDeviceChangeQueue queue([&](tagDeviceChangeTask& t) {
        // The highest number of handlers seen inside at once; two overlapping tasks would make it
        // 2.
        most = std::max(most.load(), ++inside);
        std::this_thread::sleep_for(std::chrono::milliseconds(jitter() % 5));
        {
            std::lock_guard<std::mutex> lock(mutex);
            ran.push_back(t.strName + (t.nAdded ? L"+" : L"-"));
        }
        --inside;
    });
    // Online, offline, online of one card, from two threads in turn.
    for (int round = 0; round < 5; ++round) {
        queue.Push(Task(L"a", 1, true));
        // The join completes this push before the next one, so the expected order is fixed: a+,
        // a-, a+ in each round.
        std::thread([&] { queue.Push(Task(L"a", 0, true)); }).join();
        queue.Push(Task(L"a", 1, false));
    }
    ASSERT_TRUE(queue.WaitIdle(5000));
    ASSERT_EQ(ran.size(), 15u);
    for (size_t i = 0; i < ran.size(); ++i)
        EXPECT_EQ(ran[i], CString(i % 3 == 1 ? L"a-" : L"a+")) << i;
    EXPECT_EQ(most.load(), 1);
    EXPECT_EQ(queue.Pending(), 0);
}

TEST(DeviceChangeQueue, StopEndsTheRunningTaskAndFreesTheRestWithTheirRecords)
{
    std::atomic<bool> release{false};
    std::atomic<int> runs{0};
    auto queue = std::make_unique<CDeviceChangeQueue>([&](tagDeviceChangeTask&) {
        ++runs;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    for (int i = 0; i < 4; ++i)
        queue->Push(Task(L"10.0.0.9", 0, true));  // each record is the queue's (ASan: none leaks)
    while (runs == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Stop gets its own thread because the handler returns only once release is set further down;
    // waiting for it here would hang the test.
    std::thread stopper([&] { queue->Stop(); });
    // The running task is held until Stop has dropped the three waiting ones.
    while (queue->Pending() != 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    release = true;
    stopper.join();
    EXPECT_EQ(runs.load(), 1);
    EXPECT_FALSE(queue->Push(Task(L"late", 1, true)));
    queue.reset();
}

}  // namespace
