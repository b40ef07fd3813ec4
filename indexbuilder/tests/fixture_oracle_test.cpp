// Every committed elementary video fixture indexes to FFmpeg's view of it:
// one entry per picture, in coding order, at the position FFmpeg's packet
// starts, with FFmpeg's picture type (an H.264 I picture coded as an IDR
// unit is "IDR"), numbered and timed in display order.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>

#include "indexbuilder/tests/index_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace {

struct Fixture {
  const char* file;
  int64_t rate;  // pictures per second: picture n is shown at n / rate seconds
  const char* kind;
};

// The packets (in file order) that hold an IDR unit, from the fixture's
// trace: each "Packet:" line opens one.
std::set<size_t> IdrPackets(const std::string& name) {
  std::set<size_t> idr;
  std::ifstream in(test_support::TestDataPath(name + ".trace.txt"));
  std::string line;
  size_t packets = 0;
  while (std::getline(in, line)) {
    if (line.starts_with("Packet:")) ++packets;
    if (packets > 0 && line.find(" nal_unit_type ") != std::string::npos && line.ends_with("= 5"))
      idr.insert(packets - 1);
  }
  return idr;
}

class FixtureIndex : public testing::TestWithParam<Fixture> {};

TEST_P(FixtureIndex, EntriesMatchFfprobe) {
  const std::string name = GetParam().file;
  const auto frames = test_support::ReadCsv(name + ".frames.csv");
  const auto packets = test_support::ReadCsv(name + ".packets.csv");
  const std::vector<std::string> types = test_support::CsvColumn(frames, "pict_type");
  const std::vector<std::string> framePositions = test_support::CsvColumn(frames, "pkt_pos");
  const std::vector<std::string> packetPositions = test_support::CsvColumn(packets, "pos");
  // Display row of each packet position.
  std::map<int64_t, size_t> rowOf;
  for (size_t row = 0; row < framePositions.size(); ++row) rowOf[std::stoll(framePositions[row])] = row;
  const bool h264 = std::string(GetParam().kind) == "AVC";
  const std::set<size_t> idr = h264 ? IdrPackets(name) : std::set<size_t>();

  test_support::TempDir dir;
  CAnalizer analyzer;
  ASSERT_EQ(index_test::IndexFile(analyzer, test_support::TestDataPath(name), dir.File("f.vlmix")), S_OK);
  EXPECT_EQ(analyzer.GetStreamKindText(), GetParam().kind);
  EXPECT_EQ(analyzer.GetAccessUnitsProcessed(), static_cast<int64_t>(types.size()));
  const index_test::MixFile mix = index_test::ReadMix(dir.File("f.vlmix"));
  ASSERT_TRUE(mix.wellFormed);
  EXPECT_EQ(index_test::StoredPath(mix.header), test_support::TestDataPath(name));
  EXPECT_EQ(mix.header.kindCode, (std::array<char16_t, 4>{u'M', u'V', u'O', u'S'}));
  ASSERT_EQ(mix.descriptors.size(), 1u);
  EXPECT_EQ(mix.descriptors[0].flags, 0);
  ASSERT_EQ(mix.entries.size(), types.size());
  ASSERT_EQ(packetPositions.size(), types.size());
  for (size_t i = 0; i < mix.entries.size(); ++i) {
    const MpegMIX::MIX_INDEX_ENTRY& entry = mix.entries[i];
    ASSERT_EQ(entry.offset, std::stoll(packetPositions[i])) << "entry " << i;
    const size_t row = rowOf.at(entry.offset);
    EXPECT_EQ(index_test::TypeText(entry), idr.count(i) ? "IDR" : types[row]) << "entry " << i;
    if (idr.count(i)) {
      EXPECT_EQ(types[row], "I") << "entry " << i;
    }
    EXPECT_EQ(entry.number, static_cast<int32_t>(row)) << "entry " << i;
    EXPECT_EQ(entry.time, static_cast<int64_t>(row) * 10'000'000 / GetParam().rate) << "entry " << i;
  }
}

std::string FixtureName(const testing::TestParamInfo<Fixture>& info) {
  return test_support::FixtureTestName(info.param.file);
}

constexpr const char* kMpegVideo = "MPEG Video Only";

INSTANTIATE_TEST_SUITE_P(Mpeg12, FixtureIndex,
                         testing::Values(Fixture{"ves_mpeg1.m1v", 25, kMpegVideo},
                                         Fixture{"ves_mpeg2.m2v", 25, kMpegVideo},
                                         Fixture{"ves_mpeg2_closed_gop.m2v", 25, kMpegVideo},
                                         Fixture{"ves_mpeg2_interlaced.m2v", 25, kMpegVideo},
                                         Fixture{"ves_mpeg2_422.m2v", 25, kMpegVideo},
                                         Fixture{"ves_mpeg2_matrices.m2v", 25, kMpegVideo}),
                         FixtureName);

INSTANTIATE_TEST_SUITE_P(H264, FixtureIndex,
                         testing::Values(Fixture{"es_h264.264", 25, "AVC"},
                                         Fixture{"es_h264_444.264", 25, "AVC"},
                                         Fixture{"es_h264_cavlc_id3.264", 25, "AVC"},
                                         Fixture{"es_h264_high422.264", 25, "AVC"},
                                         Fixture{"es_h264_hrd.264", 25, "AVC"},
                                         Fixture{"es_h264_interlaced.264", 25, "AVC"},
                                         Fixture{"es_h264_poc2.264", 25, "AVC"},
                                         Fixture{"es_h264_slices8.264", 25, "AVC"},
                                         Fixture{"es_h264_open_gop.264", 25, "AVC"},
                                         Fixture{"es_h264_pyramid.264", 25, "AVC"},
                                         Fixture{"es_h264_pic_struct.264", 25, "AVC"}),
                         FixtureName);

INSTANTIATE_TEST_SUITE_P(Mpeg4, FixtureIndex,
                         testing::Values(Fixture{"es_mpeg4.m4v", 25, "MPEG4"},
                                         Fixture{"es_mpeg4_dp.m4v", 25, "MPEG4"},
                                         Fixture{"es_mpeg4_interlaced.m4v", 25, "MPEG4"},
                                         Fixture{"es_mpeg4_mpeg_quant.m4v", 25, "MPEG4"},
                                         Fixture{"es_mpeg4_qpel_gmc.m4v", 25, "MPEG4"},
                                         Fixture{"es_mpeg4_r30.m4v", 30, "MPEG4"}),
                         FixtureName);

// The times of the VOPs FFmpeg decodes, in coding order, from its header
// lines (FILE.pict.txt), in ticks of the layer's resolution.
std::vector<int64_t> VopTicks(const std::string& name) {
  std::ifstream in(test_support::TestDataPath(name + ".pict.txt"));
  std::vector<int64_t> ticks;
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find(" time:");
    if (at != std::string::npos) ticks.push_back(std::stoll(line.substr(at + 6)));
  }
  return ticks;
}

// libxvid's packed B-VOPs leave a not-coded VOP after each B-VOP, with the
// time of the reference coded before it: FFmpeg shows no picture for it.
// The entries are FFmpeg's pictures, in file order, numbered in its display
// order, each at its own VOP and timed by its own time (25 ticks a second).
TEST(NotCodedVops, AreNoEntries) {
  const std::string name = "m4d_xvid_nvop.m4v";
  const auto frames = test_support::ReadCsv(name + ".frames.csv");
  const std::vector<std::string> types = test_support::CsvColumn(frames, "pict_type");
  const std::vector<std::string> framePositions = test_support::CsvColumn(frames, "pkt_pos");
  std::map<int64_t, size_t> rowOf;
  for (size_t row = 0; row < framePositions.size(); ++row) rowOf[std::stoll(framePositions[row])] = row;
  ASSERT_EQ(rowOf.size(), types.size());
  const std::vector<int64_t> ticks = VopTicks(name);
  ASSERT_EQ(ticks.size(), types.size());

  test_support::TempDir dir;
  CAnalizer analyzer;
  ASSERT_EQ(index_test::IndexFile(analyzer, test_support::TestDataPath(name), dir.File("f.vlmix")), S_OK);
  EXPECT_EQ(analyzer.GetAccessUnitsProcessed(), static_cast<int64_t>(types.size()));
  const index_test::MixFile mix = index_test::ReadMix(dir.File("f.vlmix"));
  ASSERT_TRUE(mix.wellFormed);
  ASSERT_EQ(mix.entries.size(), types.size());
  auto inFileOrder = rowOf.begin();
  for (size_t i = 0; i < mix.entries.size(); ++i, ++inFileOrder) {
    const MpegMIX::MIX_INDEX_ENTRY& entry = mix.entries[i];
    ASSERT_EQ(entry.offset, inFileOrder->first) << "entry " << i;
    const size_t row = inFileOrder->second;
    EXPECT_EQ(index_test::TypeText(entry), types[row]) << "entry " << i;
    EXPECT_EQ(entry.number, static_cast<int32_t>(row)) << "entry " << i;
    EXPECT_EQ(entry.time, ticks[i] * 10'000'000 / 25) << "entry " << i;
  }
}

}  // namespace
