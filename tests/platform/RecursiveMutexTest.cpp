/*
 * Checks that a platform mutex can be locked repeatedly by its owner, and that another thread gets
 * it only after as many unlocks as locks.
 */
#include "platform/RecursiveMutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(RecursiveMutex, OwnerLocksAgainAndOthersWaitForTheLastUnlock)
{
    CPlatformMutex* mutex = PlatformCreateMutex();
    ASSERT_NE(mutex, nullptr);
    PlatformLockMutex(mutex);
    PlatformLockMutex(mutex);

    std::atomic<bool> acquired{false};
    std::thread other([&] {
        // Runs while the main thread holds the mutex twice; a refused unlock must not lower that
        // count.
        EXPECT_FALSE(PlatformUnlockMutex(mutex)) << "only the owner releases it";
        PlatformLockMutex(mutex);
        acquired = true;
        EXPECT_TRUE(PlatformUnlockMutex(mutex));
    });
    // Gives the other thread time to reach its lock and block there.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(acquired);
    EXPECT_TRUE(PlatformUnlockMutex(mutex));
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(acquired) << "still held once";
    EXPECT_TRUE(PlatformUnlockMutex(mutex));
    // Joined before the mutex is destroyed, since the thread still uses it.
    other.join();
    EXPECT_TRUE(acquired);
    EXPECT_FALSE(PlatformUnlockMutex(mutex)) << "nobody holds it now";
    PlatformDestroyMutex(mutex);
}

TEST(RecursiveMutex, NullMutexIsHarmless)
{
    PlatformLockMutex(nullptr);
    EXPECT_FALSE(PlatformUnlockMutex(nullptr));
    PlatformDestroyMutex(nullptr);
}

} // namespace
