// The H.264 parsers in the mutation loop.

#include <gtest/gtest.h>

#include <memory>

#include "spl/base_event_parser.h"
#include "spl/base_notify.h"
#include "spl/h264/h264_state_slices.h"
#include "spl/h264/h264_stream_descriptor.h"
#include "spl/tests/h264_run.h"
#include "spl/tests/mutation.h"

namespace {

using namespace spl_test;
using namespace SPL_H264;

// Every announced unit lies inside the input and carries a valid header;
// slices go through the picture tracker with the stream's own sets.
class Checker : public SPL::BaseNotify {
 public:
  // Keeps a reference to the consumer, so the processor that owns it has to outlive the calls to
  // Notify.
  Checker(size_t size, const H264ParserConsumer& consumer) : size_(static_cast<int64_t>(size)), consumer_(consumer) {}
  void Notify(SPL::StreamStateHelper* source) override {
    const SPL::BaseEvent* event = source->GetEvent();
    ASSERT_NE(event, nullptr);
    EXPECT_GE(event->GetOffset(), 0);
    EXPECT_LT(event->GetOffset(), size_);
    // The shortest unit is a start code of three bytes and the NAL header byte.
    EXPECT_GE(event->GetSize(), 4u);
    // Other kinds of unit get only the checks on offset and size above.
    if (auto* slice = dynamic_cast<const SPL::BaseEventParser<H264HdrSlice>*>(event)) {
      const H264HdrSlice& h = *slice->GetHeader();
      EXPECT_TRUE(h.IsValid());
      // The slice names its PPS and the PPS its SPS. Both are looked up while the slice is being
      // announced, because later units may replace them. A missing set ends this call, not the
      // run.
      const H264HdrPictParSet* pps = consumer_.GetParameterSets().GetPictParSet(h.pic_parameter_set_id);
      ASSERT_NE(pps, nullptr);
      const H264HdrSeqParSet* sps = consumer_.GetParameterSets().GetSeqParSet(pps->seq_parameter_set_id);
      ASSERT_NE(sps, nullptr);
      slices_.AddSlice(h, *sps);
    }
  }

 private:
  int64_t size_;
  const H264ParserConsumer& consumer_;
  // Lives as long as the checker, so each slice is judged against those before it.
  H264StateSlices slices_;
};

void RunPlain(const std::vector<uint8_t>& mutant, std::mt19937& rng) {
  H264Processor processor;
  Checker checker(mutant.size(), processor.GetConsumer());
  processor.GetStream().AddListener(&checker);
  // Reads of 1 to 9000 bytes move the refill points through the mutant, so headers get cut at
  // varying places.
  Feed(processor, mutant.data(), mutant.size(), {.bufferCapacity = 64 * 1024, .nextChunk = [&rng] { return 1 + rng() % 9000; }});
}

void RunInPlace(const std::vector<uint8_t>& mutant, std::mt19937& rng) {
  auto processor = std::make_unique<H264InPlace>(256 * 1024);
  Checker checker(mutant.size(), processor->GetConsumer());
  processor->GetStream().AddListener(&checker);
  // Pieces of at most 400 bytes make units span several of them.
  FeedPieces(*processor, mutant.data(), mutant.size(), [&rng] { return 1 + rng() % 400; });
}

void RunProbe(const std::vector<uint8_t>& mutant, std::mt19937& rng) {
  // Over the whole mutant and over a prefix, each in a block of exactly its size.
  for (size_t size : {mutant.size(), std::min<size_t>(mutant.size(), rng() % 4096)}) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
    std::copy_n(mutant.begin(), size, copy.get());
    H264StreamDescriptor probe;
    // The result is ignored, since a mutant may or may not be detected. What counts is that the
    // probe stays inside the block and that a copy agrees with it.
    probe.Detect(copy.get(), static_cast<uint32_t>(size));
    const H264StreamDescriptor copied(probe);
    EXPECT_EQ(copied.IsDetected(), probe.IsDetected());
  }
}

std::vector<MutationTarget> Targets() {
  std::vector<MutationTarget> targets;
  for (const char* fixture :
       {"es_h264.264", "es_h264_interlaced.264", "es_h264_hrd.264", "es_h264_444.264", "es_h264_cavlc_id3.264"}) {
    // Each fixture is run along all three paths, which makes fifteen targets.
    targets.push_back({fixture, "Plain", &RunPlain});
    targets.push_back({fixture, "InPlace", &RunInPlace});
    targets.push_back({fixture, "Probe", &RunProbe});
  }
  return targets;
}

INSTANTIATE_TEST_SUITE_P(H264, ParserMutation, testing::ValuesIn(Targets()), MutationTargetName);

}  // namespace
