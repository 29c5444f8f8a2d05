/*
 * Forwards locking to a platform mutex, which the lock object owns and destroys with itself.
 */
#include "runtime/os/MutexLock.h"

#include "platform/RecursiveMutex.h"

#include <new>

CMutexLock::~CMutexLock() { PlatformDestroyMutex(m_pHandle); }

void CMutexLock::Lock() { PlatformLockMutex(m_pHandle); }

void CMutexLock::Unlock() { PlatformUnlockMutex(m_pHandle); }

CLockInterface* CreateMutexLock()
{
    CPlatformMutex* handle = PlatformCreateMutex();
    if (!handle)
        return nullptr;
    auto* lock = new (std::nothrow) CMutexLock(handle);
    // No lock object took the mutex over, so it must be destroyed here or it would leak.
    if (!lock)
        PlatformDestroyMutex(handle);
    return lock;
}
