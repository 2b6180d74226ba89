/*
 * Exercises the platform lock and event with real threads, so the tests depend on what one thread
 * may do while another holds the lock or waits. Joins and futures put the checks after the other
 * thread's work.
 */
#include "platform/Sync.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <future>
#include <thread>

namespace {

TEST(CriticalSection, IsReentrantAndExcludesOtherThreads) {
    CCriticalSection lock;
    lock.Lock();
    lock.Lock();  // the same thread again: must not dead-lock
    std::atomic<bool> taken{false};
    std::thread other([&] {
        // Blocks until both Lock calls have been undone, so the flag cannot become true after the
        // first Unlock.
        const CSingleLock guard(lock);
        taken = true;
    });
    lock.Unlock();
    // Still held once: the other thread cannot have it yet.
    EXPECT_FALSE(std::async(std::launch::async, [&] { return lock.try_lock(); }).get());
    EXPECT_FALSE(taken.load());
    lock.Unlock();
    other.join();
    EXPECT_TRUE(taken.load());
}

TEST(Event, StaysSetUntilReset) {
    CEvent event;
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.Wait(10));
    event.Set();
    event.Set();
    EXPECT_TRUE(event.IsSet());
    EXPECT_TRUE(event.Wait(0));
    EXPECT_TRUE(event.Wait(-1));  // manual reset: waiting does not clear it
    event.Reset();
    EXPECT_FALSE(event.IsSet());
    EXPECT_TRUE(CEvent(true).IsSet());
}

TEST(Event, WakesAThreadPollingItsDescriptor) {
    CEvent event;
    std::promise<int> polled;
    std::thread waiter([&] {
        pollfd entry{event.GetDescriptor(), POLLIN, 0};
        polled.set_value(poll(&entry, 1, 10'000));
    });
    // May run before or after the waiter enters poll. Either way poll returns 1, the number of
    // ready descriptors, because the event stays set; a timeout would return 0.
    event.Set();
    EXPECT_EQ(polled.get_future().get(), 1);
    waiter.join();
}

}  // namespace
