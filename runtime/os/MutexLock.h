#pragma once

struct CPlatformMutex;

// The abstract lock.
class CLockInterface
{
public:
    virtual ~CLockInterface() = default;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
};

// A lock over an unnamed mutex that no thread owns when it is made. The owning thread
// may lock it again; each Lock needs its Unlock. Unlock from a thread that does not
// own it releases nothing.
class CMutexLock : public CLockInterface
{
public:
    // Takes over the mutex.
    explicit CMutexLock(CPlatformMutex* handle) : m_pHandle(handle) {}
    ~CMutexLock() override;
    CMutexLock(const CMutexLock&) = delete;
    CMutexLock& operator=(const CMutexLock&) = delete;

    // Waits without time limit.
    void Lock() override;
    void Unlock() override;

private:
    CPlatformMutex* m_pHandle;
};

// A new CMutexLock on the heap over a new mutex; null when either cannot be made.
CLockInterface* CreateMutexLock();

// Holds a lock made by CreateMutexLock and deletes it when it goes. Lock and Unlock
// do nothing when no lock could be made.
class CLockHolder
{
public:
    CLockHolder() : m_pLock(CreateMutexLock()) {}
    ~CLockHolder() { delete m_pLock; }
    CLockHolder(const CLockHolder&) = delete;
    CLockHolder& operator=(const CLockHolder&) = delete;

    CLockInterface* GetLock() const { return m_pLock; }
    void Lock()
    {
        if (m_pLock)
            m_pLock->Lock();
    }
    void Unlock()
    {
        if (m_pLock)
            m_pLock->Unlock();
    }

private:
    CLockInterface* m_pLock;
};
