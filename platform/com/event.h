#pragma once
// A waitable event: the stand-in for every event handle the components pass
// around. A manual-reset event stays set until Reset; an auto-reset event is
// consumed by the one wait it releases.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

constexpr uint32_t INFINITE = 0xFFFFFFFFu;

class Event {
 public:
  explicit Event(bool manualReset = true, bool initiallySet = false);
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  ~Event();

  void Set();
  void Reset();
  // True when the event was (or became) set within `ms` milliseconds;
  // INFINITE waits without a time limit.
  bool Wait(uint32_t ms = INFINITE);
  // True when set, without waiting (an auto-reset event is consumed).
  bool Check() { return Wait(0); }

  // Waits until one of `events` is set: its index, or -1 after `ms`.
  static int WaitAny(std::span<Event* const> events, uint32_t ms = INFINITE);

 private:
  struct Waiter;
  bool TakeLocked();

  std::mutex mutex_;
  std::condition_variable cv_;
  bool manual_;
  bool set_;
  std::vector<Waiter*> waiters_;  // WaitAny calls waiting on this event
};
