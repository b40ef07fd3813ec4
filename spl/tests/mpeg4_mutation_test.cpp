// The MPEG-4 visual parsers in the mutation loop.

#include <gtest/gtest.h>

#include <memory>

#include "spl/mpeg4/mpeg4_stream_descriptor.h"
#include "spl/tests/mpeg4_run.h"
#include "spl/tests/mutation.h"

namespace {

using namespace spl_test;

// Every announced unit lies inside the input and carries a valid header.
class Checker : public SPL::BaseNotify {
 public:
  explicit Checker(size_t size) : size_(static_cast<int64_t>(size)) {}
  void Notify(SPL::StreamStateHelper* source) override {
    const SPL::BaseEvent* event = source->GetEvent();
    ASSERT_NE(event, nullptr);
    EXPECT_GE(event->GetOffset(), 0);
    EXPECT_LT(event->GetOffset(), size_);
    EXPECT_GE(event->GetSize(), 4u);
    if (auto* vop = dynamic_cast<const SPL::BaseEventParser<SPL_MPEG4::MPEG4HdrVidObjPlane>*>(event)) {
      EXPECT_TRUE(vop->GetHeader()->IsValid());
    }
    if (auto* vol = dynamic_cast<const SPL::BaseEventParser<SPL_MPEG4::MPEG4HdrVidObjLayer>*>(event)) {
      EXPECT_TRUE(vol->GetHeader()->IsValid());
      EXPECT_NE(vol->GetHeader()->vop_time_increment_resolution, 0);
    }
  }

 private:
  int64_t size_;
};

void RunPlain(const std::vector<uint8_t>& mutant, std::mt19937& rng) {
  Mpeg4Processor processor;
  Checker checker(mutant.size());
  processor.GetStream().AddListener(&checker);
  Feed(processor, mutant.data(), mutant.size(),
       {.bufferCapacity = 64 * 1024, .nextChunk = [&rng] { return 1 + rng() % 9000; }});
}

void RunInPlace(const std::vector<uint8_t>& mutant, std::mt19937& rng) {
  auto processor = std::make_unique<Mpeg4InPlace>(256 * 1024);
  Checker checker(mutant.size());
  processor->GetStream().AddListener(&checker);
  FeedPieces(*processor, mutant.data(), mutant.size(), [&rng] { return 1 + rng() % 400; });
}

void RunProbe(const std::vector<uint8_t>& mutant, std::mt19937& rng) {
  // Over the whole mutant and over a prefix, each in a block of exactly its size.
  for (size_t size : {mutant.size(), std::min<size_t>(mutant.size(), rng() % 4096)}) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
    std::copy_n(mutant.begin(), size, copy.get());
    SPL_MPEG4::MPEG4StreamDescriptor probe;
    probe.Detect(copy.get(), static_cast<uint32_t>(size));
    if (size) {
      EXPECT_GE(probe.GetResumePos(), copy.get());
      EXPECT_LE(probe.GetResumePos(), copy.get() + size);
    }
  }
}

std::vector<MutationTarget> Targets() {
  std::vector<MutationTarget> targets;
  for (const char* fixture : {"es_mpeg4.m4v", "es_mpeg4_dp.m4v", "es_mpeg4_mpeg_quant.m4v"}) {
    targets.push_back({fixture, "Plain", &RunPlain});
    targets.push_back({fixture, "InPlace", &RunInPlace});
    targets.push_back({fixture, "Probe", &RunProbe});
  }
  return targets;
}

INSTANTIATE_TEST_SUITE_P(Mpeg4, ParserMutation, testing::ValuesIn(Targets()), MutationTargetName);

}  // namespace
