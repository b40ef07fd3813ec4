// The program-stream, MPEG-1 system and PVA parsers and probes in the
// mutation loop. Every announced unit and payload piece must lie in the
// input and carry the input's own bytes at its offset, whatever damage the
// mutant has, however the reads cut it, and wherever the pre-scan ends (the
// streams found later are converted during the parse).

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "spl/base_notify.h"
#include "spl/parser_processor.h"
#include "spl/ps/detect_pes.h"
#include "spl/pva/pva_parser.h"
#include "spl/pva/pva_parser_consumer.h"
#include "spl/pva/pva_stream.h"
#include "spl/pva/pva_stream_descriptor.h"
#include "spl/ss/ss_parser_consumer.h"
#include "spl/ss/ss_system_stream.h"
#include "spl/ss/ss_system_stream_descriptor.h"
#include "spl/tests/mutation.h"
#include "spl/tests/mux_builder.h"
#include "spl/tests/ps_run.h"
#include "tests/support/test_data.h"

namespace {

using namespace spl_test;

using SSProcessor =
    SPL::ParserProcessor<SPL_PS::PSProgramStreamParser, SPL_SS::SSParserConsumer, SPL_SS::SSSystemStream>;
using PVAProcessor = SPL::ParserProcessor<SPL_PVA::PVAParser, SPL_PVA::PVAParserConsumer, SPL_PVA::PVAStream>;

// Checks every event of a container and of the streams it announces.
class Checker : public SPL::BaseNotify {
 public:
  explicit Checker(const std::vector<uint8_t>& input) : input_(input) {}
  void Notify(SPL::StreamStateHelper* source) override {
    if (SPL::BaseStream* stream = NewStream(source)) {
      for (SPL::BaseStream* s : {stream, stream->GetInnerStream()})
        if (auto* state = dynamic_cast<SPL::StreamStateHelper*>(s)) state->AddListener(this);
    }
    const SPL::BaseEvent* event = source->GetEvent();
    if (!event) return;
    const int64_t size = static_cast<int64_t>(input_.size());
    ASSERT_GE(event->GetOffset(), 0);
    if (event->GetSize() == 0) return;
    ASSERT_LT(event->GetOffset(), size);
    ASSERT_NE(event->GetData(), nullptr);
    EXPECT_EQ(event->GetData()[0], input_[static_cast<size_t>(event->GetOffset())]) << "at " << event->GetOffset();
    // Payload pieces are the input's bytes themselves.
    if (source->GetState() == 1 && IsPacketStream(source)) {
      ASSERT_LE(event->GetOffset() + event->GetSize(), size);
      EXPECT_TRUE(std::equal(event->GetData(), event->GetData() + event->GetSize(),
                             input_.begin() + static_cast<std::ptrdiff_t>(event->GetOffset())));
    }
  }

 private:
  static SPL::BaseStream* NewStream(SPL::StreamStateHelper* source) {
    if (auto* ps = dynamic_cast<SPL_PS::PSProgramStream*>(source))
      return ps->GetStateValue() == SPL_PS::ProgramStream_NewStream ? ps->GetNewStream() : nullptr;
    if (auto* ss = dynamic_cast<SPL_SS::SSSystemStream*>(source))
      return ss->GetStateValue() == SPL_SS::SystemStream_NewStream ? ss->GetNewStream() : nullptr;
    if (auto* pva = dynamic_cast<SPL_PVA::PVAStream*>(source))
      return pva->GetStateValue() == SPL_PVA::PVAStream_NewStream ? pva->GetNewStream() : nullptr;
    return nullptr;
  }
  static bool IsPacketStream(SPL::StreamStateHelper* source) {
    return dynamic_cast<SPL_PS::PSPESStream*>(source) || dynamic_cast<SPL_SS::SSESStream*>(source) ||
           dynamic_cast<SPL_PVA::PVAEStream*>(source);
  }

  const std::vector<uint8_t>& input_;
};

// Session-like: a pre-scan over a random part, the end of detection, and
// the parse from the start in random reads.
template <class Processor>
void RunPipeline(const std::vector<uint8_t>& mutant, std::mt19937& rng) {
  auto processor = std::make_unique<Processor>();
  Checker checker(mutant);
  processor->GetStream().AddListener(&checker);
  FeedPrescanAndParse(*processor, mutant.data(), mutant.size(), rng);
}

// The probes over the whole mutant and a prefix, each in a block of
// exactly its size.
void RunProbes(const std::vector<uint8_t>& mutant, std::mt19937& rng) {
  for (size_t size : {mutant.size(), std::min<size_t>(mutant.size(), rng() % 4096)}) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
    std::copy_n(mutant.begin(), size, copy.get());
    const uint32_t n = static_cast<uint32_t>(size);
    SPL_PS::DetectPES::IsProgramStream(copy.get(), n);
    SPL_PS::DetectPES::IsPESStream(copy.get(), n);
    SPL_SS::SSSystemStreamDescriptor ss;
    ss.Detect(copy.get(), n);
    ss.DetectPackets(copy.get(), n);
    SPL_PVA::PVAStreamDescriptor pva;
    pva.Detect(copy.get(), n);
  }
}

std::vector<MutationTarget> Targets() {
  std::vector<MutationTarget> targets;
  for (const char* fixture : {"ps_mp2.vob", "ps_ac3.vob", "ps_lpcm.vob", "ps_two_video.mpg"}) {
    targets.push_back({fixture, "ProgramStream", &RunPipeline<PSProcessor>});
    targets.push_back({fixture, "Probes", &RunProbes});
  }
  targets.push_back({"sys_mpeg1.mpg", "SystemStream", &RunPipeline<SSProcessor>});
  targets.push_back({"sys_mpeg1.mpg", "Probes", &RunProbes});
  return targets;
}

INSTANTIATE_TEST_SUITE_P(Multiplexes, ParserMutation, testing::ValuesIn(Targets()), MutationTargetName);

TEST(BuiltMultiplexMutation, PvaFileSurvivesMutants) {
  auto video = test_support::ReadTestData("ves_mpeg2.m2v");
  video.resize(60'000);
  auto audio = test_support::ReadTestData("a_mp2.mp2");
  audio.resize(20 * 1152);
  const auto file = PvaFile(video, audio, 1152);
  RunMutants(file, &RunPipeline<PVAProcessor>);
  RunMutants(file, &RunProbes);
}

TEST(BuiltMultiplexMutation, DvdSubStreamsSurviveMutants) {
  std::vector<uint8_t> file;
  for (int round = 0; round < 20; ++round) {
    for (uint8_t id : {0xA0, 0x20, 0xA1}) {
      const auto payload = SPL::IsSubStreamLPCM(id) ? Join({LpcmHeader(id, 2), std::vector<uint8_t>(300, 0x10)})
                                                     : Join({{id}, SubPictureUnit(200)});
      const auto unit = Join({PackHeader(round * 3000), PesPacket(0xBD, payload, WithPts(round * 3000))});
      file.insert(file.end(), unit.begin(), unit.end());
    }
  }
  RunMutants(file, &RunPipeline<PSProcessor>);
}

}  // namespace
