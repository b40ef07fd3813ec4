// H.264 found in PES packets: the payload detector picks it out of a video
// stream id and the program stream parses it like the bare stream.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "spl/base_notify.h"
#include "spl/es_kind.h"
#include "spl/h264/h264_stream.h"
#include "spl/pes/detect_streams.h"
#include "spl/tests/h264_run.h"
#include "spl/tests/mux_builder.h"
#include "spl/tests/ps_run.h"
#include "tests/support/test_data.h"

namespace {

using namespace spl_test;

// The fixture in PES packets of 2000 bytes of stream 0xE0, each behind a
// pack header.
std::vector<uint8_t> ProgramStream(const std::vector<uint8_t>& es) {
  std::vector<uint8_t> file;
  int64_t scr = 0;
  for (size_t at = 0; at < es.size(); at += 2000) {
    // The last chunk is cut at the end of the data, so 4500 bytes give packets of 2000, 2000 and
    // 500.
    const std::vector<uint8_t> chunk(es.begin() + static_cast<std::ptrdiff_t>(at),
                                     es.begin() + static_cast<std::ptrdiff_t>(std::min(es.size(), at + 2000)));
    // The clock is raised before it is written: the first pack carries 1000, the second 2000.
    for (const auto& part : {PackHeader(scr += 1000), PesPacket(0xE0, chunk)}) file.insert(file.end(), part.begin(), part.end());
  }
  return file;
}

// Listens to the program stream and records the units of every H.264
// stream it announces.
class H264Adopter : public SPL::BaseNotify {
 public:
  // Units announced before a listener is added never reach it, so the recorder is attached as soon
  // as the new stream is announced. An inner stream of another format fails the cast and is not
  // counted.
  void Notify(SPL::StreamStateHelper* source) override {
    auto* ps = dynamic_cast<SPL_PS::PSProgramStream*>(source);
    if (!ps || source->GetState() != SPL_PS::ProgramStream_NewStream || !ps->GetNewStream()) return;
    if (auto* h264 = dynamic_cast<SPL_H264::H264Stream*>(ps->GetNewStream()->GetInnerStream())) {
      h264->AddListener(&recorder);
      ++streams;
    }
  }
  H264Recorder recorder;
  int streams = 0;
};

// Offsets stay out of the lines: the same slice lies further into the program stream than into the
// bare one, because pack and PES headers come before it. Only names and values can be compared.
std::vector<std::string> SliceFields(const std::vector<H264Event>& events) {
  std::vector<std::string> lines;
  for (const auto& e : events) {
    if (e.state != SPL_H264::Slice) continue;
    std::string line;
    for (const auto& [name, value] : SyntaxFields(e)) line += name + "=" + std::to_string(value) + " ";
    lines.push_back(line);
  }
  return lines;
}

TEST(H264InPes, VideoStreamIdWithoutAHintIsDetectedAsH264) {
  const auto es = test_support::ReadTestData("es_h264.264");
  SPL::DetectStreams detector(SPL::StreamID(0, 0xE0, 0, 0, false), SPL::ESKind_None);
  // Twenty pieces of 2000 bytes are read without a size check, so the fixture must hold at least
  // 40,000 bytes.
  for (size_t at = 0; at < 40'000; at += 2000) detector.Feed(es.data() + at, 2000, true);
  EXPECT_TRUE(detector.IsDetected(true));
  EXPECT_EQ(detector.GetDetectedFormat(), SPL::ESKind_H264);
  // A field from inside the parameter set shows that the probe parsed it, beyond naming the
  // format.
  EXPECT_EQ(detector.GetH264Probe().GetSeqParSet().profile_idc, 100);
}

TEST(H264InPes, MpegVideoStaysMpegVideo) {
  const auto es = test_support::ReadTestData("ves_mpeg2.m2v");
  // The stream id is again 0xE0 and no hint is given, so only the payload can tell the two formats
  // apart.
  SPL::DetectStreams detector(SPL::StreamID(0, 0xE0, 0, 0, false), SPL::ESKind_None);
  for (size_t at = 0; at < 40'000; at += 2000) detector.Feed(es.data() + at, 2000, true);
  EXPECT_TRUE(detector.IsDetected(true));
  EXPECT_EQ(detector.GetDetectedFormat(), SPL::ESKind_MPEGVideo);
}

TEST(H264InPes, ProgramStreamParsesEverySliceOfTheBareStream) {
  const auto es = test_support::ReadTestData("es_h264_slices8.264");
  const auto file = ProgramStream(es);
  auto processor = std::make_unique<PSProcessor>();
  H264Adopter adopter;
  processor->GetStream().AddListener(&adopter);
  MuxRecorder mux;
  RunSessionLike(*processor, file, mux, {.nextChunk = [] { return 65'536u; }}, 200'000);
  EXPECT_EQ(adopter.streams, 1);
  const auto expected = SliceFields(RunH264(es));
  // Two empty lists would compare equal, so the bare stream must yield slices first.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(SliceFields(adopter.recorder.events), expected);
}

}  // namespace
