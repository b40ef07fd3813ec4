// Every committed MPEG-1/2 video fixture indexes to FFmpeg's view of it:
// one entry per picture, in coding order, at the position FFmpeg's packet
// starts, with FFmpeg's picture type, numbered and timed in display order.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "indexbuilder/tests/index_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace {

struct Fixture {
  const char* file;
  int64_t period;  // 100 ns per picture
};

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

  test_support::TempDir dir;
  CAnalizer analyzer;
  ASSERT_EQ(index_test::IndexFile(analyzer, test_support::TestDataPath(name), dir.File("f.vlmix")), S_OK);
  EXPECT_EQ(analyzer.GetStreamKindText(), "MPEG Video Only");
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
    EXPECT_EQ(index_test::TypeText(entry), types[row]) << "entry " << i;
    EXPECT_EQ(entry.number, static_cast<int32_t>(row)) << "entry " << i;
    EXPECT_EQ(entry.time, static_cast<int64_t>(row) * GetParam().period) << "entry " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Mpeg12, FixtureIndex,
                         testing::Values(Fixture{"ves_mpeg1.m1v", 400'000}, Fixture{"ves_mpeg2.m2v", 400'000},
                                         Fixture{"ves_mpeg2_closed_gop.m2v", 400'000},
                                         Fixture{"ves_mpeg2_interlaced.m2v", 400'000},
                                         Fixture{"ves_mpeg2_422.m2v", 400'000},
                                         Fixture{"ves_mpeg2_matrices.m2v", 400'000}),
                         [](const testing::TestParamInfo<Fixture>& info) {
                           return test_support::FixtureTestName(info.param.file);
                         });

}  // namespace
