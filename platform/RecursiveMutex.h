#pragma once

// An unnamed mutex that its owning thread may lock again (each lock needs its own
// unlock), as the system's mutexes behave. Only the owner can release it.
struct CPlatformMutex;

// A new mutex that no thread owns; null when the system has none to give.
CPlatformMutex* PlatformCreateMutex();
void PlatformDestroyMutex(CPlatformMutex* mutex);
// Waits without time limit.
void PlatformLockMutex(CPlatformMutex* mutex);
// False, and nothing released, when the calling thread does not own the mutex.
bool PlatformUnlockMutex(CPlatformMutex* mutex);
