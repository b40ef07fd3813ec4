// The MPEG-1/2 video parsers in the mutation loop.

#include <gtest/gtest.h>

#include <memory>

#include "spl/base_notify.h"
#include "spl/tests/mutation.h"
#include "spl/tests/ves_run.h"
#include "spl/ves/ves_stream_detector.h"

namespace {

using namespace spl_test;

// Every announced unit lies inside the input and carries a valid header.
class Checker : public SPL::BaseNotify {
 public:
  // The size is kept signed so that Notify compares it with the signed event offset without mixing
  // signedness.
  explicit Checker(size_t size) : size_(static_cast<int64_t>(size)) {}
  void Notify(SPL::StreamStateHelper* source) override {
    const SPL::BaseEvent* event = source->GetEvent();
    ASSERT_NE(event, nullptr);
    EXPECT_GE(event->GetOffset(), 0);
    EXPECT_LT(event->GetOffset(), size_);
    // An MPEG start code alone takes four bytes (00 00 01 and the code byte), so an announced unit
    // cannot be shorter.
    EXPECT_GE(event->GetSize(), 4u);
  }

 private:
  int64_t size_;
};

// Chunks of 1 to 9000 bytes drawn from rng move the places where a header is cut between two
// reads; the checker must live until Feed returns, as it is registered by address.
void RunPlain(const std::vector<uint8_t>& mutant, std::mt19937& rng) {
  VesProcessor processor;
  Checker checker(mutant.size());
  processor.GetStream().AddListener(&checker);
  Feed(processor, mutant.data(), mutant.size(), {.bufferCapacity = 64 * 1024, .nextChunk = [&rng] { return 1 + rng() % 9000; }});
}

// Takes the mutant through the in-place processor in pieces of 1 to 400 bytes, so that headers are
// cut far more often than in RunPlain.
void RunInPlace(const std::vector<uint8_t>& mutant, std::mt19937& rng) {
  auto processor = std::make_unique<VesInPlace>(256 * 1024);
  Checker checker(mutant.size());
  processor->GetStream().AddListener(&checker);
  FeedPieces(*processor, mutant.data(), mutant.size(), [&rng] { return 1 + rng() % 400; });
}

void RunProbe(const std::vector<uint8_t>& mutant, std::mt19937& rng) {
  // Over the whole mutant and over a prefix, each in a block of exactly its size.
  for (size_t size : {mutant.size(), std::min<size_t>(mutant.size(), rng() % 2048)}) {
    // A size of 0 still gets one byte of storage, while Detect is told the true size and must cope
    // with empty input.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
    std::copy_n(mutant.begin(), size, copy.get());
    SPL_VES::VESStreamDetector probe;
    probe.Detect(copy.get(), static_cast<uint32_t>(size));
    // A copied detector has to carry over the verdict reached by the one it was made from.
    SPL_VES::VESStreamDetector copied(probe);
    EXPECT_EQ(copied.IsDetected(), probe.IsDetected());
  }
}

// Pairs each of the five fixtures with each of the three runners, which gives 15 targets.
std::vector<MutationTarget> Targets() {
  std::vector<MutationTarget> targets;
  for (const char* fixture : {"ves_mpeg2.m2v", "ves_mpeg2_interlaced.m2v", "ves_mpeg2_422.m2v",
                              "ves_mpeg2_matrices.m2v", "ves_mpeg1.m1v"}) {
    targets.push_back({fixture, "Plain", &RunPlain});
    targets.push_back({fixture, "InPlace", &RunInPlace});
    targets.push_back({fixture, "Probe", &RunProbe});
  }
  return targets;
}

INSTANTIATE_TEST_SUITE_P(Ves, ParserMutation, testing::ValuesIn(Targets()), MutationTargetName);

}  // namespace
