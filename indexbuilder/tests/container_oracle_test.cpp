// Every committed program-stream, MPEG-1 system-stream and transport-stream
// fixture indexes the first video stream the container announces, as FFmpeg
// sees it: one entry per picture, in coding order, at the position of the
// packet that carries the picture (its PES or packet start code; in a
// transport stream the packet that starts its PES packet), with FFmpeg's
// picture type, numbered in display order. FFmpeg gives no position for a picture
// that starts inside a packet opened by an earlier one: its entry must point
// at a video packet start between its neighbours' known positions.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "indexbuilder/tests/index_run.h"
#include "spl/tests/ts_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace {

struct ContainerFixture {
  const char* file;
  const char* kind;
  const char16_t* code;
  bool idrOnly = false;  // H.264 with closed GOPs: every I picture FFmpeg shows is an IDR picture
  // Bytes from ffprobe's packet position to the packet's sync byte: the
  // time-code prefix of 192-byte packets.
  int64_t posToSync = 0;
};

// The rows of one stream in a ffprobe table, by its stream_index column.
std::vector<std::map<std::string, std::string>> RowsOf(const std::string& csv, const std::string& stream) {
  const auto rows = test_support::ReadCsv(csv);
  std::vector<std::map<std::string, std::string>> out;
  if (rows.empty()) return out;
  for (size_t r = 1; r < rows.size(); ++r) {
    std::map<std::string, std::string> row;
    for (size_t c = 0; c < rows[0].size() && c < rows[r].size(); ++c) row[rows[0][c]] = rows[r][c];
    if (row["stream_index"] == stream) out.push_back(row);
  }
  return out;
}

// The ffprobe index of the video stream with the lowest stream id: the one
// the container announces first.
std::string FirstVideoStream(const std::string& name) {
  const auto rows = test_support::ReadCsv(name + ".streams.csv");
  std::string best;
  long bestId = -1;
  for (size_t r = 1; r < rows.size(); ++r) {
    std::map<std::string, std::string> row;
    for (size_t c = 0; c < rows[0].size() && c < rows[r].size(); ++c) row[rows[0][c]] = rows[r][c];
    if (row["codec_type"] != "video") continue;
    const long id = std::stol(row["id"], nullptr, 16);
    if (bestId < 0 || id < bestId) {
      bestId = id;
      best = row["index"];
    }
  }
  return best;
}

class ContainerIndex : public testing::TestWithParam<ContainerFixture> {};

TEST_P(ContainerIndex, EntriesOfFirstVideoStreamMatchFfprobe) {
  const std::string name = GetParam().file;
  const std::string video = FirstVideoStream(name);
  ASSERT_FALSE(video.empty());
  const auto frames = RowsOf(name + ".frames.csv", video);
  const auto packets = RowsOf(name + ".packets.csv", video);
  // Display row of each picture in coding order.
  std::map<size_t, size_t> displayRowOf;
  for (size_t row = 0; row < frames.size(); ++row)
    displayRowOf[std::stoul(frames[row].at("coded_picture_number"))] = row;
  std::ifstream in(test_support::TestDataPath(name), std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto knownPos = [&](size_t i) -> int64_t {
    const std::string& pos = packets[i].at("pos");
    return pos.empty() ? -1 : std::stoll(pos) + GetParam().posToSync;
  };

  test_support::TempDir dir;
  CAnalizer analyzer;
  ASSERT_EQ(index_test::IndexFile(analyzer, test_support::TestDataPath(name), dir.File("f.vlmix")), S_OK);
  EXPECT_EQ(analyzer.GetStreamKindText(), GetParam().kind);
  EXPECT_EQ(analyzer.GetStreamCount(), 1);
  const index_test::MixFile mix = index_test::ReadMix(dir.File("f.vlmix"));
  ASSERT_TRUE(mix.wellFormed);
  EXPECT_EQ(std::u16string(mix.header.kindCode.data(), 4), GetParam().code);
  ASSERT_EQ(mix.descriptors.size(), 1u);
  ASSERT_EQ(mix.entries.size(), frames.size());
  ASSERT_EQ(packets.size(), frames.size());
  for (size_t i = 0; i < mix.entries.size(); ++i) {
    const MpegMIX::MIX_INDEX_ENTRY& entry = mix.entries[i];
    if (knownPos(i) >= 0) {
      ASSERT_EQ(entry.offset, knownPos(i)) << "entry " << i;
    } else {
      ASSERT_GT(i, 0u);
      EXPECT_GE(entry.offset, mix.entries[i - 1].offset) << "entry " << i;
      for (size_t next = i + 1; next < packets.size(); ++next) {
        if (knownPos(next) < 0) continue;
        EXPECT_LT(entry.offset, knownPos(next)) << "entry " << i;
        break;
      }
      ASSERT_LE(entry.offset + 4, static_cast<int64_t>(bytes.size()));
      const uint8_t* p = bytes.data() + entry.offset;
      EXPECT_TRUE(p[0] == 0 && p[1] == 0 && p[2] == 1 && (p[3] & 0xF0) == 0xE0) << "entry " << i;
    }
    ASSERT_TRUE(displayRowOf.count(i)) << "entry " << i;
    const size_t row = displayRowOf.at(i);
    const std::string type = frames[row].at("pict_type");
    EXPECT_EQ(index_test::TypeText(entry), GetParam().idrOnly && type == "I" ? "IDR" : type) << "entry " << i;
    EXPECT_EQ(entry.number, static_cast<int32_t>(row)) << "entry " << i;
  }
}

// The same H.264 video as an elementary stream and in a transport stream:
// the container changes the offsets, not the pictures.
TEST(ContainerAgainstElementary, TransportStreamIndexesThePicturesOfItsElementaryStream) {
  test_support::TempDir dir;
  CAnalizer elementary, transport;
  ASSERT_EQ(index_test::IndexFile(elementary, test_support::TestDataPath("es_h264_hrd.264"), dir.File("es.vlmix")),
            S_OK);
  ASSERT_EQ(
      index_test::IndexFile(transport, test_support::TestDataPath("ts_h264_slices_hrd.ts"), dir.File("ts.vlmix")),
      S_OK);
  const index_test::MixFile es = index_test::ReadMix(dir.File("es.vlmix"));
  const index_test::MixFile ts = index_test::ReadMix(dir.File("ts.vlmix"));
  ASSERT_FALSE(es.entries.empty());
  ASSERT_EQ(ts.entries.size(), es.entries.size());
  for (size_t i = 0; i < es.entries.size(); ++i) {
    EXPECT_EQ(index_test::TypeText(ts.entries[i]), index_test::TypeText(es.entries[i])) << "entry " << i;
    EXPECT_EQ(ts.entries[i].number, es.entries[i].number) << "entry " << i;
  }
}

// The tables name the video from the start, but its first packet comes
// only after more than the pre-scan's bytes of other packets (a capture at
// a high mux rate whose video starts late): it is looked for until it
// comes. The entries are the file's own, moved by the stretch.
TEST(ContainerAgainstItself, VideoPastThePreScanBoundIsLookedForUntilItComes) {
  for (const char* name : {"ts_mpeg2_mp2.ts", "ts_h264_aac.ts"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> ts = test_support::ReadTestData(name);
    const std::vector<uint8_t> late =
        spl_test::WithNullPacketsBefore(ts, 0x100, static_cast<size_t>(CAnalizer::kPreScanLimit) + 300'000);
    const int64_t moved = static_cast<int64_t>(late.size() - ts.size());
    const index_test::IndexedBytes plain = index_test::IndexBytes(ts, ".ts");
    const index_test::IndexedBytes stretched = index_test::IndexBytes(late, ".ts");
    ASSERT_EQ(stretched.status, plain.status);
    ASSERT_FALSE(plain.mix.entries.empty());
    ASSERT_EQ(stretched.mix.entries.size(), plain.mix.entries.size());
    for (size_t i = 0; i < plain.mix.entries.size(); ++i) {
      const MpegMIX::MIX_INDEX_ENTRY& want = plain.mix.entries[i];
      const MpegMIX::MIX_INDEX_ENTRY& got = stretched.mix.entries[i];
      EXPECT_EQ(got.offset, want.offset + moved) << "entry " << i;
      EXPECT_EQ(got.number, want.number) << "entry " << i;
      EXPECT_EQ(got.time, want.time) << "entry " << i;
      EXPECT_EQ(index_test::TypeText(got), index_test::TypeText(want)) << "entry " << i;
    }
  }
}

std::string ContainerName(const testing::TestParamInfo<ContainerFixture>& info) {
  return test_support::FixtureTestName(info.param.file);
}

constexpr const char* kProgram = "MPEG2 Program Stream";

INSTANTIATE_TEST_SUITE_P(ProgramStream, ContainerIndex,
                         testing::Values(ContainerFixture{"ps_mp2.vob", kProgram, u"M2PR"},
                                         ContainerFixture{"ps_ac3.vob", kProgram, u"M2PR"},
                                         ContainerFixture{"ps_lpcm.vob", kProgram, u"M2PR"},
                                         ContainerFixture{"ps_mp2_late_audio.vob", kProgram, u"M2PR"},
                                         ContainerFixture{"ps_two_video.mpg", kProgram, u"M2PR"},
                                         ContainerFixture{"ps_ac3_lpcm.vob", kProgram, u"M2PR"},
                                         ContainerFixture{"ps_h264.vob", kProgram, u"M2PR", true},
                                         ContainerFixture{"ps_mp2_broken_markers.vob", kProgram, u"M2PR"},
                                         ContainerFixture{"ps_scr_reads_E0.vob", kProgram, u"M2PR"},
                                         ContainerFixture{"ps_scr_reads_C0.vob", kProgram, u"M2PR"},
                                         ContainerFixture{"ps_header_length_bit15.vob", kProgram, u"M2PR"}),
                         ContainerName);

constexpr const char* kTransport = "MPEG2 Transport Stream";

INSTANTIATE_TEST_SUITE_P(TransportStream, ContainerIndex,
                         testing::Values(ContainerFixture{"ts_h264_aac.ts", kTransport, u"M2TR", true},
                                         ContainerFixture{"ts_h264_slices_hrd.ts", kTransport, u"M2TR", true},
                                         ContainerFixture{"ts_mpeg2_ac3.ts", kTransport, u"M2TR"},
                                         ContainerFixture{"ts_mpeg2_ac3_system_b.ts", kTransport, u"M2TR"},
                                         ContainerFixture{"ts_mpeg2_mp2.ts", kTransport, u"M2TR"},
                                         ContainerFixture{"ts_mpeg2_mp2_late_audio.ts", kTransport, u"M2TR"},
                                         ContainerFixture{"ts_mpeg2_mp2_spliced.ts", kTransport, u"M2TR"},
                                         ContainerFixture{"ts_mpeg4_aac.ts", kTransport, u"M2TR"},
                                         ContainerFixture{"ts_pcrgap.ts", kTransport, u"M2TR"},
                                         ContainerFixture{"ts_s302m.ts", kTransport, u"M2TR"},
                                         ContainerFixture{"ts_s302m_24.ts", kTransport, u"M2TR"},
                                         ContainerFixture{"ts_two_programs.ts", kTransport, u"M2TR"},
                                         ContainerFixture{"m2ts_h264_ac3.m2ts", kTransport, u"M2TR", true, 4},
                                         ContainerFixture{"ts_h264_latm.ts", kTransport, u"M2TR", true},
                                         ContainerFixture{"ts_h264_late_pmt_video.ts", kTransport, u"M2TR", true}),
                         ContainerName);

INSTANTIATE_TEST_SUITE_P(SystemStream, ContainerIndex,
                         testing::Values(ContainerFixture{"sys_mpeg1.mpg", "MPEG1 System Stream", u"M1SS"},
                                         ContainerFixture{"vcd_broken_pack_markers.mpg", "MPEG1 System Stream", u"M1SS"},
                                         ContainerFixture{"vcd_broken_pes_markers.mpg", "MPEG1 System Stream", u"M1SS"},
                                         ContainerFixture{"sys_header_length_bit12.mpg", "MPEG1 System Stream", u"M1SS"}),
                         ContainerName);

}  // namespace
