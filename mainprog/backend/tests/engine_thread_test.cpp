// The control thread: commands in order, the latest seek winning, and a
// stop that neither runs what waits nor hangs.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include "mainprog/backend/engine_thread.h"
#include "platform/com/event.h"

namespace {

using Latest = EngineThread::Latest;

// Filled on the engine thread and read by the test, hence the lock and the copy.
class Log {
 public:
  void Add(int v) {
    std::lock_guard lock(mutex_);
    values_.push_back(v);
  }
  std::vector<int> Values() {
    std::lock_guard lock(mutex_);
    return values_;
  }

 private:
  std::mutex mutex_;
  std::vector<int> values_;
};

TEST(EngineThread, RunsCommandsInTheOrderGiven) {
  EngineThread engine;
  Log log;
  for (int i = 0; i < 50; ++i) engine.Post([&log, i] { log.Add(i); });
  // Queued behind the 50 commands, so its return means they have all run.
  engine.RunAndWait([] {});
  std::vector<int> expected(50);
  for (int i = 0; i < 50; ++i) expected[size_t(i)] = i;
  EXPECT_EQ(log.Values(), expected);
}

// Seeks 1 to 199 are replaced while the first command blocks. The survivor, 200, runs after -1, so
// a replacement goes to the back of the queue and doesn't inherit the old place. The two kinds
// don't displace each other: -3 replaces only -2.
TEST(EngineThread, TheLatestSeekReplacesTheWaitingOnesAndOtherCommandsStillRun) {
  EngineThread engine;
  Log log;
  Event release(true, false);
  engine.Post([&] { release.Wait(5000); });  // a seek that takes its time
  for (int i = 1; i <= 200; ++i) {
    engine.Post(Latest::kPosition, [&log, i] { log.Add(i); });
    if (i == 100) engine.Post([&log] { log.Add(-1); });  // play, given meanwhile
  }
  engine.Post(Latest::kMbRect, [&log] { log.Add(-2); });
  engine.Post(Latest::kMbRect, [&log] { log.Add(-3); });
  release.Set();
  engine.RunAndWait([] {});
  EXPECT_EQ(log.Values(), (std::vector<int>{-1, 200, -3}));
}

TEST(EngineThread, StopDropsWaitingCommandsAndEndsTheRunningOne) {
  Log log;
  Event entered(true, false), release(true, false);
  auto engine = std::make_unique<EngineThread>();
  engine->Post([&] {
    entered.Set();
    release.Wait(200);
    log.Add(1);
  });
  engine->Post([&] { log.Add(2); });
  // The first command must be running before the engine goes, or it could be dropped too. Nobody
  // sets release, so it ends by its own 200 ms timeout and logs 1.
  ASSERT_TRUE(entered.Wait(5000));
  const auto start = std::chrono::steady_clock::now();
  engine.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(log.Values(), std::vector<int>{1});
}

// Stop comes at about 20 ms, while the first command still sleeps, so the waiting one never runs
// and its caller must be woken all the same.
TEST(EngineThread, WaitingForADroppedCommandEnds) {
  EngineThread engine;
  Event entered(true, false);
  engine.Post([&] {
    entered.Set();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  });
  ASSERT_TRUE(entered.Wait(5000));
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    engine.Stop();
  });
  bool ran = false;
  engine.RunAndWait([&] { ran = true; });
  stopper.join();
  EXPECT_FALSE(ran);
}

// Queued behind the outer command, the inner one could never start.
TEST(EngineThread, ACommandMayWaitForItselfOnTheEngineThread) {
  EngineThread engine;
  std::atomic<bool> inner = false;
  engine.RunAndWait([&] { engine.RunAndWait([&] { inner = true; }); });
  EXPECT_TRUE(inner);
}

}  // namespace
