// Win32 kernel objects on POSIX: events, mutexes, semaphores, threads and
// waits on them, critical sections, interlocked operations, the last error.
// Handles are opaque values from one table of this library: a handle that is
// not in it (null, closed, INVALID_HANDLE_VALUE) fails with
// ERROR_INVALID_HANDLE and never crashes. Named objects live in one registry
// per process, shared by every module that loads this library. Threads are
// never killed: a caller that must stop a thread asks it to stop and waits.
#pragma once

#include <mutex>

#include "WinTypes.h"

#define STILL_ACTIVE 259u
#define MAXIMUM_WAIT_OBJECTS 64u
#define CREATE_SUSPENDED 0x00000004u

#ifndef ERROR_NOT_OWNER
#define ERROR_NOT_OWNER 288u
#endif
#ifndef ERROR_TOO_MANY_POSTS
#define ERROR_TOO_MANY_POSTS 298u
#endif
#ifndef ERROR_INVALID_FUNCTION
#define ERROR_INVALID_FUNCTION 1u
#endif

#define SYNCHRONIZE 0x00100000u
#define EVENT_MODIFY_STATE 0x0002u
#define EVENT_ALL_ACCESS 0x1F0003u
#define MUTEX_MODIFY_STATE 0x0001u
#define MUTEX_ALL_ACCESS 0x1F0001u
#define SEMAPHORE_MODIFY_STATE 0x0002u
#define SEMAPHORE_ALL_ACCESS 0x1F0003u

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

typedef DWORD (*LPTHREAD_START_ROUTINE)(LPVOID);
typedef LONG* LPLONG;

namespace kvt {
// Lets other processes see this one's named objects, as the single-instance
// check needs: while a lock folder is set, the process that creates a named
// object first holds an flock on "<folder>/<name>.lock" until the object is
// gone, and a creation of the same name in another process reports
// ERROR_ALREADY_EXISTS. The objects themselves stay per process. nullptr or
// "" turns this off (the default).
void SetNamedObjectLockFolder(const wchar_t* folder);
}  // namespace kvt

// Last error, one per thread.
DWORD GetLastError();
void SetLastError(DWORD err);

// Events. With a name that already exists the existing event is returned
// (its state untouched) and GetLastError gives ERROR_ALREADY_EXISTS; a name
// held by an object of another kind gives NULL and ERROR_INVALID_HANDLE.
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES sa, BOOL manualReset, BOOL initialState, LPCWSTR name);
HANDLE OpenEventW(DWORD access, BOOL inherit, LPCWSTR name);
BOOL SetEvent(HANDLE h);
BOOL ResetEvent(HANDLE h);

// Mutexes: owned by a thread, recursively; waiting on one takes it.
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES sa, BOOL initialOwner, LPCWSTR name);
HANDLE OpenMutexW(DWORD access, BOOL inherit, LPCWSTR name);
BOOL ReleaseMutex(HANDLE h);  // FALSE with ERROR_NOT_OWNER when the caller does not own it

// Semaphores: waiting on one takes a count.
HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES sa, LONG initialCount, LONG maximumCount, LPCWSTR name);
HANDLE OpenSemaphoreW(DWORD access, BOOL inherit, LPCWSTR name);
BOOL ReleaseSemaphore(HANDLE h, LONG releaseCount, LPLONG previousCount);

// Waits. Time-outs in milliseconds or INFINITE. A thread handle is signalled
// when the thread has ended. Results: WAIT_OBJECT_0 + index, WAIT_TIMEOUT or
// WAIT_FAILED (GetLastError: ERROR_INVALID_HANDLE, ERROR_INVALID_PARAMETER).
DWORD WaitForSingleObject(HANDLE h, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

// Drops one handle; the object lives on while other handles (or, for a
// thread, the running thread itself) still refer to it.
BOOL CloseHandle(HANDLE h);

// Threads run on std::thread. flags other than 0 are not supported
// (CREATE_SUSPENDED fails with ERROR_INVALID_PARAMETER); stackSize is ignored.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES sa, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID param, DWORD flags,
                    LPDWORD threadId);
// The C runtime's form; the result is the HANDLE as an integer, 0 on failure.
uintptr_t _beginthreadex(void* security, unsigned stackSize, unsigned (*start)(void*), void* arg, unsigned initFlag,
                         unsigned* threadId);
BOOL GetExitCodeThread(HANDLE h, LPDWORD exitCode);  // STILL_ACTIVE while running
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
void Sleep(DWORD milliseconds);

// Critical sections: recursive, owned by a thread. Initialize/Delete are kept
// for the callers' sake; the lock itself lives in the structure.
struct CRITICAL_SECTION {
    std::recursive_mutex lock;
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;
void InitializeCriticalSection(LPCRITICAL_SECTION cs);
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spinCount);
void EnterCriticalSection(LPCRITICAL_SECTION cs);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs);
void LeaveCriticalSection(LPCRITICAL_SECTION cs);
void DeleteCriticalSection(LPCRITICAL_SECTION cs);

// Interlocked operations: full barriers, result as Windows gives it.
inline LONG InterlockedIncrement(LONG volatile* p)
{
    return __atomic_add_fetch(p, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedDecrement(LONG volatile* p)
{
    return __atomic_sub_fetch(p, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchange(LONG volatile* p, LONG value)
{
    return __atomic_exchange_n(p, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchangeAdd(LONG volatile* p, LONG value)
{
    return __atomic_fetch_add(p, value, __ATOMIC_SEQ_CST);
}
// Stores exchange when *p equals comparand; returns the value *p had.
inline LONG InterlockedCompareExchange(LONG volatile* p, LONG exchange, LONG comparand)
{
    __atomic_compare_exchange_n(p, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}
