/*
 * Covers waiting on events, alone or in a group, and the task memory calls. A zero timeout is used
 * to poll an event's state, while helper threads set events during a blocking wait.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/com/event.h"
#include "platform/com/task_mem.h"

namespace {

TEST(Event, ManualResetStaysSetAutoResetIsConsumedByOneWait) {
  Event manual(true);
  EXPECT_FALSE(manual.Wait(0));
  manual.Set();
  EXPECT_TRUE(manual.Wait(0));
  EXPECT_TRUE(manual.Wait(0));
  manual.Reset();
  EXPECT_FALSE(manual.Wait(0));

  // The first argument chooses manual reset and the second the initial state, so this event starts
  // set and its first successful wait clears it.
  Event autoReset(false, true);
  EXPECT_TRUE(autoReset.Wait(0));
  EXPECT_FALSE(autoReset.Wait(0));
}

TEST(Event, WaitTimesOutAndWakesWhenSetFromAnotherThread) {
  Event e(false);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(e.Wait(20));
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(20));
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    e.Set();
  });
  EXPECT_TRUE(e.Wait(INFINITE));
  setter.join();
}

TEST(Event, WaitAnyNamesTheEventThatWasSet) {
  Event a(false), b(true);
  Event* both[] = {&a, &b};
  // With nothing set, the result is -1 rather than an index.
  EXPECT_EQ(Event::WaitAny(both, 0), -1);
  b.Set();
  EXPECT_EQ(Event::WaitAny(both, 0), 1);
  b.Reset();
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    a.Set();
  });
  // Without a timeout this blocks until the helper thread sets the first event, giving index 0.
  EXPECT_EQ(Event::WaitAny(both), 0);
  setter.join();
  EXPECT_FALSE(a.Wait(0));  // consumed by WaitAny
  EXPECT_EQ(Event::WaitAny(both, 15), -1);
}

TEST(TaskMemory, BlocksCanBeResizedAndFreedAnywhere) {
  auto* p = static_cast<char*>(CoTaskMemAlloc(4));
  ASSERT_NE(p, nullptr);
  // Marks the last byte of the old block, so the check after growing it proves the content was
  // carried over.
  p[3] = 'x';
  p = static_cast<char*>(CoTaskMemRealloc(p, 64));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[3], 'x');
  CoTaskMemFree(p);
  CoTaskMemFree(nullptr);
}

}  // namespace
