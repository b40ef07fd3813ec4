// The index builder's option set of the parsing library against the
// library's defaults: the same input, read under both, differs exactly
// where the options say (sub-stream ranges and unknown ids, LPCM agreement,
// sub-pictures at their first packet, PES time stamp markers, which formats
// get a stream), and the format-found hooks and stream cloning work.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "indexbuilder/spl_variant/container_processors.h"
#include "indexbuilder/spl_variant/index_spl_options.h"
#include "spl/pes/detect_streams.h"
#include "spl/pes/detect_streams_sub.h"
#include "spl/ps/ps_pes_packet.h"
#include "spl/parser_processor.h"
#include "spl/ps/ps_program_stream.h"
#include "spl/ps/ps_program_stream_parser.h"
#include "spl/ps/ps_program_stream_parser_consumer.h"
#include "spl/tests/mux_builder.h"
#include "tests/support/test_data.h"

namespace {

using namespace spl_test;
using SPL::DetectStreams;

// A packet start of a private stream 1 sub-stream: LPCM with its header
// (frequency code 1 = 96 kHz, channelsMinusOne 1), else the id and bytes
// that parse as no sub-picture unit.
std::vector<uint8_t> SubPacket(uint8_t id, uint8_t frequency = 0, uint8_t quantization = 0) {
  // Ids up to 0xBF all get a well-formed LPCM header, though the index rules end the range sooner.
  // The 0xB0 cases can then fail to detect only because of the id range, not because of the
  // header.
  if (id >= 0xA0 && id <= 0xBF) return Join({LpcmHeader(id, 3, quantization, frequency), std::vector<uint8_t>(64, 0)});
  return Join({{id}, std::vector<uint8_t>(64, 0)});
}

// One private stream 1 scenario: the packets are fed in order under one of the two rule sets, and
// the test compares both which sub-streams were tried and what came out of it.
struct SubStreamCase {
  const char* name;
  std::vector<std::vector<uint8_t>> packets;
  bool indexRules;
  std::vector<uint8_t> subDetectors;  // sub-stream ids that got a detector
  // Expected GetDetectedFormat() value. It is 0 where no format is settled, which can happen even
  // though a sub-stream got its detector, as with a single LPCM header under the index rules.
  int32_t detected;
};

class SubStreamRules : public testing::TestWithParam<SubStreamCase> {};

// A sub-detector is created when an id falls into a known range, and a format is settled only when
// the payload convinces that detector. The two are compared separately, so a case shows which of
// the two steps a rule changes.
TEST_P(SubStreamRules, DecideWhichSubStreamsAreDetected) {
  const SubStreamCase& c = GetParam();
  // Default-constructed rules are the library's own behaviour.
  const SPL::DetectionRules rules = c.indexRules ? SPL_INDEX::IndexDetectionRules() : SPL::DetectionRules();
  DetectStreams detector(SPL::StreamID(0, 0xBD, 0, 0, false), SPL::ESKind_Private1, rules);
  for (const auto& packet : c.packets) detector.Feed(packet.data(), static_cast<uint32_t>(packet.size()), true);
  // The return value is not checked because several cases expect nothing to be detected. What
  // counts is the state read below.
  detector.IsDetected(true);
  std::vector<uint8_t> ids;
  // The ids come in the container's iteration order. No case expects more than one, so the order
  // does not matter here.
  for (const auto& [id, sub] : detector.GetSubDetectors()) ids.push_back(id);
  EXPECT_EQ(ids, c.subDetectors);
  EXPECT_EQ(detector.GetDetectedFormat(), c.detected);
}

// Lies outside the sub-picture, AC-3 and LPCM id ranges, so neither rule set has a detector for
// it.
const uint8_t kUnknown = 0x50;

// Most cases come in pairs that feed the same packets under both rule sets. The AC-3 payload is
// all zeros and holds no sync word, so 0x88 gets a detector from the library but still ends at 0.
// The unknown id cases put two agreeing LPCM headers after or before it: enough to detect 0xA0
// under the index rules, so the result can only come from the unknown id.
INSTANTIATE_TEST_SUITE_P(
    Cases, SubStreamRules,
    testing::Values(
        SubStreamCase{"Ac3RangeEndLibrary", {SubPacket(0x88)}, false, {0x88}, 0},
        SubStreamCase{"Ac3RangeEndIndex", {SubPacket(0x88)}, true, {}, 0},
        SubStreamCase{"LpcmRangeEndLibrary", {SubPacket(0xB0)}, false, {0xB0}, SPL::ESKind_Private1},
        SubStreamCase{"LpcmRangeEndIndex", {SubPacket(0xB0)}, true, {}, 0},
        SubStreamCase{"UnknownIdPassedOverByLibrary", {SubPacket(kUnknown), SubPacket(0xA0)}, false, {0xA0},
                      SPL::ESKind_Private1},
        SubStreamCase{"UnknownIdEndsSubStreamsForIndex", {SubPacket(kUnknown), SubPacket(0xA0), SubPacket(0xA0)},
                      true, {}, SPL::ESKind_UnknownSubStream},
        SubStreamCase{"UnknownIdAfterDetectedSubStream", {SubPacket(0xA0), SubPacket(0xA0), SubPacket(kUnknown)},
                      true, {0xA0}, SPL::ESKind_UnknownSubStream},
        SubStreamCase{"OneLpcmHeaderLibrary", {SubPacket(0xA0)}, false, {0xA0}, SPL::ESKind_Private1},
        SubStreamCase{"OneLpcmHeaderIndex", {SubPacket(0xA0)}, true, {0xA0}, 0},
        SubStreamCase{"TwoAgreeingLpcmHeaders", {SubPacket(0xA0), SubPacket(0xA0)}, true, {0xA0},
                      SPL::ESKind_Private1},
        SubStreamCase{"TwoLpcmHeadersOfOtherRates", {SubPacket(0xA0, 0), SubPacket(0xA0, 1)}, true, {0xA0}, 0},
        SubStreamCase{"ReservedWordLengthIsImplausible", {SubPacket(0xA0, 0, 3), SubPacket(0xA0, 0, 3)}, true,
                      {0xA0}, 0},
        // A packet that ends after the sub-stream id has no sub-picture header.
        SubStreamCase{"SubPictureHeaderMustParseForLibrary", {{0x20}}, false, {0x20}, 0},
        SubStreamCase{"SubPictureAtFirstPacketForIndex", {{0x20}}, true, {0x20}, SPL::ESKind_Private1}),
    [](const testing::TestParamInfo<SubStreamCase>& info) { return std::string(info.param.name); });

// A detector that records the hooks it hears.
class HookRecorder : public DetectStreams {
 public:
  using DetectStreams::DetectStreams;
  // Hooks in the order they were called. Sub-stream ids are written in decimal, so 0x21 reads as
  // 33 and 0xA1 as 161.
  std::vector<std::string> heard;

 protected:
  void OnMPEGVideoFound(const SPL::MPEGVideoSlot::Probe&) override { heard.push_back("MPEGVideo"); }
  void OnPrivateStream2Found() override { heard.push_back("Private2"); }
  void OnSubLPCMFound(const SPL_LPCM::LPCMStreamDescriptor&, const SPL::StreamID& id) override {
    heard.push_back("LPCM " + std::to_string(id.subStreamId));
  }
  void OnSubSUBPFound(const SPL_SUBP::SUBPStreamDescriptor&, const SPL::StreamID& id) override {
    heard.push_back("SUBP " + std::to_string(id.subStreamId));
  }
};

TEST(FormatFoundHooks, AreToldTheFormatAndTheSubStream) {
  auto video = test_support::ReadTestData("ves_mpeg2.m2v");
  // The probe has to recognise the video from this leading part of the file alone.
  video.resize(60'000);
  HookRecorder mpeg(SPL::StreamID(0, 0xE0, 0, 0, false), SPL::ESKind_MPEGVideo);
  mpeg.Feed(video.data(), static_cast<uint32_t>(video.size()), true);
  EXPECT_TRUE(mpeg.IsDetected(true));
  EXPECT_EQ(mpeg.heard, (std::vector<std::string>{"MPEGVideo"}));

  HookRecorder private2(SPL::StreamID(0, 0xBF, 0, 0, false), SPL::ESKind_Private2);
  // One zero byte is enough: the stream id decides that this is private stream 2, not the content.
  const uint8_t byte = 0;
  private2.Feed(&byte, 1, true);
  EXPECT_TRUE(private2.IsDetected(true));
  EXPECT_EQ(private2.heard, (std::vector<std::string>{"Private2"}));

  // The index rules matter here: a sub-picture is reported at its first packet, while LPCM needs
  // two agreeing headers. The three packets therefore give two calls, and the LPCM hook is heard
  // once, not per packet. IsDetected is not called, so the hooks must fire from Feed itself.
  HookRecorder private1(SPL::StreamID(0, 0xBD, 0, 0, false), SPL::ESKind_Private1, SPL_INDEX::IndexDetectionRules());
  for (const auto& packet : {SubPacket(0x21), SubPacket(0xA1), SubPacket(0xA1)})
    private1.Feed(packet.data(), static_cast<uint32_t>(packet.size()), true);
  EXPECT_EQ(private1.heard, (std::vector<std::string>{"SUBP 33", "LPCM 161"}));
}

// validPts is looked at only when the header is expected to parse; in the refused cases its value
// has no effect.
struct MarkerCase {
  const char* name;
  PesOptions options;
  bool checked;
  bool valid;
  bool validPts;
};

class PesTimeStampMarkers : public testing::TestWithParam<MarkerCase> {};

TEST_P(PesTimeStampMarkers, RefuseTheHeaderOnlyWhenChecked) {
  const MarkerCase& c = GetParam();
  auto packet = PesPacket(0xE0, std::vector<uint8_t>(16, 0), c.options);
  // The PTS takes bytes 9 to 13 of the packet, and the lowest bit of byte 13 is its last marker.
  // The damage is chosen by the case's name, so renaming a PtsMarker case would leave its packet
  // intact and change what it tests.
  if (std::string(c.name).find("PtsMarker") != std::string::npos) packet[13] &= 0xFE;  // last PTS marker
  SPL_PS::PSPesPacket header;
  EXPECT_EQ(header.Parse(packet.data(), static_cast<uint32_t>(packet.size()), true, c.checked), c.valid);
  if (c.valid) {
    EXPECT_EQ(header.HasValidPTS(), c.validPts);
    // Nine fixed bytes come first, and byte 8 holds the length of the optional fields after them.
    // With a PTS and nothing else that is 9 + 5 = 14. The size must be right even when a marker is
    // bad, as it locates the payload.
    EXPECT_EQ(header.header_size, 9u + packet[8]);
  }
}

// A PTS without a DTS is preceded by the four bits 0010. The value 3 belongs to a PTS followed by
// a DTS, so it contradicts the header's flags.
PesOptions BadPrefix() {
  PesOptions options = WithPts(90'000);
  options.ptsPrefix = 0x3;
  return options;
}
// Only the copy info field is damaged and the PTS stays intact, so the unchecked parse is still
// expected to report a valid PTS.
PesOptions BadCopyMarker() {
  PesOptions options = WithPts(90'000);
  options.copyInfo = true;
  options.copyInfoMarker = 0;
  return options;
}

// Checking decides whether a bad marker refuses the whole header. Without it the header is
// accepted, but a PTS with a bad marker or prefix is still reported as not valid.
INSTANTIATE_TEST_SUITE_P(
    Cases, PesTimeStampMarkers,
    testing::Values(MarkerCase{"SoundPtsChecked", WithPts(90'000), true, true, true},
                    MarkerCase{"SoundPtsUnchecked", WithPts(90'000), false, true, true},
                    MarkerCase{"PtsMarkerChecked", WithPts(90'000), true, false, false},
                    MarkerCase{"PtsMarkerUnchecked", WithPts(90'000), false, true, false},
                    MarkerCase{"PtsPrefixChecked", BadPrefix(), true, false, false},
                    MarkerCase{"PtsPrefixUnchecked", BadPrefix(), false, true, false},
                    MarkerCase{"CopyInfoMarkerChecked", BadCopyMarker(), true, false, false},
                    MarkerCase{"CopyInfoMarkerUnchecked", BadCopyMarker(), false, true, true}),
    [](const testing::TestParamInfo<MarkerCase>& info) { return std::string(info.param.name); });

// A program stream of MPEG video, a padding stream and an AC-3 sub-stream.
std::vector<uint8_t> ProgramWithPadding() {
  const auto video = test_support::ReadTestData("ves_mpeg2.m2v");
  const auto ac3 = test_support::ReadTestData("a_ac3.ac3");
  std::vector<uint8_t> out;
  size_t audioAt = 0;
  // Each round writes a pack header, up to 2000 bytes of video, one audio packet and one padding
  // packet, so all three streams run through the whole program.
  for (size_t at = 0; at < video.size(); at += 2000) {
    const std::vector<uint8_t> chunk(video.begin() + at, video.begin() + std::min(at + 2000, video.size()));
    // The sub-stream id 0x80 and the three bytes that DVD streams carry between it and the AC-3
    // data.
    std::vector<uint8_t> audio{0x80, 1, 0, 1};
    const size_t n = std::min<size_t>(1500, ac3.size() - audioAt);
    audio.insert(audio.end(), ac3.begin() + audioAt, ac3.begin() + audioAt + n);
    // The audio starts over when the file is used up, so it lasts as long as the video. With 4000
    // bytes the pieces would be 1500, 1500 and 1000, then the position is 0 again. The file must
    // not be empty, or the modulo divides by zero.
    audioAt = (audioAt + n) % ac3.size();
    for (const auto& part : {PackHeader(0), PesPacket(0xE0, chunk), PesPacket(0xBD, audio),
                             ShortPesPacket(0xBE, std::vector<uint8_t>(100, 0xFF))})
      out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

struct Scan {
  std::vector<SPL::StreamID> announced;
  bool paddingUnused = false;
};

// Runs the same bytes through the library's processor or the index builder's container. Both get
// the input as one last piece and have detection closed before the results are read.
Scan ScanProgram(const std::vector<uint8_t>& bytes, bool indexRules) {
  Scan scan;
  if (!indexRules) {
    SPL::ParserProcessor<SPL_PS::PSProgramStreamParser, SPL_PS::PSProgramStreamParserConsumer, SPL_PS::PSProgramStream>
        library;
    library.ProcessLast(0, bytes.data(), static_cast<uint32_t>(bytes.size()));
    library.GetStream().ResetDetection();
    for (const auto& [id, s] : library.GetStream().GetAnnouncedStreams()) scan.announced.push_back(id);
    scan.paddingUnused = library.GetStream().IsUnusedStream(SPL::StreamID(0, 0xBE, 0, 0, false));
    return scan;
  }
  auto container = SPL_INDEX::MakeContainerProcessor(SPL_INDEX::E_Container::ProgramStream);
  container->Processor().ProcessLast(0, bytes.data(), static_cast<uint32_t>(bytes.size()));
  container->EndDetection();
  scan.announced = container->GetAnnouncedStreams();
  scan.paddingUnused = container->IsUnusedStream(SPL::StreamID(0, 0xBE, 0, 0, false));
  return scan;
}

TEST(DetectedStreams, PaddingGetsAStreamOnlyUnderTheLibraryRules) {
  const auto bytes = ProgramWithPadding();
  const Scan library = ScanProgram(bytes, false);
  const Scan index = ScanProgram(bytes, true);
  // Compares the stream id alone, since the AC-3 stream is announced with its sub-stream id 0x80
  // as well.
  auto has = [](const Scan& scan, uint8_t streamId) {
    for (const auto& id : scan.announced)
      if (id.streamId == streamId) return true;
    return false;
  };
  EXPECT_TRUE(has(library, 0xE0));
  EXPECT_TRUE(has(library, 0xBD));
  EXPECT_TRUE(has(library, 0xBE));
  EXPECT_FALSE(library.paddingUnused);
  EXPECT_TRUE(has(index, 0xE0));
  EXPECT_TRUE(has(index, 0xBD));
  EXPECT_FALSE(has(index, 0xBE));
  // Under the index rules the padding stream is not just missing from the announced ones: the
  // container also reports it as unused.
  EXPECT_TRUE(index.paddingUnused);
}

TEST(DetectedStreams, CloneIntoASecondContainerGivesTheSameCodecStreams) {
  const auto bytes = ProgramWithPadding();
  SPL::ParserProcessor<SPL_PS::PSProgramStreamParser, SPL_PS::PSProgramStreamParserConsumer, SPL_PS::PSProgramStream>
      source;
  source.ProcessLast(0, bytes.data(), static_cast<uint32_t>(bytes.size()));
  source.GetStream().ResetDetection();
  // The target never parses a byte, so whatever it announces came from the clone call.
  SPL_PS::PSProgramStream target;
  source.GetStream().CloneDetectedStreams(&target);
  // The expected list below follows the iteration order of the announced streams, 0xBD before
  // 0xE0, not the order in which the program carries them.
  std::vector<SPL::StreamID> ids;
  for (const auto& [id, stream] : target.GetAnnouncedStreams()) {
    ids.push_back(id);
    EXPECT_EQ(stream->GetProbe(), nullptr);
  }
  // The padding stream has no probe: it is not cloned.
  EXPECT_EQ(ids, (std::vector<SPL::StreamID>{SPL::StreamID(0, 0xBD, 0x80, 0, false),
                                              SPL::StreamID(0, 0xE0, 0, 0, false)}));
}

TEST(StreamKinds, MapToTheLibraryKindsAndBack) {
  for (int32_t kind = 0; kind <= 20; ++kind) {
    const auto index = static_cast<SPL_INDEX::E_StreamKind>(kind);
    const SPL::E_ESKind library = SPL_INDEX::ToESKind(index);
    // Numbers without a library kind have nothing to map back to and are passed over.
    if (library == SPL::ESKind_None) continue;
    EXPECT_EQ(SPL_INDEX::ToStreamKind(library), index) << kind;
  }
  // The loop would also pass if every kind mapped to ESKind_None, or if two kinds were swapped in
  // both directions. These fixed pairs pin some of the mapping down.
  EXPECT_EQ(SPL_INDEX::ToESKind(SPL_INDEX::StreamKind_H264), SPL::ESKind_H264);
  EXPECT_EQ(SPL_INDEX::ToESKind(SPL_INDEX::StreamKind_Padding), SPL::ESKind_Padding);
  EXPECT_EQ(SPL_INDEX::ToESKind(SPL_INDEX::StreamKind_AACLATM), SPL::ESKind_AACLATM);
}

}  // namespace
