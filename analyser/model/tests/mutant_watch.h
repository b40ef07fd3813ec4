#pragma once
// Names the input that was running when a mutation test dies or hangs, where
// a test failure message cannot: a crash (the sanitizers' report, a fatal
// signal, an abort) prints the current description to stderr, and a watchdog
// aborts with it once one input has run longer than the time limit or the
// process's resident memory has grown past the memory limit (sampled every
// few milliseconds). The sanitizer build also aborts on any single
// allocation above that limit: sizes taken from a broken length field. With
// VELORAN_SAVE_MUTANT=path in the environment, each input is also written to
// that file before it runs, so the one that killed the process is left there.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace model_test {

class MutantWatch {
 public:
  struct Limits {
    std::chrono::seconds time;
    size_t memory;  // bytes
  };
  explicit MutantWatch(Limits limits);
  MutantWatch(const MutantWatch&) = delete;
  MutantWatch& operator=(const MutantWatch&) = delete;
  ~MutantWatch();

  // The input described by `what` starts running.
  void Begin(const std::string& what, const std::vector<uint8_t>& bytes);
  // It has ended.
  void End();

 private:
  void Watch();

  Limits limits_;
  size_t residentAtBegin_ = 0;
  std::mutex lock_;
  std::condition_variable changed_;
  bool running_ = false;
  bool stop_ = false;
  uint64_t generation_ = 0;
  std::thread watchdog_;
};

}  // namespace model_test
