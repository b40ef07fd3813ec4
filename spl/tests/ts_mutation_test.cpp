// The transport-stream demultiplexer and probe in the mutation loop. Every
// announced packet, table and PES unit must lie in the input and carry the
// input's own byte at its offset, every payload piece the input's bytes,
// whatever damage the mutant has, however the reads cut it, and wherever the
// pre-scan ends.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "spl/base_notify.h"
#include "spl/ps/ps_program_stream.h"
#include "spl/tests/mutation.h"
#include "spl/tests/ts_builder.h"
#include "spl/tests/ts_recorder.h"
#include "spl/ts/ts_stream_descriptor.h"
#include "spl/ts/ts_stream_pid.h"
#include "tests/support/test_data.h"

namespace {

using namespace spl_test;

class Checker : public SPL::BaseNotify {
 public:
  explicit Checker(const std::vector<uint8_t>& input) : input_(input) {}

  void Notify(SPL::StreamStateHelper* source) override {
    Follow(source);
    const SPL::BaseEvent* event = source->GetEvent();
    if (!event || event->GetSize() == 0) return;
    const int64_t size = static_cast<int64_t>(input_.size());
    ASSERT_GE(event->GetOffset(), 0);
    ASSERT_LT(event->GetOffset(), size);
    ASSERT_NE(event->GetData(), nullptr);
    EXPECT_EQ(event->GetData()[0], input_[static_cast<size_t>(event->GetOffset())]) << "at " << event->GetOffset();
    if (dynamic_cast<SPL_TS::TSTransportStream*>(source)) {
      // A packet holds its 188 bytes.
      ASSERT_GE(event->GetSize(), 188u);
      ASSERT_LE(event->GetOffset() + 188, size);
    }
    if (source->GetState() == SPL_PS::PESStream_Payload && dynamic_cast<SPL_PS::PSPESStream*>(source)) {
      ASSERT_LE(event->GetOffset() + event->GetSize(), size);
      EXPECT_TRUE(std::equal(event->GetData(), event->GetData() + event->GetSize(),
                             input_.begin() + static_cast<std::ptrdiff_t>(event->GetOffset())));
    }
  }

 private:
  // Listens to each new PID stream's program stream and to each stream it
  // announces.
  void Follow(SPL::StreamStateHelper* source) {
    if (auto* ts = dynamic_cast<SPL_TS::TSTransportStream*>(source)) {
      if (ts->GetStateValue() != SPL_TS::TransportStream_NewPIDStream) return;
      if (auto* pid = dynamic_cast<SPL_TS::TSStreamPID*>(ts->GetNewPIDStream())) pid->GetProgramStream().AddListener(this);
      return;
    }
    auto* ps = dynamic_cast<SPL_PS::PSProgramStream*>(source);
    if (!ps || ps->GetStateValue() != SPL_PS::ProgramStream_NewStream || !ps->GetNewStream()) return;
    for (SPL::BaseStream* s : {static_cast<SPL::BaseStream*>(ps->GetNewStream()), ps->GetNewStream()->GetInnerStream()})
      if (auto* state = dynamic_cast<SPL::StreamStateHelper*>(s)) state->AddListener(this);
  }

  const std::vector<uint8_t>& input_;
};

// Session-like: the packet size the probe finds, a pre-scan over a random
// part, the end of detection, and the parse from the start in random reads.
void RunTransportStream(const std::vector<uint8_t>& mutant, std::mt19937& rng) {
  auto processor = std::make_unique<TSProcessor>();
  SPL_TS::TSStreamDescriptor probe;
  if (probe.Detect(mutant.data(), static_cast<uint32_t>(mutant.size()))) {
    processor->GetConsumer().SetPacketSize(static_cast<uint8_t>(probe.GetPacketSize()));
    processor->GetParser().SetPacketSize(static_cast<uint8_t>(probe.GetPacketSize()));
  }
  Checker checker(mutant);
  processor->GetStream().AddListener(&checker);
  FeedPrescanAndParse(*processor, mutant.data(), mutant.size(), rng);
}

// The probe over the whole mutant and a prefix, each in a block of exactly
// its size.
void RunProbe(const std::vector<uint8_t>& mutant, std::mt19937& rng) {
  for (size_t size : {mutant.size(), std::min<size_t>(mutant.size(), rng() % 4096)}) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
    std::copy_n(mutant.begin(), size, copy.get());
    SPL_TS::TSStreamDescriptor probe;
    probe.Detect(copy.get(), static_cast<uint32_t>(size));
  }
}

std::vector<MutationTarget> Targets() {
  std::vector<MutationTarget> targets;
  for (const char* fixture : {"ts_mpeg2_mp2.ts", "ts_h264_aac.ts", "ts_mpeg2_ac3.ts", "ts_mpeg2_ac3_system_b.ts",
                              "ts_two_programs.ts", "ts_mpeg4_aac.ts", "ts_s302m.ts", "m2ts_h264_ac3.m2ts"}) {
    targets.push_back({fixture, "TransportStream", &RunTransportStream});
    targets.push_back({fixture, "Probe", &RunProbe});
  }
  return targets;
}

INSTANTIATE_TEST_SUITE_P(TransportStreams, ParserMutation, testing::ValuesIn(Targets()), MutationTargetName);

TEST(BuiltTransportStreamMutation, PacketsOf204BytesSurviveMutants) {
  auto ts = test_support::ReadTestData("ts_mpeg2_mp2.ts");
  ts.resize(188 * 400);
  RunMutants(WithPacketSize(ts, 204), &RunTransportStream);
}

TEST(BuiltTransportStreamMutation, SectionsOverManyPacketsSurviveMutants) {
  // PAT, a PMT in pieces of 20 bytes that names many streams, and
  // descriptors of every kind the demultiplexer reads.
  std::vector<PmtStream> streams;
  for (uint16_t i = 0; i < 40; ++i)
    streams.push_back({static_cast<uint8_t>(i % 2 ? 0x06 : 0x03), static_cast<uint16_t>(0x100 + i),
                       i % 2 ? Registration(i % 4 == 1 ? "BSSD" : "AC-3") : std::vector<uint8_t>{0x59, 0x00}});
  uint8_t pat = 0, pmt = 0;
  std::vector<uint8_t> ts;
  for (int round = 0; round < 5; ++round) {
    const auto p = SectionPackets(0, PatSection({{1, 0x1000}, {2, 0x1001}}), pat);
    ts.insert(ts.end(), p.begin(), p.end());
    const auto m = SectionPackets(0x1000, PmtSection(1, 0x100, streams), pmt, 20);
    ts.insert(ts.end(), m.begin(), m.end());
  }
  RunMutants(ts, &RunTransportStream);
}

}  // namespace
