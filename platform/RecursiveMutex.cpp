#include "platform/RecursiveMutex.h"

#include <pthread.h>

#include <atomic>
#include <new>

// The owner and its lock count are kept here, so a thread that does not own the
// mutex is turned away before the system mutex is touched.
struct CPlatformMutex
{
    pthread_mutex_t m_Mutex;
    std::atomic<pthread_t> m_Owner{};
    std::atomic<bool> m_Owned{false};
    unsigned m_Count = 0;

    bool IsOwnedByCaller() const { return m_Owned.load() && pthread_equal(m_Owner.load(), pthread_self()); }
};

CPlatformMutex* PlatformCreateMutex()
{
    auto* mutex = new (std::nothrow) CPlatformMutex;
    if (!mutex)
        return nullptr;
    if (pthread_mutex_init(&mutex->m_Mutex, nullptr) != 0) {
        delete mutex;
        return nullptr;
    }
    return mutex;
}

void PlatformDestroyMutex(CPlatformMutex* mutex)
{
    if (!mutex)
        return;
    pthread_mutex_destroy(&mutex->m_Mutex);
    delete mutex;
}

void PlatformLockMutex(CPlatformMutex* mutex)
{
    if (!mutex)
        return;
    if (mutex->IsOwnedByCaller()) {
        ++mutex->m_Count;
        return;
    }
    pthread_mutex_lock(&mutex->m_Mutex);
    mutex->m_Owner.store(pthread_self());
    mutex->m_Owned.store(true);
    mutex->m_Count = 1;
}

bool PlatformUnlockMutex(CPlatformMutex* mutex)
{
    if (!mutex || !mutex->IsOwnedByCaller())
        return false;
    if (--mutex->m_Count == 0) {
        mutex->m_Owned.store(false);
        pthread_mutex_unlock(&mutex->m_Mutex);
    }
    return true;
}
