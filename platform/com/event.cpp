#include "platform/com/event.h"

#include <algorithm>
#include <chrono>

struct Event::Waiter {
  std::mutex mutex;
  std::condition_variable cv;
  bool poked = false;
};

Event::Event(bool manualReset, bool initiallySet) : manual_(manualReset), set_(initiallySet) {}

Event::~Event() = default;

bool Event::TakeLocked() {
  if (!set_) return false;
  if (!manual_) set_ = false;
  return true;
}

void Event::Set() {
  // Everything happens under the lock: a waiter released by this call may
  // destroy the event (a stack event of a synchronous wait) as soon as it
  // can take the lock.
  std::lock_guard lock(mutex_);
  set_ = true;
  // Registered waiters outlive this call: a WaitAny unregisters under
  // mutex_ before it returns.
  for (Waiter* w : waiters_) {
    std::lock_guard wl(w->mutex);
    w->poked = true;
    w->cv.notify_all();
  }
  if (manual_) cv_.notify_all();
  else cv_.notify_one();
}

void Event::Reset() {
  std::lock_guard lock(mutex_);
  set_ = false;
}

bool Event::Wait(uint32_t ms) {
  std::unique_lock lock(mutex_);
  // A poll never sleeps: even an expired timed wait on a condition variable
  // goes through the kernel and can cost a scheduler round trip.
  if (ms == 0) return TakeLocked();
  auto ready = [this] { return set_; };
  if (ms == INFINITE) cv_.wait(lock, ready);
  else if (!cv_.wait_for(lock, std::chrono::milliseconds(ms), ready)) return false;
  return TakeLocked();
}

int Event::WaitAny(std::span<Event* const> events, uint32_t ms) {
  Waiter waiter;
  for (Event* e : events) {
    std::lock_guard lock(e->mutex_);
    e->waiters_.push_back(&waiter);
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms == INFINITE ? 0 : ms);
  int found = -1;
  for (;;) {
    {
      std::lock_guard wl(waiter.mutex);
      waiter.poked = false;
    }
    for (size_t i = 0; i < events.size() && found < 0; ++i) {
      std::lock_guard lock(events[i]->mutex_);
      if (events[i]->TakeLocked()) found = static_cast<int>(i);
    }
    if (found >= 0) break;
    std::unique_lock wl(waiter.mutex);
    if (ms == INFINITE) {
      waiter.cv.wait(wl, [&] { return waiter.poked; });
    } else if (!waiter.cv.wait_until(wl, deadline, [&] { return waiter.poked; })) {
      break;
    }
  }
  for (Event* e : events) {
    std::lock_guard lock(e->mutex_);
    auto& list = e->waiters_;
    list.erase(std::find(list.begin(), list.end(), &waiter));
  }
  return found;
}
