/*
 * Checks that the lock counts nested locks per owning thread, and that a static holder's lock
 * keeps two threads' increments apart.
 */
#include "runtime/os/MutexLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(MutexLock, LocksNestOnTheOwningThreadAndShutOthersOut)
{
    CLockInterface* lock = CreateMutexLock();
    ASSERT_NE(lock, nullptr);
    lock->Lock();
    lock->Lock();
    std::atomic<int> stage{0};
    std::thread other([&] {
        lock->Unlock(); // not the owner: releases nothing
        stage = 1;
        lock->Lock();
        stage = 2;
        lock->Unlock();
    });
    while (stage.load() < 1)
        std::this_thread::yield();
    // Gives the other thread time to get past Lock() if the lock let it; a late thread cannot fail
    // the check.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(stage.load(), 1);
    lock->Unlock();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(stage.load(), 1) << "one of two locks is still held";
    lock->Unlock();
    other.join();
    EXPECT_EQ(stage.load(), 2);
    delete lock; // through the interface's virtual destructor
}

TEST(MutexLock, HolderSerialisesThreads)
{
    static CLockHolder holder;
    ASSERT_NE(holder.GetLock(), nullptr);
    // A plain int: without the lock, increments could be lost and the sum fall below 2 * 10000.
    int counter = 0;
    auto work = [&] {
        for (int i = 0; i < 10000; ++i) {
            holder.Lock();
            ++counter;
            holder.Unlock();
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 20000);
}

} // namespace
