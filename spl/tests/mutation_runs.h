#pragma once
// The three ways a format's mutation rows run a mutant: through the plain
// processor in reads of random sizes, through the in-place processor in
// random pieces, and through the probe (whole and a prefix, each in a block
// of exactly its size, so a read past it is caught by the sanitizers).

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "spl/base_event.h"
#include "spl/base_notify.h"
#include "spl/stream_state_helper.h"
#include "spl/tests/feed.h"

namespace spl_test {

// Every announced unit has an event inside the input; Check adds what a
// format requires of its headers.
class MutantEventChecker : public SPL::BaseNotify {
 public:
  explicit MutantEventChecker(size_t size) : size_(static_cast<int64_t>(size)) {}
  void Notify(SPL::StreamStateHelper* source) override {
    const SPL::BaseEvent* event = source->GetEvent();
    ASSERT_NE(event, nullptr);
    EXPECT_GE(event->GetOffset(), 0);
    EXPECT_LT(event->GetOffset(), size_);
    EXPECT_GE(event->GetSize(), 4u);
    Check(*event);
  }

 protected:
  virtual void Check(const SPL::BaseEvent& event) { (void)event; }

 private:
  int64_t size_;
};

template <class Processor, class Checker>
void RunMutantWhole(const std::vector<uint8_t>& mutant, std::mt19937& rng) {
  Processor processor;
  Checker checker(mutant.size());
  processor.GetStream().AddListener(&checker);
  Feed(processor, mutant.data(), mutant.size(),
       {.bufferCapacity = 64 * 1024, .nextChunk = [&rng] { return 1 + rng() % 9000; }});
}

template <class InPlace, class Checker>
void RunMutantInPieces(const std::vector<uint8_t>& mutant, std::mt19937& rng) {
  auto processor = std::make_unique<InPlace>(256 * 1024);
  Checker checker(mutant.size());
  processor->GetStream().AddListener(&checker);
  FeedPieces(*processor, mutant.data(), mutant.size(), [&rng] { return 1 + rng() % 400; });
}

template <class Probe>
void RunMutantProbe(const std::vector<uint8_t>& mutant, std::mt19937& rng) {
  for (size_t size : {mutant.size(), std::min<size_t>(mutant.size(), rng() % 4096)}) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
    std::copy_n(mutant.begin(), size, copy.get());
    Probe probe;
    probe.Detect(copy.get(), static_cast<uint32_t>(size));
    if (size) {
      EXPECT_GE(probe.GetResumePos(), copy.get());
      EXPECT_LE(probe.GetResumePos(), copy.get() + size);
    }
    const Probe copied(probe);
    EXPECT_EQ(copied.IsDetected(), probe.IsDetected());
  }
}

}  // namespace spl_test
