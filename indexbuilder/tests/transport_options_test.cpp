// The index builder's options of the transport stream against the library's
// defaults, on hand-built streams: which PMT entries get a PID stream and
// with which hint, PMTs on the PMT PID range without a PAT, a damaged PMT,
// two programs' PMTs on one PID, how long detection waits for a PMT that
// never comes, and the analyzer over transport streams whose PIDs never
// detect.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "indexbuilder/spl_variant/index_spl_options.h"
#include "indexbuilder/tests/index_run.h"
#include "spl/es_kind.h"
#include "spl/tests/feed.h"
#include "spl/tests/mux_builder.h"
#include "spl/tests/ts_builder.h"
#include "spl/tests/ts_recorder.h"
#include "spl/ts/ts_program_stream.h"
#include "tests/support/bit_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace {

using namespace spl_test;

// The transport stream of a processor fed with ts, with the library's
// defaults or the index builder's options.
struct Fed {
  explicit Fed(const std::vector<uint8_t>& ts, bool indexer) {
    if (indexer) processor.GetStream().SetOptions(SPL_INDEX::IndexTSOptions());
    processor.GetStream().AddListener(&recorder);
    Feed(processor, ts.data(), ts.size());
  }
  SPL_TS::TSTransportStream& Stream() { return processor.GetStream(); }

  TSProcessor processor;
  TsRecorder recorder;
};

std::vector<uint8_t> Tables(const std::vector<PmtStream>& streams, uint16_t pmtPid = 0x1000) {
  uint8_t pat = 0, pmt = 0;
  auto ts = SectionPackets(0, PatSection({{1, pmtPid}}), pat);
  test_support::Append(ts, SectionPackets(pmtPid, PmtSection(1, 0x100, streams), pmt));
  return ts;
}

struct EntryCase {
  const char* name;
  uint8_t streamType;
  std::vector<uint8_t> descriptors;
  bool library;          // gets a PID stream with the library's defaults
  bool indexer;          // gets one with the index builder's options
  int32_t indexerKind;   // the hint of the index builder's PID stream
};

class IndexerStreamTypes : public testing::TestWithParam<EntryCase> {};

TEST_P(IndexerStreamTypes, DecideWhichPMTEntriesGetAPIDStream) {
  const EntryCase& c = GetParam();
  const auto ts = Tables({{c.streamType, 0x100, c.descriptors}});
  EXPECT_EQ(Fed(ts, false).Stream().FindPIDStream(0x100) != nullptr, c.library);
  Fed indexer(ts, true);
  const SPL_TS::TSStreamPIDBase* stream = indexer.Stream().FindPIDStream(0x100);
  ASSERT_EQ(stream != nullptr, c.indexer);
  if (stream) {
    EXPECT_EQ(stream->GetKind(), c.indexerKind);
  }
}

std::vector<uint8_t> Tagged(uint8_t tag, std::vector<uint8_t> body) {
  body.insert(body.begin(), {tag, static_cast<uint8_t>(body.size())});
  return body;
}

INSTANTIATE_TEST_SUITE_P(
    Entries, IndexerStreamTypes,
    testing::Values(
        EntryCase{"Mpeg2Video", 0x02, {}, true, true, SPL::ESKind_None},
        EntryCase{"H264", 0x1B, {}, true, true, SPL::ESKind_None},
        EntryCase{"Mpeg4Visual", 0x10, {}, true, true, SPL::ESKind_None},
        EntryCase{"Vc1Registered", 0xEA, Registration("VC-1"), false, true, SPL::ESKind_VC1},
        EntryCase{"Vc1Unregistered", 0xEA, {}, false, false, 0},
        EntryCase{"AacLatm", 0x11, {}, false, true, SPL::ESKind_None},
        EntryCase{"PrivateWithAc3Descriptor", 0x06, Tagged(0x6A, {0x00}), false, true, SPL::ESKind_AC3},
        EntryCase{"PrivateWithMpeg4AudioDescriptor", 0x06, Tagged(0x1C, {0x29}), false, true, SPL::ESKind_AAC},
        EntryCase{"PrivateRegisteredAc3", 0x06, Registration("AC-3"), true, true, SPL::ESKind_AC3},
        EntryCase{"PrivateRegisteredDtsOnly", 0x06, Registration("DTS1"), false, false, 0},
        EntryCase{"DvbSubtitles", 0x06, Tagged(0x59, {'e', 'n', 'g', 0x10, 0, 1, 0, 1}), true, false, 0},
        // MPEG-4 systems come with their SL packets, which the indexer does
        // not read yet.
        EntryCase{"Mpeg4Systems", 0x12, {}, true, false, 0}),
    [](const testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

// The LATM hint reaches the PES stream, where the AAC probe's LOAS test
// reads it.
TEST(IndexerStreamTypes, LatmGetsItsOwnHint) {
  EXPECT_EQ(SPL_TS::PESKindHint(0xC0, 0x11, SPL::ESKind_None), SPL::ESKind_AACLATM);
  EXPECT_EQ(SPL_INDEX::ToStreamKind(SPL::ESKind_AACLATM), SPL_INDEX::StreamKind_AACLATM);
}

TEST(PMTRange, APMTOnTheRangeBeforeAnyPATIsReadOnlyWithTheOption) {
  uint8_t counter = 0;
  const auto ts = SectionPackets(0x1FC8, PmtSection(1, 0x100, {{0x1B, 0x100, {}}}), counter);
  EXPECT_EQ(Fed(ts, false).recorder.pmts.size(), 0u);
  Fed indexer(ts, true);
  EXPECT_EQ(indexer.recorder.pmts.size(), 1u);
  EXPECT_NE(indexer.Stream().FindPIDStream(0x100), nullptr);
}

TEST(PMTCrc, ADamagedPMTIsDroppedOnlyWithTheOption) {
  auto pmt = PmtSection(1, 0x100, {{0x1B, 0x100, {}}});
  pmt.back() ^= 0x01;
  uint8_t pat = 0, counter = 0;
  auto ts = SectionPackets(0, PatSection({{1, 0x1000}}), pat);
  test_support::Append(ts, SectionPackets(0x1000, pmt, counter));
  EXPECT_EQ(Fed(ts, false).recorder.pmts.size(), 1u);
  Fed indexer(ts, true);
  EXPECT_TRUE(indexer.recorder.pmts.empty());
  EXPECT_EQ(indexer.Stream().FindPIDStream(0x100), nullptr);
}

// Two programs share PMT PID 0x1000; their sections share one packet and
// 0xFF stuffing ends it. Each program keeps its own PMT.
TEST(SharedPMTPID, KeepsTheLatestPMTOfEachProgram) {
  uint8_t pat = 0, pmt = 0;
  auto ts = SectionPackets(0, PatSection({{1, 0x1000}, {2, 0x1000}}), pat);
  test_support::Append(ts, SectionPackets(0x1000,
                                          Join({PmtSection(1, 0x100, {{0x1B, 0x100, {}}}),
                                                PmtSection(2, 0x200, {{0x03, 0x200, {}}})}),
                                          pmt));
  ASSERT_EQ(ts.size(), 2u * 188);
  for (bool indexer : {false, true}) {
    Fed fed(ts, indexer);
    EXPECT_EQ(fed.recorder.pmts.size(), 2u);
    EXPECT_EQ(fed.Stream().FindProgramOfPID(0x100), 1);
    EXPECT_EQ(fed.Stream().FindProgramOfPID(0x200), 2);
    EXPECT_EQ(fed.Stream().GetProgramPMTs().size(), 2u);
    EXPECT_EQ(fed.recorder.announced, (std::vector<uint16_t>{0x100, 0x200}));
    EXPECT_TRUE(fed.Stream().AllStreamsFound(false));
  }
}

struct GraceCase {
  const char* name;
  int pmtSections;   // sections of program 1's PMT; program 2's never comes
  bool indexer;
  bool allFound;
};

class PMTGrace : public testing::TestWithParam<GraceCase> {};

TEST_P(PMTGrace, EndsTheWaitForAPMTThatNeverComes) {
  const GraceCase& c = GetParam();
  uint8_t pat = 0, pmt = 0;
  auto ts = SectionPackets(0, PatSection({{1, 0x1000}, {2, 0x1001}}), pat);
  for (int i = 0; i < c.pmtSections; ++i)
    test_support::Append(ts, SectionPackets(0x1000, PmtSection(1, 0x100, {{0x1B, 0x100, {}}}), pmt));
  Fed fed(ts, c.indexer);
  EXPECT_TRUE(fed.Stream().AllStreamsFound(true));
  EXPECT_EQ(fed.Stream().AllStreamsFound(false), c.allFound);
}

INSTANTIATE_TEST_SUITE_P(Sections, PMTGrace,
                         testing::Values(GraceCase{"TenSectionsIndexer", 10, true, false},
                                         GraceCase{"ElevenSectionsIndexer", 11, true, true},
                                         GraceCase{"ElevenSectionsLibrary", 11, false, false},
                                         GraceCase{"FiftySectionsLibrary", 50, false, false}),
                         [](const testing::TestParamInfo<GraceCase>& info) { return std::string(info.param.name); });

// A PMT packet whose pointer_field leaves fewer than the three bytes that
// tell a section's length, then the PMT whole: nothing is read outside the
// packet, no section is made of the stray bytes, and the PMT that follows
// is read.
class ShortPointer : public testing::TestWithParam<uint8_t> {};

TEST_P(ShortPointer, ReadsNothingOutsideItsPacketAndLosesNoLaterSection) {
  const uint8_t left = GetParam();  // payload bytes from the pointed-to byte on
  uint8_t pat = 0, pmt = 0;
  auto ts = SectionPackets(0, PatSection({{1, 0x1000}}), pat);
  std::vector<uint8_t> payload(184, 0xFF);
  payload[0] = static_cast<uint8_t>(183 - left);
  if (left > 0) payload[184 - left] = 0x02;  // a table_id where the pointer points
  test_support::Append(ts, TsPacket(0x1000, payload, Counter(pmt++, true), true));
  test_support::Append(ts, SectionPackets(0x1000, PmtSection(1, 0x100, {{0x1B, 0x100, {}}}), pmt));
  for (bool indexer : {false, true}) {
    Fed fed(ts, indexer);
    ASSERT_EQ(fed.recorder.pmts.size(), 1u) << indexer;
    EXPECT_NE(fed.Stream().FindPIDStream(0x100), nullptr) << indexer;
  }
}

INSTANTIATE_TEST_SUITE_P(BytesLeft, ShortPointer, testing::Values(0, 1, 2),
                         [](const testing::TestParamInfo<uint8_t>& info) {
                           return "Left" + std::to_string(info.param);
                         });

// ---- The analyzer over transport streams whose PIDs do not all detect.

// Tables, then PES packets on PID 0x100 (payloads from video) and PID
// 0x101 (payloads from audio), in turn.
std::vector<uint8_t> Multiplex(const std::vector<PmtStream>& streams, const std::vector<uint8_t>& video,
                               const std::vector<uint8_t>& audio) {
  std::vector<uint8_t> ts = Tables(streams);
  uint8_t v = 0, a = 0;
  for (size_t at = 0; at < std::max(video.size(), audio.size()); at += 2000) {
    if (at < video.size()) {
      const std::vector<uint8_t> chunk(video.begin() + at, video.begin() + std::min(at + 2000, video.size()));
      test_support::Append(ts, PesPackets(0x100, PesPacket(0xE0, chunk), v));
    }
    if (at < audio.size()) {
      const std::vector<uint8_t> chunk(audio.begin() + at, audio.begin() + std::min(at + 2000, audio.size()));
      test_support::Append(ts, PesPackets(0x101, PesPacket(0xC0, chunk), a));
    }
  }
  return ts;
}

struct ScanCase {
  const char* name;
  std::vector<PmtStream> streams;
  const char* video;  // fixture, or null for bytes no probe takes
  const char* audio;
  HRESULT open;
  int streamsDetected;
};

class TransportPreScan : public testing::TestWithParam<ScanCase> {};

TEST_P(TransportPreScan, RefusesOnlyFilesWithoutADetectedVideoStream) {
  const ScanCase& c = GetParam();
  const std::vector<uint8_t> noise(60'000, 0x5A);
  const auto video = c.video ? test_support::ReadTestData(c.video) : noise;
  const auto audio = c.audio ? test_support::ReadTestData(c.audio) : noise;
  test_support::TempDir dir;
  index_test::WriteFileBytes(dir.File("t.ts"), Multiplex(c.streams, video, audio));
  CAnalizer analyzer;
  EXPECT_EQ(analyzer.OpenMediaFile(dir.File("t.ts")), c.open);
  EXPECT_EQ(analyzer.GetStreamCount(), c.streamsDetected);
}

INSTANTIATE_TEST_SUITE_P(
    Files, TransportPreScan,
    testing::Values(
        // An audio PID that never finds its format does not hold the video up.
        ScanCase{"LatmAudioNeverDetects", {{0x1B, 0x100, {}}, {0x11, 0x101, {}}}, "es_h264.264", nullptr, S_OK, 1},
        ScanCase{"VideoNeverDetects", {{0x1B, 0x100, {}}, {0x11, 0x101, {}}}, nullptr, nullptr,
                 VFW_E_UNSUPPORTED_STREAM, 0},
        ScanCase{"AudioOnly", {{0x1B, 0x100, {}}, {0x03, 0x101, {}}}, nullptr, "a_mp2.mp2", E_FAIL, 0},
        ScanCase{"NoSupportedStreamType", {{0x05, 0x100, {}}}, "es_h264.264", nullptr, VFW_E_UNSUPPORTED_STREAM, 0}),
    [](const testing::TestParamInfo<ScanCase>& info) { return std::string(info.param.name); });

}  // namespace
