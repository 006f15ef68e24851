/*
 * Takes a section for a scope and lets one thread nest such scopes, with m_staticCS guarding the
 * map of owners. The constructor books a new thread as waiter, locks the section outside the map
 * lock, then records ownership. The destructor gives back one level and unlocks at depth zero.
 */
#include "AutoCS.h"

#include <sys/syscall.h>
#include <unistd.h>

// Both statics live in this unit so the map exists before the section that guards it is used.
CAutoCS::CCriticalSection CAutoCS::m_staticCS;
std::map<CAutoCS::CCriticalSection*, CAutoCS::SLockInfo> CAutoCS::m_mapLockInfo;

CAutoCS::CCriticalSection::CCriticalSection() = default;
CAutoCS::CCriticalSection::~CCriticalSection() = default;
void CAutoCS::CCriticalSection::Lock()
{
    m_cs.lock();
}
void CAutoCS::CCriticalSection::Unlock()
{
    m_cs.unlock();
}

CAutoCS::CSimpleLock::CSimpleLock(CCriticalSection& cs) : m_pCS(&cs)
{
    m_pCS->Lock();
}
CAutoCS::CSimpleLock::~CSimpleLock()
{
    m_pCS->Unlock();
}

unsigned long CAutoCS::CurrentThreadId()
{
    return static_cast<unsigned long>(::syscall(SYS_gettid));
}

CAutoCS::CAutoCS(CCriticalSection& cs) : m_pCS(&cs)
{
    const unsigned long self = CurrentThreadId();
    m_staticCS.Lock();
    SLockInfo* info = &m_mapLockInfo[m_pCS];
    if (info->ulOwner != self) {
        ++info->iWaitCount;
        m_staticCS.Unlock();
        m_pCS->Lock();  // the wait happens here, never under m_staticCS
        m_staticCS.Lock();
        // The raised wait count kept a releasing thread from erasing this entry, so the lookup
        // finds the same record.
        info = &m_mapLockInfo[m_pCS];
        --info->iWaitCount;
        info->ulOwner = self;
    }
    ++info->iLockCount;
    m_staticCS.Unlock();
}

CAutoCS::~CAutoCS()
{
    m_staticCS.Lock();
    auto it = m_mapLockInfo.try_emplace(m_pCS).first;
    if (--it->second.iLockCount <= 0) {
        if (it->second.iWaitCount != 0) {
            // Waiters still need the entry, so it stays; a stale owner id would let this thread
            // re-enter without locking.
            it->second.ulOwner = 0;
            it->second.iLockCount = 0;
        } else {
            m_mapLockInfo.erase(it);
        }
        m_pCS->Unlock();
    }
    m_staticCS.Unlock();
}
