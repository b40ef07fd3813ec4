// Every sweep file the index builder takes: entry N (by its number) is
// FFmpeg's picture N, of ffprobe's type (an IDR is an I picture) at
// ffprobe's time (plus one constant). Where FFmpeg's own times are set
// aside, the numbers and types are still checked.

#include <gtest/gtest.h>

#include <map>

#include "indexbuilder/mpg_file_indexator_if.h"
#include "indexbuilder/tests/index_run.h"
#include "tests/support/temp_dir.h"
#include "tests/sweep/sweep_rows.h"

namespace {

constexpr int64_t kTimeTolerance = 10;

class IndexSweep : public testing::TestWithParam<sweep::Row> {};

TEST_P(IndexSweep, EntryNIsFfmpegsPictureN) {
  const sweep::Row& row = GetParam();
  SWEEP_SKIP_UNLESS_CHECKED(row.index);
  const sweep::Difference difference = sweep::DifferenceOf(row.index);
  if (row.index.kind == sweep::Expectation::Kind::Differs && difference != sweep::Difference::FfmpegTimes)
    GTEST_SKIP() << "deliberate difference: " << row.index.text;
  test_support::TempDir dir;
  CAnalizer analyzer;
  const HRESULT indexed = index_test::IndexFile(analyzer, sweep::PathOf(row), dir.File("f.vlmix"));
  if (row.index.kind == sweep::Expectation::Kind::Refused) {
    EXPECT_TRUE(FAILED(indexed)) << "expected a refusal: " << row.index.text;
    return;
  }
  // A damaged stream (a lost picture) is indexed all the same.
  ASSERT_TRUE(indexed == S_OK || indexed == S_INDEX_DAMAGED_STREAM) << std::hex << indexed;
  const index_test::MixFile mix = index_test::ReadMix(dir.File("f.vlmix"));
  ASSERT_TRUE(mix.wellFormed);
  const std::vector<sweep::FfmpegPicture> ffmpeg = sweep::FfmpegPictures(row);
  std::map<int32_t, MpegMIX::MIX_INDEX_ENTRY> byNumber;
  for (const MpegMIX::MIX_INDEX_ENTRY& e : mix.entries)
    EXPECT_TRUE(byNumber.emplace(e.number, e).second) << "two entries numbered " << e.number;
  ASSERT_EQ(mix.entries.size(), ffmpeg.size()) << "entries";
  const int64_t firstTime = byNumber.begin()->second.time;
  for (size_t n = 0; n < ffmpeg.size(); ++n) {
    auto it = byNumber.find(int32_t(n));
    ASSERT_NE(it, byNumber.end()) << "no entry numbered " << n;
    const std::string type = index_test::TypeText(it->second);
    EXPECT_EQ(type == "IDR" ? "I" : type, ffmpeg[n].type) << "entry " << n;
    if (difference != sweep::Difference::FfmpegTimes && ffmpeg[n].time && ffmpeg[0].time) {
      EXPECT_NEAR(it->second.time - firstTime, *ffmpeg[n].time - *ffmpeg[0].time, kTimeTolerance) << "entry " << n;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, IndexSweep, testing::ValuesIn(sweep::Rows()),
                         [](const testing::TestParamInfo<sweep::Row>& info) { return sweep::RowName(info.param); });

}  // namespace
