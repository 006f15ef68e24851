// A re-entrant scoped lock over a critical section. The Windows section is
// entered once per ownership, however deep one thread nests CAutoCS objects;
// owner, depth and waiters of every section are kept in one static map.
#pragma once

#include <map>
#include <mutex>

#include "TessnetApi.h"

class TESSNET_API CAutoCS {
public:
    class TESSNET_API CCriticalSection {
    public:
        CCriticalSection();
        ~CCriticalSection();
        CCriticalSection(const CCriticalSection&) = delete;
        CCriticalSection& operator=(const CCriticalSection&) = delete;
        void Lock();
        void Unlock();

    private:
        std::recursive_mutex m_cs;  // a Windows section is re-entrant too
    };

    class TESSNET_API CSimpleLock {
    public:
        explicit CSimpleLock(CCriticalSection& cs);
        ~CSimpleLock();
        CSimpleLock(const CSimpleLock&) = delete;
        CSimpleLock& operator=(const CSimpleLock&) = delete;

    private:
        CCriticalSection* m_pCS;
    };

    struct SLockInfo {
        unsigned long ulOwner = 0;  // thread id, 0 = none
        int iLockCount = 0;
        int iWaitCount = 0;
    };

    explicit CAutoCS(CCriticalSection& cs);
    ~CAutoCS();
    CAutoCS(const CAutoCS&) = delete;
    CAutoCS& operator=(const CAutoCS&) = delete;

    static std::map<CCriticalSection*, SLockInfo> m_mapLockInfo;
    static CCriticalSection m_staticCS;

    // The calling thread's id as the lock book keeps it.
    static unsigned long CurrentThreadId();

private:
    CCriticalSection* m_pCS;
};
