#pragma once
// Polls a condition until it holds or the time is up, so a test waiting on
// another thread fails instead of hanging.

#include <chrono>
#include <thread>

namespace dshow_test {

template <class Pred>
bool BoundedWait(Pred pred, int ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= deadline) return pred();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace dshow_test
