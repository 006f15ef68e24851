/*
 * Imitates the Win32 handle API (events, mutexes, semaphores, threads, waits, last error) on the
 * C++ standard library and Linux calls. A handle is a number that a process-wide table maps to a
 * shared object; creators and openers add entries, and waits and state changes look them up again.
 * Object state changes under one global lock, and a change that can satisfy a waiter then wakes
 * every waiter to test its own objects again. Named objects are shared inside the process, while
 * between processes only the fact that a name is taken is visible, through a locked file. Critical
 * sections bypass all this and use the lock inside their own structure.
 */
#include "Kernel.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "CodePage.h"

namespace {

enum class Kind { Event, Mutex, Semaphore, Thread };

// State for every kind in one structure, of which each kind uses its own part. Handles, running
// waits and a running thread share it through ObjectPtr, so it outlives a CloseHandle made during
// a wait. It must not be copied: the destructor closes lockFd, and a copy would close it twice.
struct Object {
    explicit Object(Kind k) : kind(k) {}
    ~Object()
    {
        if (lockFd >= 0)
            ::close(lockFd);
    }
    Kind kind;
    int lockFd = -1;  // the cross-process name lock this process holds
    // event
    bool manualReset = false;
    bool signaled = false;
    // mutex
    DWORD owner = 0;
    // Times the owner has taken the mutex; 0 means free, whatever owner says.
    unsigned recursion = 0;
    // Set when the owning thread ended without releasing; the next Acquire reports it once and
    // clears it.
    bool abandoned = false;
    // semaphore
    LONG count = 0;
    LONG maxCount = 0;
    // thread
    bool ended = false;
    // Set by the new thread once threadId is filled in; CreateThread waits for it.
    bool started = false;
    // Stays STILL_ACTIVE until the thread's function has returned.
    DWORD exitCode = STILL_ACTIVE;
    DWORD threadId = 0;
};
using ObjectPtr = std::shared_ptr<Object>;

// One lock and one condition for every object: a state change wakes all
// waiters, who check their own objects again. Simple, and waits on several
// objects at once (all or any) need nothing more.
struct KernelState {
    std::mutex lock;
    std::condition_variable changed;
    std::unordered_map<uintptr_t, ObjectPtr> handles;
    // Weak, so a name does not keep its object alive: the object goes with its last handle or
    // user, and the expired entry is replaced by the next create of that name.
    std::map<std::wstring, std::weak_ptr<Object>> names;
    // Grows by 4 for each handle (0x1000, 0x1004, 0x1008) and is not wound back, so a closed
    // handle's value does not come to mean a newer object.
    uintptr_t nextHandle = 0x1000;
    std::string lockFolder;  // UTF-8, ends with '/'; empty = names stay in the process
};

// Never destroyed: detached threads may still touch it while the program exits.
KernelState& State()
{
    static KernelState* state = new KernelState;
    return *state;
}

thread_local DWORD t_lastError = 0;

// The caller holds s.lock. Each call makes a new handle, even for an object that has others, and
// each needs its own CloseHandle.
HANDLE AddHandleLocked(KernelState& s, const ObjectPtr& obj)
{
    uintptr_t value = s.nextHandle;
    s.nextHandle += 4;
    s.handles.emplace(value, obj);
    return reinterpret_cast<HANDLE>(value);
}

// The caller holds s.lock. Gives null for an unknown or closed handle and leaves the last error to
// the caller.
ObjectPtr FindLocked(KernelState& s, HANDLE h)
{
    auto it = s.handles.find(reinterpret_cast<uintptr_t>(h));
    return it == s.handles.end() ? nullptr : it->second;
}

// Takes the global lock itself, which is not recursive, so it must not be called with that lock
// held. The lock is free again on return: callers take it anew before touching the state, and the
// returned pointer keeps the object alive in between.
ObjectPtr Find(HANDLE h, Kind kind)
{
    KernelState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    ObjectPtr obj = FindLocked(s, h);
    if (!obj || obj->kind != kind) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return obj;
}

// Takes the cross-process lock of a new named object; false when another
// process holds it.
bool TakeNameLock(const KernelState& s, const wchar_t* name, Object& obj)
{
    if (s.lockFolder.empty())
        return true;
    std::string file = s.lockFolder;
    // The name becomes one plain file name: other bytes are written as % and two hex digits, so a
    // backslash gives %5C and a slash %2F and cannot lead into another folder. '%' itself is
    // escaped too, so two different names cannot meet in one file.
    for (unsigned char c : kvt::WideToUtf8Str(name)) {
        if (std::isalnum(c) || c == '.' || c == '_' || c == '-') {
            file += static_cast<char>(c);
        } else {
            // Room for '%', two digits and the closing zero.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            file += hex;
        }
    }
    file += ".lock";
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return true;  // no lock to be had: behave as without a folder
    // Without LOCK_NB a name held elsewhere would block here, with the global lock held. The
    // system drops the lock when the descriptor closes, also when the process dies, so a file left
    // behind does not count as a taken name.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Read before close, which may change errno. Only a lock held by someone else counts as
        // taken; other failures behave as if there were no folder.
        bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return !held;
    }
    obj.lockFd = fd;
    return true;
}

// Creates an object, or opens the one already registered under the name.
template <typename Init>
HANDLE CreateObject(Kind kind, LPCWSTR name, Init init)
{
    KernelState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    bool named = name && *name;
    if (named) {
        auto it = s.names.find(name);
        if (it != s.names.end()) {
            // An object still alive gets a further handle, and init is not run: initial state,
            // counts and ownership asked for by the second creator are ignored. The file lock is
            // not tried again either, since a second descriptor would collide with the one this
            // process holds.
            if (ObjectPtr existing = it->second.lock()) {
                if (existing->kind != kind) {
                    SetLastError(ERROR_INVALID_HANDLE);
                    return nullptr;
                }
                HANDLE h = AddHandleLocked(s, existing);
                SetLastError(ERROR_ALREADY_EXISTS);
                return h;
            }
            s.names.erase(it);
        }
    }
    auto obj = std::make_shared<Object>(kind);
    init(*obj);
    bool elsewhere = false;
    if (named) {
        s.names[name] = obj;
        // A name taken by another process still yields a new, working object here, with its own
        // state. The caller learns of the other process only from ERROR_ALREADY_EXISTS.
        elsewhere = !TakeNameLock(s, name, *obj);
    }
    HANDLE h = AddHandleLocked(s, obj);
    // Set on success as well, so that a caller testing for ERROR_ALREADY_EXISTS does not see an
    // older error.
    SetLastError(elsewhere ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

// Looks only at names alive in this process; one held by another process gives
// ERROR_FILE_NOT_FOUND.
HANDLE OpenObject(Kind kind, LPCWSTR name)
{
    KernelState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto it = s.names.find(name);
    ObjectPtr obj = it == s.names.end() ? nullptr : it->second.lock();
    if (!obj) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    if (obj->kind != kind) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return AddHandleLocked(s, obj);
}

// Tests without taking anything; the caller holds the global lock. A mutex is also ready for the
// thread that owns it, which lets that thread take it again.
bool IsSignaled(const Object& o, DWORD tid)
{
    switch (o.kind) {
        case Kind::Event:
            return o.signaled;
        case Kind::Mutex:
            return o.recursion == 0 || o.owner == tid;
        case Kind::Semaphore:
            return o.count > 0;
        case Kind::Thread:
            return o.ended;
    }
    return false;
}

// Takes what a satisfied wait takes; true when a mutex was abandoned.
bool Acquire(Object& o, DWORD tid)
{
    bool abandoned = false;
    switch (o.kind) {
        case Kind::Event:
            if (!o.manualReset)
                o.signaled = false;
            break;
        case Kind::Mutex:
            abandoned = o.abandoned;
            o.abandoned = false;
            o.owner = tid;
            // From 0 to 1 for a free mutex, one higher for each repeated wait by the owner; each
            // needs its own ReleaseMutex.
            ++o.recursion;
            break;
        case Kind::Semaphore:
            --o.count;
            break;
        case Kind::Thread:
            break;
    }
    return abandoned;
}

// Tests and takes under one hold of the global lock, so no other thread can slip in between. The
// lock is let go only while sleeping. After each wake the objects are tested before the clock, so
// a signal that arrives just at the deadline still counts.
DWORD WaitObjects(const std::vector<ObjectPtr>& objs, bool waitAll, DWORD ms)
{
    KernelState& s = State();
    const DWORD tid = GetCurrentThreadId();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::unique_lock<std::mutex> lk(s.lock);
    for (;;) {
        if (waitAll) {
            bool all = true;
            for (const ObjectPtr& o : objs)
                all = all && IsSignaled(*o, tid);
            // Nothing is taken until all are ready at the same moment; a partly satisfied wait
            // holds no object.
            if (all) {
                bool abandoned = false;
                // Acquire stands first: the other way round, || would skip it for the objects
                // after an abandoned mutex.
                for (const ObjectPtr& o : objs)
                    abandoned = Acquire(*o, tid) || abandoned;
                return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
            }
        } else {
            // The lowest ready index wins and only that object is taken: with objects 1 and 2
            // ready, the result is WAIT_OBJECT_0 + 1 and object 2 stays as it was.
            for (size_t i = 0; i < objs.size(); ++i) {
                if (IsSignaled(*objs[i], tid)) {
                    bool abandoned = Acquire(*objs[i], tid);
                    return static_cast<DWORD>(i) + (abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0);
                }
            }
        }
        // Zero means one test without sleeping.
        if (ms == 0)
            return WAIT_TIMEOUT;
        if (ms == INFINITE)
            s.changed.wait(lk);
        else if (std::chrono::steady_clock::now() >= deadline)
            return WAIT_TIMEOUT;
        else
            s.changed.wait_until(lk, deadline);
    }
}

// Called after the state was changed under the lock. A waiter tests and falls asleep under that
// same lock, so it cannot miss the change.
void Notify()
{
    State().changed.notify_all();
}

}  // namespace

void kvt::SetNamedObjectLockFolder(const wchar_t* folder)
{
    KernelState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    // Null or empty turns the file locks off. Only names created later are affected; existing
    // objects keep the lock they hold.
    s.lockFolder = folder ? kvt::WideToUtf8Str(folder) : std::string();
    if (!s.lockFolder.empty() && s.lockFolder.back() != '/')
        s.lockFolder += '/';
}

DWORD GetLastError()
{
    return t_lastError;
}

void SetLastError(DWORD err)
{
    t_lastError = err;
}

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name)
{
    return CreateObject(Kind::Event, name, [&](Object& o) {
        o.manualReset = manualReset != FALSE;
        o.signaled = initialState != FALSE;
    });
}

HANDLE OpenEventW(DWORD, BOOL, LPCWSTR name)
{
    return OpenObject(Kind::Event, name);
}

// Clearing wakes nobody, as it cannot satisfy a wait. A set auto-reset event stays set until one
// wait takes it, so two SetEvent calls before that wait release one waiter, not two.
static BOOL SetEventState(HANDLE h, bool signaled)
{
    ObjectPtr obj = Find(h, Kind::Event);
    if (!obj)
        return FALSE;
    {
        std::lock_guard<std::mutex> guard(State().lock);
        obj->signaled = signaled;
    }
    if (signaled)
        Notify();
    return TRUE;
}

BOOL SetEvent(HANDLE h)
{
    return SetEventState(h, true);
}

BOOL ResetEvent(HANDLE h)
{
    return SetEventState(h, false);
}

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name)
{
    const DWORD tid = GetCurrentThreadId();
    return CreateObject(Kind::Mutex, name, [&](Object& o) {
        if (initialOwner) {
            o.owner = tid;
            o.recursion = 1;
        }
    });
}

HANDLE OpenMutexW(DWORD, BOOL, LPCWSTR name)
{
    return OpenObject(Kind::Mutex, name);
}

BOOL ReleaseMutex(HANDLE h)
{
    ObjectPtr obj = Find(h, Kind::Mutex);
    if (!obj)
        return FALSE;
    bool freed = false;
    {
        std::lock_guard<std::mutex> guard(State().lock);
        // Only the owning thread may release, and a free mutex cannot be released.
        if (obj->recursion == 0 || obj->owner != GetCurrentThreadId()) {
            SetLastError(ERROR_NOT_OWNER);
            return FALSE;
        }
        // Others can take the mutex only at 0: after two waits by the owner, the first release
        // leaves 1 and wakes nobody.
        freed = --obj->recursion == 0;
        if (freed)
            obj->owner = 0;
    }
    if (freed)
        Notify();
    return TRUE;
}

HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCWSTR name)
{
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateObject(Kind::Semaphore, name, [&](Object& o) {
        o.count = initialCount;
        o.maxCount = maximumCount;
    });
}

HANDLE OpenSemaphoreW(DWORD, BOOL, LPCWSTR name)
{
    return OpenObject(Kind::Semaphore, name);
}

BOOL ReleaseSemaphore(HANDLE h, LONG releaseCount, LPLONG previousCount)
{
    ObjectPtr obj = Find(h, Kind::Semaphore);
    if (!obj)
        return FALSE;
    if (releaseCount <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> guard(State().lock);
        // Written as a subtraction because count + releaseCount could overflow. With maxCount 5
        // and count 3, a release of 3 exceeds the 2 left and fails as a whole, leaving count and
        // *previousCount untouched.
        if (releaseCount > obj->maxCount - obj->count) {
            SetLastError(ERROR_TOO_MANY_POSTS);
            return FALSE;
        }
        if (previousCount)
            *previousCount = obj->count;
        obj->count += releaseCount;
    }
    Notify();
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE h, DWORD milliseconds)
{
    return WaitForMultipleObjects(1, &h, FALSE, milliseconds);
}

// Turns the handles into object pointers once, under one lock, and then waits on those; handles
// closed later do not disturb the wait. Kinds may be mixed. One bad handle fails the call before
// anything is taken.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds)
{
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<ObjectPtr> objs;
    {
        KernelState& s = State();
        std::lock_guard<std::mutex> guard(s.lock);
        for (DWORD i = 0; i < count; ++i) {
            ObjectPtr obj = FindLocked(s, handles[i]);
            if (!obj) {
                SetLastError(ERROR_INVALID_HANDLE);
                return WAIT_FAILED;
            }
            // Waiting for all of one object twice cannot be satisfied atomically.
            if (waitAll) {
                for (const ObjectPtr& o : objs) {
                    if (o == obj) {
                        SetLastError(ERROR_INVALID_PARAMETER);
                        return WAIT_FAILED;
                    }
                }
            }
            objs.push_back(std::move(obj));
        }
    }
    return WaitObjects(objs, waitAll != FALSE, milliseconds);
}

BOOL CloseHandle(HANDLE h)
{
    ObjectPtr last;  // destroyed after the lock is left
    KernelState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.handles.find(reinterpret_cast<uintptr_t>(h));
    if (it == s.handles.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    last = std::move(it->second);
    s.handles.erase(it);
    return TRUE;
}

// Runs start on a detached thread and returns once that thread has recorded its id. Security
// attributes and stack size are ignored; any flag, such as one for a suspended start, is refused.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID param, DWORD flags,
                    LPDWORD threadId)
{
    if (!start || flags != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    KernelState& s = State();
    auto obj = std::make_shared<Object>(Kind::Thread);
    HANDLE h;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        h = AddHandleLocked(s, obj);
    }
    try {
        std::thread([obj, start, param]() mutable {
            KernelState& st = State();
            const DWORD tid = GetCurrentThreadId();
            {
                std::lock_guard<std::mutex> guard(st.lock);
                obj->threadId = tid;
                obj->started = true;
            }
            // Wakes the creator, which waits below for started.
            st.changed.notify_all();
            // Runs without the global lock, so the routine can use every function here.
            DWORD rc = start(param);
            {
                std::lock_guard<std::mutex> guard(st.lock);
                obj->exitCode = rc;
                // Ending and abandoning happen under one hold of the lock: whoever sees the thread
                // ended also finds the mutexes below free. A mutex with several handles is met
                // more than once, but after the first time its recursion is 0.
                obj->ended = true;
                // Mutexes the thread still owns are abandoned: the next waiter gets them.
                for (auto& entry : st.handles) {
                    Object& o = *entry.second;
                    if (o.kind == Kind::Mutex && o.recursion > 0 && o.owner == tid) {
                        o.recursion = 0;
                        o.owner = 0;
                        o.abandoned = true;
                    }
                }
                obj.reset();
            }
            st.changed.notify_all();
        }).detach();
    } catch (...) {
        // The system gave no thread: the handle entered beforehand is withdrawn, so the table
        // keeps no thread that will not end.
        std::lock_guard<std::mutex> guard(s.lock);
        s.handles.erase(reinterpret_cast<uintptr_t>(h));
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::unique_lock<std::mutex> lk(s.lock);
    // A very short thread may have ended already by now; started stays set, so the wait still
    // finishes.
    s.changed.wait(lk, [&] { return obj->started; });
    if (threadId)
        *threadId = obj->threadId;
    return h;
}

// Same as CreateThread with the C runtime's signature: 0 on failure, and *threadId is written only
// on success.
uintptr_t _beginthreadex(void*, unsigned, unsigned (*start)(void*), void* arg, unsigned initFlag, unsigned* threadId)
{
    DWORD id = 0;
    HANDLE h = CreateThread(nullptr, 0, start, arg, initFlag, &id);
    if (h && threadId)
        *threadId = id;
    return reinterpret_cast<uintptr_t>(h);
}

BOOL GetExitCodeThread(HANDLE h, LPDWORD exitCode)
{
    ObjectPtr obj = Find(h, Kind::Thread);
    if (!obj)
        return FALSE;
    if (!exitCode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(State().lock);
    *exitCode = obj->exitCode;
    return TRUE;
}

DWORD GetCurrentThreadId()
{
    // The system's thread id, asked for once per thread; mutex ownership compares these values.
    thread_local const DWORD id = static_cast<DWORD>(gettid());
    return id;
}

DWORD GetCurrentProcessId()
{
    return static_cast<DWORD>(getpid());
}

void Sleep(DWORD milliseconds)
{
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    if (milliseconds == INFINITE) {
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(24));
    }
    // A plain sleep, apart from the global condition: signalled objects do not end it early.
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Nothing to set up or tear down here: the structure's own lock member does the work, and the spin
// count below is ignored.
void InitializeCriticalSection(LPCRITICAL_SECTION) {}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION, DWORD)
{
    return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION cs)
{
    cs->lock.lock();
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs)
{
    return cs->lock.try_lock() ? TRUE : FALSE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION cs)
{
    cs->lock.unlock();
}

void DeleteCriticalSection(LPCRITICAL_SECTION) {}
