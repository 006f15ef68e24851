/*
 * Exercises the Win32-style kernel calls behind Kernel.h: events, mutexes, semaphores, threads,
 * critical sections, interlocked operations and the last-error value. A wait with timeout 0 serves
 * as a probe of an object's state. On auto-reset events, mutexes and semaphores a successful probe
 * also takes the signal, so the order of the lines within a test matters. A second std::thread is
 * used wherever ownership or blocking has to be seen from outside. The two lock-folder tests work
 * as a pair: one starts this same binary again, filtered to the other, and reads the verdict from
 * its exit code.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "CodePage.h"
#include "Kernel.h"

namespace {

// A handle closed at the end of the test.
struct Handle {
    explicit Handle(HANDLE handle) : h(handle) {}
    ~Handle()
    {
        // Null covers both a creation that failed and a handle the test has already closed by hand
        // and cleared.
        if (h)
            CloseHandle(h);
    }
    // A copy would close the same handle a second time, so copying is ruled out.
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    // Lends the raw handle to API calls and HANDLE arrays; ownership stays with this object.
    operator HANDLE() const { return h; }
    HANDLE h;
};

TEST(Kernel, AutoAndManualResetEvents)
{
    // The second argument chooses manual reset and the third the initial state, so autoEv starts
    // unsignalled and manualEv signalled.
    Handle autoEv(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    Handle manualEv(CreateEventW(nullptr, TRUE, TRUE, nullptr));
    ASSERT_TRUE(autoEv.h && manualEv.h);

    EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(autoEv));
    EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_TIMEOUT) << "an auto-reset event wakes one wait only";

    // A wait does not consume a manual-reset event, so both probes succeed and only ResetEvent
    // ends the signalled state.
    EXPECT_EQ(WaitForSingleObject(manualEv, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manualEv, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ResetEvent(manualEv));
    EXPECT_EQ(WaitForSingleObject(manualEv, 10), WAIT_TIMEOUT);
}

TEST(Kernel, EventSetByAnotherThreadEndsAnInfiniteWait)
{
    Handle ev(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    // The delay lets the main thread block first, but the result does not depend on it: an
    // auto-reset event stays signalled until some wait takes it.
    std::thread setter([&] {
        Sleep(20);
        SetEvent(ev);
    });
    EXPECT_EQ(WaitForSingleObject(ev, INFINITE), WAIT_OBJECT_0);
    setter.join();

    // The infinite wait has taken the signal, so this one must run its full 30 ms. The steady
    // clock keeps the measurement free of wall-clock changes.
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(ev, 30), WAIT_TIMEOUT);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

TEST(Kernel, NamedObjectsAreSharedAndLiveWhileAHandleIsOpen)
{
    Handle first(CreateEventW(nullptr, TRUE, FALSE, L"KernelTest.Ready"));
    ASSERT_TRUE(first.h);
    // Creation succeeds for new and existing names alike; only the last error tells them apart, so
    // it must be read before another call can change it.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // Asks for auto reset and a signalled start, the opposite of the first creation. Both are
    // ignored because the object exists, as the waits below show.
    HANDLE second = CreateEventW(nullptr, FALSE, TRUE, L"KernelTest.Ready");
    ASSERT_TRUE(second);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_NE(second, first.h);
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_TIMEOUT) << "the existing event keeps its state";
    SetEvent(first);
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0) << "and its manual reset";

    // Another kind of object cannot take the name.
    EXPECT_EQ(CreateMutexW(nullptr, FALSE, L"KernelTest.Ready"), nullptr);
    // The name is in use by an event, so the mutex creation returns null with this error rather
    // than ERROR_ALREADY_EXISTS.
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    // Closing one handle keeps the object for the other.
    CloseHandle(first.h);
    // Cleared so that the destructor does not close the handle again.
    first.h = nullptr;
    Handle opened(OpenEventW(EVENT_ALL_ACCESS, FALSE, L"KernelTest.Ready"));
    ASSERT_TRUE(opened.h);
    // Still signalled from the SetEvent made through the closed first handle: the state belongs to
    // the object, not to a handle.
    EXPECT_EQ(WaitForSingleObject(opened, 0), WAIT_OBJECT_0);
    CloseHandle(second);
    CloseHandle(opened.h);
    opened.h = nullptr;

    // With first, second and opened all closed, the object and its name are gone.
    EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, L"KernelTest.Ready"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // A new object under the old name starts unsignalled, inheriting nothing from the signalled
    // event before it.
    Handle fresh(CreateEventW(nullptr, TRUE, FALSE, L"KernelTest.Ready"));
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(WaitForSingleObject(fresh, 0), WAIT_TIMEOUT);
}

TEST(Kernel, WaitForMultipleObjectsAnyAndAll)
{
    Handle a(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    Handle b(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    Handle c(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    HANDLE all[] = {a, b, c};

    EXPECT_EQ(WaitForMultipleObjects(3, all, FALSE, 0), WAIT_TIMEOUT);
    // Setting c before b separates the two possible orders: index 1 comes back first because the
    // lowest index wins, not the earliest signal. That wait takes only b, which leaves c for index
    // 2.
    SetEvent(c);
    SetEvent(b);
    EXPECT_EQ(WaitForMultipleObjects(3, all, FALSE, 0), WAIT_OBJECT_0 + 1) << "the lowest signalled index";
    EXPECT_EQ(WaitForMultipleObjects(3, all, FALSE, 0), WAIT_OBJECT_0 + 2);

    SetEvent(a);
    SetEvent(b);
    // Here a and b are signalled, but c was taken by the wait above, so the wait for all must time
    // out.
    EXPECT_EQ(WaitForMultipleObjects(3, all, TRUE, 20), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0) << "a wait for all that timed out takes nothing";
    // The probe just took a, so it is set again; b is still signalled from before. Only c is then
    // outstanding, and the setter thread supplies it.
    SetEvent(a);
    std::thread setter([&] {
        Sleep(20);
        SetEvent(c);
    });
    EXPECT_EQ(WaitForMultipleObjects(3, all, TRUE, INFINITE), WAIT_OBJECT_0);
    setter.join();
    EXPECT_EQ(WaitForMultipleObjects(3, all, FALSE, 0), WAIT_TIMEOUT) << "all three were taken";

    // A wait for all refuses the same handle listed twice, and a count of zero fails as well.
    HANDLE twice[] = {a, a};
    EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(WaitForMultipleObjects(0, all, FALSE, 0), WAIT_FAILED);
}

TEST(Kernel, BadHandlesFailWithoutCrashing)
{
    HANDLE closed = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT_TRUE(CloseHandle(closed));
    int local = 0;
    // Four kinds of bad handle: null, the invalid marker, one that was valid until closed, and an
    // address that was never given out as a handle.
    for (HANDLE bad : {HANDLE(nullptr), INVALID_HANDLE_VALUE, closed, HANDLE(&local)}) {
        // Resets the error left by the previous round, so that the check below sees what this wait
        // sets.
        SetLastError(0);
        EXPECT_EQ(WaitForSingleObject(bad, 0), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_FALSE(CloseHandle(bad));
        EXPECT_FALSE(SetEvent(bad));
        EXPECT_FALSE(ReleaseMutex(bad));
        DWORD code = 0;
        EXPECT_FALSE(GetExitCodeThread(bad, &code));
    }
    Handle mutex(CreateMutexW(nullptr, FALSE, nullptr));
    // The handle is valid but of the wrong kind, which gives the same error as a bad handle.
    EXPECT_FALSE(SetEvent(mutex)) << "an event operation on a mutex";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    Handle ok(CreateEventW(nullptr, FALSE, TRUE, nullptr));
    // One bad entry fails the whole call, even though the first event is signalled and could have
    // satisfied a wait for any.
    HANDLE mixed[] = {ok, closed};
    EXPECT_EQ(WaitForMultipleObjects(2, mixed, FALSE, 0), WAIT_FAILED);
}

TEST(Kernel, MutexOwnershipIsRecursivePerThread)
{
    // Created as owned, so this thread holds it once; the wait below makes it twice, and two
    // releases are needed before another thread can get in.
    Handle m(CreateMutexW(nullptr, TRUE, L"KernelTest.Mutex"));
    ASSERT_TRUE(m.h);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0) << "the owner enters again";

    // Tries from a fresh thread to release the mutex, which must fail, then to take it within ms,
    // and returns the wait result. A successful take is released before the thread ends; otherwise
    // the mutex would be left abandoned and later waits would report that instead.
    auto otherThreadGets = [&](DWORD ms) {
        DWORD result = 0;
        BOOL releasedByOther = TRUE;
        std::thread t([&] {
            releasedByOther = ReleaseMutex(m);
            result = WaitForSingleObject(m, ms);
            if (result == WAIT_OBJECT_0)
                ReleaseMutex(m);
        });
        t.join();
        EXPECT_FALSE(releasedByOther) << "only the owner releases";
        return result;
    };
    EXPECT_EQ(otherThreadGets(0), WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_EQ(otherThreadGets(0), WAIT_TIMEOUT) << "still held once";
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_EQ(otherThreadGets(0), WAIT_OBJECT_0);
    // Both holds are given back by now, so a third release fails as not the owner.
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);

    // Opening the named mutex gives the same one; the initial owner flag of a
    // second creation is ignored.
    std::thread other([&] {
        Handle again(CreateMutexW(nullptr, TRUE, L"KernelTest.Mutex"));
        EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
        // Had the initial owner flag been honoured, this thread would own the mutex and the
        // release would succeed.
        EXPECT_FALSE(ReleaseMutex(again));
    });
    other.join();
    Handle opened(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, L"KernelTest.Mutex"));
    ASSERT_TRUE(opened.h);
    EXPECT_EQ(WaitForSingleObject(opened, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(m)) << "taken through one handle, released through another";
}

// Returns while still owning the mutex it waited for, which leaves that mutex abandoned.
DWORD TakeMutexAndEnd(LPVOID param)
{
    return WaitForSingleObject(static_cast<HANDLE>(param), INFINITE);
}

TEST(Kernel, MutexOfAnEndedThreadIsAbandonedToTheNextWaiter)
{
    Handle m(CreateMutexW(nullptr, FALSE, nullptr));
    Handle t(CreateThread(nullptr, 0, TakeMutexAndEnd, m.h, 0, nullptr));
    // Waiting for the thread to end first makes sure the mutex has been taken and its owner is
    // gone before the next wait.
    ASSERT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    // An abandoned result still grants ownership, which is why the release below succeeds.
    EXPECT_EQ(WaitForSingleObject(m, 1000), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(m));
}

TEST(Kernel, SemaphoreCountsAndLimit)
{
    Handle s(CreateSemaphoreW(nullptr, 1, 2, nullptr));
    ASSERT_TRUE(s.h);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
    LONG previous = -1;
    // The count goes from 0 to its limit of 2, and previous receives the value before the release.
    EXPECT_TRUE(ReleaseSemaphore(s, 2, &previous));
    EXPECT_EQ(previous, 0);
    // One more would make 3 against a limit of 2, so the call fails and adds nothing: exactly two
    // waits succeed below.
    EXPECT_FALSE(ReleaseSemaphore(s, 1, &previous));
    EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
    // An initial count above the maximum is refused.
    EXPECT_EQ(CreateSemaphoreW(nullptr, 3, 2, nullptr), nullptr);

    // The single-instance check: a second creation of the name sees the first.
    Handle first(CreateSemaphoreW(nullptr, 1, 1, L"KernelTest.Instance"));
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    Handle second(CreateSemaphoreW(nullptr, 1, 1, L"KernelTest.Instance"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
}

// Passed by pointer to WaitForGoThenAnswer. The event is borrowed, and seenId is written by the
// thread and read by the test only after the thread has ended.
struct ThreadArgs {
    HANDLE go;
    DWORD seenId;
};

// Records its own id, then blocks until the event is set, so the test can observe the thread while
// it is certainly running. The return value becomes the exit code.
DWORD WaitForGoThenAnswer(LPVOID param)
{
    auto* args = static_cast<ThreadArgs*>(param);
    args->seenId = GetCurrentThreadId();
    WaitForSingleObject(args->go, INFINITE);
    return 42;
}

unsigned CrtThread(void* param)
{
    static_cast<std::atomic<int>*>(param)->store(1);
    return 7;
}

TEST(Kernel, ThreadsHaveIdsExitCodesAndWaitableHandles)
{
    Handle go(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ThreadArgs args{go, 0};
    DWORD id = 0;
    Handle t(CreateThread(nullptr, 0, WaitForGoThenAnswer, &args, 0, &id));
    ASSERT_TRUE(t.h);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    // The thread is still blocked on go, so its exit code reads as STILL_ACTIVE and its handle is
    // unsignalled.
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(t, 10), WAIT_TIMEOUT);
    SetEvent(go);
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(args.seenId, id);
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_OBJECT_0) << "an ended thread stays signalled";

    std::atomic<int> ran{0};
    unsigned crtId = 0;
    // Returns the handle as an integer, 0 on failure; the caller has to close it.
    uintptr_t crt = _beginthreadex(nullptr, 0, CrtThread, &ran, 0, &crtId);
    ASSERT_NE(crt, 0u);
    EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(crt), INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeThread(reinterpret_cast<HANDLE>(crt), &code));
    EXPECT_EQ(code, 7u);
    EXPECT_EQ(ran.load(), 1);
    CloseHandle(reinterpret_cast<HANDLE>(crt));

    // Neither a null start routine nor a suspended start is accepted: both return null.
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(CreateThread(nullptr, 0, WaitForGoThenAnswer, &args, CREATE_SUSPENDED, nullptr), nullptr);
}

DWORD SignalLater(LPVOID param)
{
    Sleep(20);
    SetEvent(static_cast<HANDLE>(param));
    return 0;
}

TEST(Kernel, ThreadRunsOnAfterItsHandleIsClosed)
{
    Handle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    HANDLE t = CreateThread(nullptr, 0, SignalLater, done.h, 0, nullptr);
    // Closing the handle only gives up the means to wait for the thread or query it; the event
    // shows that the thread still ran.
    ASSERT_TRUE(CloseHandle(t));
    EXPECT_EQ(WaitForSingleObject(done, INFINITE), WAIT_OBJECT_0);
}

TEST(Kernel, CriticalSectionIsRecursiveAndExclusive)
{
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    // The owner may enter again, which makes two levels and calls for the two leaves below.
    EXPECT_TRUE(TryEnterCriticalSection(&cs));
    BOOL otherGot = TRUE;
    // The attempt has to come from another thread, since the owner's own attempt would succeed.
    std::thread([&] {
        otherGot = TryEnterCriticalSection(&cs);
        if (otherGot)
            LeaveCriticalSection(&cs);
    }).join();
    EXPECT_FALSE(otherGot);
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    std::thread([&] {
        otherGot = TryEnterCriticalSection(&cs);
        if (otherGot)
            LeaveCriticalSection(&cs);
    }).join();
    EXPECT_TRUE(otherGot);
    DeleteCriticalSection(&cs);
}

TEST(Kernel, InterlockedOperationsAndThreadLocalLastError)
{
    volatile LONG counter = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&, i] {
            // Each thread stores a different value, 100 to 103, and must find it unchanged after
            // its loop, which a last error shared between threads would not allow.
            SetLastError(100 + i);
            for (int n = 0; n < 10000; ++n) {
                InterlockedIncrement(&counter);
                InterlockedDecrement(&counter);
                InterlockedIncrement(&counter);
            }
            EXPECT_EQ(GetLastError(), DWORD(100 + i));
        });
    }
    for (auto& t : threads)
        t.join();
    // Each pass adds 1 net (+1 -1 +1), so 4 threads of 10000 passes give 40000 if no update is
    // lost.
    EXPECT_EQ(counter, 40000);
    EXPECT_EQ(InterlockedExchange(&counter, 5), 40000);
    // The arguments are the new value, then the value to compare with. The result is the old value
    // whether or not the exchange happened.
    EXPECT_EQ(InterlockedCompareExchange(&counter, 9, 4), 5) << "no exchange when different";
    EXPECT_EQ(InterlockedCompareExchange(&counter, 9, 5), 5);
    EXPECT_EQ(counter, 9);
    EXPECT_EQ(InterlockedExchangeAdd(&counter, 3), 9);
    EXPECT_EQ(counter, 12);
}

TEST(Kernel, SemaphoreHandsWorkBetweenThreads)
{
    // Each consumer ends at a count taken past the 300 of the work, not at a
    // quiet spell: a producer held up on a loaded machine must not end them.
    Handle items(CreateSemaphoreW(nullptr, 0, 1000, nullptr));
    const int kWork = 300, kConsumers = 3;
    std::atomic<int> taken{0};
    std::vector<std::thread> consumers;
    for (int i = 0; i < kConsumers; ++i) {
        consumers.emplace_back([&] {
            // fetch_add returns the count before this take, so takes 1 to 300 continue and takes
            // 301 to 303 each end one consumer. The 30 second limit only keeps a lost count from
            // hanging the test.
            while (WaitForSingleObject(items, 30000) == WAIT_OBJECT_0 && taken.fetch_add(1) < kWork) {
            }
        });
    }
    for (int i = 0; i < kWork + kConsumers; ++i)
        ReleaseSemaphore(items, 1, nullptr);
    for (auto& t : consumers)
        t.join();
    EXPECT_EQ(taken.load(), kWork + kConsumers) << "every count taken once";
    EXPECT_EQ(WaitForSingleObject(items, 0), WAIT_TIMEOUT) << "and none left";
}

// Run by the test below in a second process: creates the named semaphore
// there and checks what it is told.
TEST(Kernel, NameLockChild)
{
    // An ordinary run of the whole suite lacks these variables and skips here; RunChild supplies
    // them.
    const char* folder = std::getenv("KVT_LOCK_FOLDER");
    const char* expect = std::getenv("KVT_LOCK_EXPECT");
    if (!folder || !expect)
        GTEST_SKIP() << "runs only as the child of NamedObjectsAreSeenByOtherProcesses";
    // Has to come before the creation, so that the name is looked up in the folder the parent
    // uses.
    kvt::SetNamedObjectLockFolder(kvt::Utf8ToWideStr(folder).c_str());
    Handle s(CreateSemaphoreW(nullptr, 1, 1, L"KvtCAD 5.2/instance"));
    ASSERT_TRUE(s.h);
    // A failed check makes the child process exit with a nonzero code, which is how the parent
    // learns of it.
    EXPECT_EQ(GetLastError(), std::string(expect) == "exists" ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
}

// Starts this test binary again with only NameLockChild selected and waits for it. Returns its
// exit code, or -1 if it could not be started or did not exit normally.
int RunChild(const std::string& folder, const char* expect)
{
    std::string exe = std::filesystem::read_symlink("/proc/self/exe");
    std::string filter = "--gtest_filter=Kernel.NameLockChild";
    // These strings must outlive the spawn, because env holds pointers into them.
    std::string f = "KVT_LOCK_FOLDER=" + folder, e = std::string("KVT_LOCK_EXPECT=") + expect;
    std::vector<char*> env;
    // The child gets the parent's whole environment plus the two variables, ended by the null
    // pointer that posix_spawn needs.
    for (char** p = environ; *p; ++p)
        env.push_back(*p);
    env.push_back(f.data());
    env.push_back(e.data());
    env.push_back(nullptr);
    char* argv[] = {exe.data(), filter.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, env.data()) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Kernel, NamedObjectsAreSeenByOtherProcessesThroughTheLockFolder)
{
    // mkdtemp replaces the X characters in place, so the string then holds the real folder name.
    std::string folder = "/tmp/kvt-locks-XXXXXX";
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    kvt::SetNamedObjectLockFolder(kvt::Utf8ToWideStr(folder).c_str());
    {
        // The inner scope closes this handle before the second child runs, and that child must
        // find the name free.
        Handle s(CreateSemaphoreW(nullptr, 1, 1, L"KvtCAD 5.2/instance"));
        EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
        EXPECT_EQ(RunChild(folder, "exists"), 0) << "the other process sees the name";
    }
    EXPECT_EQ(RunChild(folder, "new"), 0) << "free again once the last handle is closed";
    kvt::SetNamedObjectLockFolder(nullptr);
    std::filesystem::remove_all(folder);
}

}  // namespace
