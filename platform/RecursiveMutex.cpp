#include "platform/RecursiveMutex.h"

#include <new>
#include <pthread.h>

struct CPlatformMutex
{
    pthread_mutex_t m_Mutex;
};

CPlatformMutex* PlatformCreateMutex()
{
    auto* mutex = new (std::nothrow) CPlatformMutex;
    if (!mutex)
        return nullptr;
    pthread_mutexattr_t attributes;
    bool made = pthread_mutexattr_init(&attributes) == 0;
    if (made) {
        // A recursive mutex also checks its owner, so a stray unlock fails instead of
        // releasing another thread's lock.
        made = pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0 &&
               pthread_mutex_init(&mutex->m_Mutex, &attributes) == 0;
        pthread_mutexattr_destroy(&attributes);
    }
    if (!made) {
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
    if (mutex)
        pthread_mutex_lock(&mutex->m_Mutex);
}

bool PlatformUnlockMutex(CPlatformMutex* mutex) { return mutex && pthread_mutex_unlock(&mutex->m_Mutex) == 0; }
