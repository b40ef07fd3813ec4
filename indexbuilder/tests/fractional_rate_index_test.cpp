// Elementary streams at rates whose picture period is no whole number of
// 100 ns units: entry N is FFmpeg's picture N at FFmpeg's time, late
// pictures included (a period cut to whole units drifts by 0.3 to 0.7 units
// a picture, 15 to 30 units by the end of these files).

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "indexbuilder/tests/index_run.h"
#include "spl/picture_period.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace {

// FFmpeg's raw MPEG video reader counts 1/1,200,000 s; its time and ours
// are each rounded to 100 ns once.
int64_t FfmpegTime(const std::string& ticks) { return std::llround(std::stod(ticks) * 25 / 3); }
constexpr int64_t kRounding = 1;

struct RateCase {
  const char* file;
  // FFmpeg stamps the first MPEG-1 picture apart from the rest: compared
  // from this picture on.
  size_t firstHeld = 0;
};

std::map<int32_t, MpegMIX::MIX_INDEX_ENTRY> EntriesByNumber(const std::string& file) {
  test_support::TempDir dir;
  CAnalizer analyzer;
  EXPECT_EQ(index_test::IndexFile(analyzer, test_support::TestDataPath(file), dir.File("f.vlmix")), S_OK);
  const index_test::MixFile mix = index_test::ReadMix(dir.File("f.vlmix"));
  EXPECT_TRUE(mix.wellFormed);
  std::map<int32_t, MpegMIX::MIX_INDEX_ENTRY> byNumber;
  for (const MpegMIX::MIX_INDEX_ENTRY& e : mix.entries)
    EXPECT_TRUE(byNumber.emplace(e.number, e).second) << "two entries numbered " << e.number;
  return byNumber;
}

class FractionalRateIndex : public testing::TestWithParam<RateCase> {};

TEST_P(FractionalRateIndex, EntryNIsAtFfmpegsTimeOfPictureN) {
  const RateCase& c = GetParam();
  const auto pictures = test_support::ReadCsv(std::string(c.file) + ".pictures.csv");
  const std::vector<std::string> types = test_support::CsvColumn(pictures, "pict_type");
  const std::vector<std::string> ticks = test_support::CsvColumn(pictures, "best_effort_timestamp");
  const auto byNumber = EntriesByNumber(c.file);
  ASSERT_EQ(byNumber.size(), types.size());
  ASSERT_TRUE(byNumber.count(static_cast<int32_t>(c.firstHeld)));
  const int64_t first = byNumber.at(static_cast<int32_t>(c.firstHeld)).time;
  const int64_t ffmpegFirst = FfmpegTime(ticks.at(c.firstHeld));
  for (size_t n = 0; n < types.size(); ++n) {
    auto it = byNumber.find(static_cast<int32_t>(n));
    ASSERT_NE(it, byNumber.end()) << "no entry numbered " << n;
    EXPECT_EQ(index_test::TypeText(it->second), types[n]) << "entry " << n;
    if (n < c.firstHeld || ticks[n].empty()) continue;
    EXPECT_NEAR(it->second.time - first, FfmpegTime(ticks[n]) - ffmpegFirst, kRounding) << "entry " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FractionalRateIndex,
                         testing::Values(RateCase{"ves_mpeg2_23976.m2v"}, RateCase{"ves_mpeg1_24.m1v", 1},
                                         RateCase{"ves_mpeg2_5994.m2v"},
                                         // frame_rate_extension_d 1 halves frame_rate_code 4.
                                         RateCase{"ves_mpeg2_14985.m2v"},
                                         // FFmpeg's unofficial frame_rate_code 13, 15 Hz.
                                         RateCase{"ves_mpeg2_15_code13.m2v"}),
                         [](const auto& info) { return test_support::FixtureTestName(info.param.file); });

// FFmpeg gives raw H.264 pictures no times: the stream's clock is the
// oracle, 30000/1001 Hz from the VUI, each time rounded once.
TEST(FractionalRateIndex, H264EntryNIsAtNPeriodsOfTheVuiClock) {
  const auto byNumber = EntriesByNumber("es_h264_2997.264");
  ASSERT_EQ(byNumber.size(), test_support::ReadCsv("es_h264_2997.264.frames.csv").size() - 1);
  const SPL::PicturePeriod period = SPL::PicturePeriod::OfRate(30'000, 1001);
  for (const auto& [number, entry] : byNumber)
    EXPECT_EQ(entry.time - byNumber.begin()->second.time, period.Times(number)) << "entry " << number;
}

}  // namespace
