/*
 * Feeds CStatistics pairs of frames through ProcessFrame, then checks the current and averaged
 * values read through Values, or the lines of the log it writes. PSNR is held against FFmpeg's
 * figures for CIF clips and against sums worked by hand for flat 16×16 frames, while NQI and VQM
 * get cases at the edges of their windows and blocks. Mode, PSNR type, region and recording are
 * set before the frames they should affect, and StartLog comes before the frames whose rows are
 * read back.
 */
#include "rawplayer/model/statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>

#include "rawplayer/model/tests/model_test_files.h"
#include "tests/support/decimal_comma.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace {

using test_support::TempDir;

PlaneLayout Layout(int format, int w, int h) {
  PlaneLayout l;
  EXPECT_TRUE(l.Set(format, w, h));
  return l;
}

// Binary mode keeps a carriage return at the end of a line, so the exact comparisons below would
// notice one. A final newline adds no empty line, and a file that can't be opened gives an empty
// list.
std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Counts separators and adds one: "a,b" gives 2 and an empty line gives 1. Quoting is not
// considered.
size_t Fields(const std::string& line, char sep) { return static_cast<size_t>(std::count(line.begin(), line.end(), sep)) + 1; }

// FFmpeg's psnr stats file: per frame, per plane mse and psnr.
struct FfmpegFrame {
  double mse[3], psnr[3];
};

std::vector<FfmpegFrame> ReadPsnrLog(const std::string& name) {
  // The string copies the bytes within this one expression, so the pointer from the first call is
  // still valid even if that call returned a temporary.
  std::istringstream in(std::string(reinterpret_cast<const char*>(test_support::ReadTestData(name).data()),
                                    test_support::ReadTestData(name).size()));
  std::vector<FfmpegFrame> frames;
  for (std::string line; std::getline(in, line);) {
    FfmpegFrame f{};
    // Skips the key and its colon, then lets stod stop at the first character that can't belong to
    // a number: for "mse_y" it starts 6 characters after the match.
    auto value = [&](const std::string& key) { return std::stod(line.substr(line.find(key + ":") + key.size() + 1)); };
    const char* planes[3] = {"y", "u", "v"};
    for (int p = 0; p < 3; ++p) {
      f.mse[p] = value(std::string("mse_") + planes[p]);
      f.psnr[p] = value(std::string("psnr_") + planes[p]);
    }
    frames.push_back(f);
  }
  return frames;
}

// One clip pair: prefix selects its _ref.yuv, _dist.yuv and _psnr.log files, and frameBytes is the
// step from one frame to the next in both clips.
struct PairCase {
  const char* name;
  const char* prefix;
  int format;
  size_t frameBytes;
};

class FfmpegPsnr : public ::testing::TestWithParam<PairCase> {};

TEST_P(FfmpegPsnr, CurrentAndOverallPsnrMatchFfmpeg) {
  const PairCase& c = GetParam();
  const auto ref = test_support::ReadTestData(std::string("metrics/") + c.prefix + "_ref.yuv");
  const auto dist = test_support::ReadTestData(std::string("metrics/") + c.prefix + "_dist.yuv");
  const auto log = ReadPsnrLog(std::string("metrics/") + c.prefix + "_psnr.log");
  // Ties the clip to its log, one line per frame, so that the loop below can index the reference
  // by log line.
  ASSERT_EQ(ref.size(), log.size() * c.frameBytes);
  const PlaneLayout layout = Layout(c.format, 352, 288);
  CStatistics stats;
  stats.SetMode(kStatPsnr);
  // The overall type is needed here because the expected average is worked out from pooled mean
  // squared errors, not from the PSNRs of the frames.
  stats.SetPsnrType(kPsnrOverall);
  double mseSum[3] = {0, 0, 0};
  for (size_t f = 0; f < log.size(); ++f) {
    stats.ProcessFrame(dist.data() + f * c.frameBytes, ref.data() + f * c.frameBytes, layout, static_cast<int>(f));
    const StatValues& v = *stats.Values(kStatPsnr);
    const float cur[3] = {v.curY, v.curU, v.curV};
    for (int p = 0; p < 3; ++p) {
      EXPECT_NEAR(cur[p], log[f].psnr[p], 0.01) << "frame " << f << " plane " << p;
      // Errors are summed rather than decibels: the expected overall value is the logarithm of the
      // mean error, and 65025 is 255², the squared peak.
      mseSum[p] += log[f].mse[p];
    }
  }
  const StatValues& v = *stats.Values(kStatPsnr);
  const float avg[3] = {v.avgY, v.avgU, v.avgV};
  for (int p = 0; p < 3; ++p)
    EXPECT_NEAR(avg[p], 10 * std::log10(65025.0 / (mseSum[p] / static_cast<double>(log.size()))), 0.01);
}

// A 352×288 luma plane has 101376 samples. 4:2:0 adds two 176×144 planes for 152064 bytes a frame,
// 4:2:2 adds two 176×288 planes for 202752.
INSTANTIATE_TEST_SUITE_P(CifPairs, FfmpegPsnr,
                         ::testing::Values(PairCase{"Yuv420", "cif420", 1, 352 * 288 * 3 / 2},
                                           PairCase{"Yuv422", "cif422", 3, 352 * 288 * 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// Equal frames have a mean squared error of 0, for which the PSNR formula has no finite value;
// 99.99 is the value expected in its place. Two frames are processed so that the averages are
// really pooled.
TEST(StatPsnr, FileAgainstItselfReads99_99InBothTypes) {
  const auto ref = test_support::ReadTestData("metrics/cif420_ref.yuv");
  for (int type : {kPsnrAverage, kPsnrOverall}) {
    CStatistics stats;
    stats.SetMode(kStatPsnr);
    stats.SetPsnrType(type);
    for (int f = 0; f < 2; ++f) stats.ProcessFrame(ref.data(), ref.data(), Layout(1, 352, 288), f);
    const StatValues& v = *stats.Values(kStatPsnr);
    for (float x : {v.curY, v.curU, v.curV, v.avgY, v.avgU, v.avgV}) EXPECT_FLOAT_EQ(x, 99.99f);
    EXPECT_NEAR(v.curYuv, 99.99, 1e-4);
  }
}

// A 16×16 4:2:0 pair whose every sample differs by d: mse d².
std::vector<uint8_t> Offset(const std::vector<uint8_t>& a, int d) {
  std::vector<uint8_t> b(a);
  // The sum wraps at 256, so the difference is d only while the sample plus d stays within 255.
  // The tests start from 100, which leaves room.
  for (auto& x : b) x = static_cast<uint8_t>(x + d);
  return b;
}

// Tells the two pooling rules apart with numbers. Differences of 8 and 2 give errors of 64 and 4,
// so PSNRs of about 30.07 and 42.11. Averaging the decibels gives about 36.09, while the mean
// error of 34 gives about 32.82, far outside the tolerance of 1e-3.
TEST(StatPsnr, AverageAndOverallTypesPoolFramesDifferently) {
  const PlaneLayout layout = Layout(1, 16, 16);
  // A 16×16 4:2:0 frame takes 256 luma bytes and twice 64 chroma bytes, 384 in total.
  const std::vector<uint8_t> a(384, 100);
  // Differences 8 and 2 give per-frame PSNRs p1 and p2.
  const auto b1 = Offset(a, 8), b2 = Offset(a, 2);
  const double p1 = 10 * std::log10(65025.0 / 64), p2 = 10 * std::log10(65025.0 / 4);
  struct Row {
    int type;
    double expected;
  } rows[] = {{kPsnrAverage, (p1 + p2) / 2}, {kPsnrOverall, 10 * std::log10(65025.0 / ((64.0 + 4.0) / 2))}};
  for (const Row& r : rows) {
    CStatistics stats;
    stats.SetMode(kStatPsnr);
    stats.SetPsnrType(r.type);
    stats.ProcessFrame(a.data(), b1.data(), layout, 0);
    stats.ProcessFrame(a.data(), b2.data(), layout, 1);
    EXPECT_NEAR(stats.Values(kStatPsnr)->avgY, r.expected, 1e-3) << "type " << r.type;
    // The current value belongs to the last frame alone and doesn't depend on the pooling type.
    EXPECT_NEAR(stats.Values(kStatPsnr)->curY, p2, 1e-3);
  }
}

// The frames differ by 8, so a measurement would leave a nonzero PSNR. The log still gets its
// header, but the title line holds only the frame number column and no row follows it.
TEST(Statistics, ModeNoneMeasuresAndLogsNothing) {
  TempDir dir;
  CStatistics stats;
  stats.recording = true;
  ASSERT_EQ(stats.StartLog(dir.File("log.csv"), {}), S_OK);
  const std::vector<uint8_t> a(384, 1), b(384, 9);
  stats.ProcessFrame(a.data(), b.data(), Layout(1, 16, 16), 0);
  EXPECT_EQ(stats.FramesMeasured(), 0);
  EXPECT_EQ(stats.Values(kStatPsnr)->curY, 0.f);
  const auto lines = Lines(dir.File("log.csv"));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "fr_num");
}

// Frames are counted per call, not per index: showing 0, 1, 0, 1 counts 4 although only two
// indices occur. Changing the mode starts the count again from 0.
TEST(Statistics, EveryMeasuredFrameCountsAgain) {
  CStatistics stats;
  stats.SetMode(kStatNqi);
  const std::vector<uint8_t> a(384, 1);
  for (int f : {0, 1, 0, 1}) stats.ProcessFrame(a.data(), a.data(), Layout(1, 16, 16), f);
  EXPECT_EQ(stats.FramesMeasured(), 4);
  stats.SetMode(kStatVqm);
  EXPECT_EQ(stats.FramesMeasured(), 0);
}

// The region is 8 columns wide and 16 rows high. With no window fitting into it there is nothing
// to average, and the expected result is 1. The buffers come from two different patterns so that
// the 1 isn't owed to comparing a buffer with itself.
TEST(StatNqi, RectangleNarrowerThanAWindowReadsOne) {
  CStatistics stats;
  stats.SetMode(kStatNqi);
  stats.region = {MetricRegion::kInside, 0, 0, 8, 16};
  const std::vector<uint8_t> a = PatternBytes(384, 1), b = PatternBytes(384, 2);
  stats.ProcessFrame(a.data(), b.data(), Layout(1, 16, 16), 0);
  EXPECT_EQ(stats.Values(kStatNqi)->curY, 1.0f);
}

TEST(StatVqm, CoversEveryWholeBlockOfEachPlane) {
  // One sample changed in the last whole block of a plane changes that
  // plane's VQM; blocks are 44 × 36 in luma and 22 × 18 in chroma.
  const PlaneLayout layout = Layout(1, 352, 288);
  // The second chroma plane lies last, so its offset plus its 176 × 144 samples is the size of the
  // whole frame.
  const std::vector<uint8_t> a(layout.SecondChromaOffset() + 176 * 144, 128);
  struct Row {
    const char* plane;
    size_t at;
    float StatValues::*value;
  } rows[] = {{"Y", 287 * 352 + 351, &StatValues::curY},
              {"U", static_cast<size_t>(layout.chromaOffset) + 143 * 176 + 175, &StatValues::curU},
              {"V", static_cast<size_t>(layout.SecondChromaOffset()) + 143 * 176 + 175, &StatValues::curV}};
  for (const Row& r : rows) {
    std::vector<uint8_t> b(a);
    b[r.at] = 0;
    CStatistics stats;
    stats.SetMode(kStatVqm);
    stats.ProcessFrame(a.data(), b.data(), layout, 0);
    EXPECT_GT(stats.Values(kStatVqm)->*r.value, 0.f) << r.plane;
  }
}

// Follows one row through a log with a crop region: five header lines, the titles and the row make
// 7 lines. The titles and the row must both have 25 fields, the frame number and 24 values.
TEST(StatLog, SemicolonLogOfAllMetricsHasTheHeaderAndRowFields) {
  TempDir dir;
  CStatistics stats;
  stats.SetMode(kStatAll);
  stats.delimiter = kSemicolons;
  stats.recording = true;
  stats.region = {MetricRegion::kInside, 2, 4, 14, 12};
  ASSERT_EQ(stats.StartLog(dir.File("log.csv"), {"src.yuv", 9, "org.yuv", 7, 16, 16}), S_OK);
  const auto a = PatternBytes(384, 1), b = PatternBytes(384, 4);
  // The frame index given here, 5, is what the row must start with, although it is the first frame
  // measured.
  stats.ProcessFrame(a.data(), b.data(), Layout(1, 16, 16), 5);
  const auto lines = Lines(dir.File("log.csv"));
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "source file: src.yuv (9 fr)");
  EXPECT_EQ(lines[1], "original file: org.yuv (7 fr)");
  EXPECT_EQ(lines[2], "resolution: 16x16");
  EXPECT_EQ(lines[3], "statistic: All");
  EXPECT_EQ(lines[4], "crop: Normal leftup: 2:4 rightdown 14:12");
  EXPECT_EQ(lines[5].substr(0, 17), "fr_num;PSNR_curY;");
  EXPECT_EQ(lines[5].substr(lines[5].size() - 11), ";VQM_avrYUV");
  EXPECT_EQ(Fields(lines[5], ';'), 25u);
  EXPECT_EQ(Fields(lines[6], ';'), 25u);
  EXPECT_EQ(lines[6].substr(0, 2), "5;");
}

TEST(StatLog, CommaRowOfOneMetricUsesThreeDecimals) {
  TempDir dir;
  CStatistics stats;
  stats.SetMode(kStatPsnr);
  stats.recording = true;
  ASSERT_EQ(stats.StartLog(dir.File("log.csv"), {"s", 0, "o", 0, 16, 16}), S_OK);
  const std::vector<uint8_t> a(384, 7);
  stats.ProcessFrame(a.data(), a.data(), Layout(1, 16, 16), 3);
  const auto lines = Lines(dir.File("log.csv"));
  // One line fewer than in the test above: the region was left at its default, so no crop line is
  // written.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[3], "statistic: PSNR");
  EXPECT_EQ(lines[4],
            "fr_num,PSNR_curY,PSNR_curU,PSNR_curV,PSNR_curYUV,PSNR_avrY,PSNR_avrU,PSNR_avrV,PSNR_avrYUV");
  EXPECT_EQ(lines[5], "3,99.990,99.990,99.990,99.990,99.990,99.990,99.990,99.990");
}

// Under a user's decimal-comma locale every value keeps its point: a row of
// one metric stays 1 + 8 comma-separated fields.
TEST(StatLog, RowsKeepTheirDecimalPointUnderADecimalCommaLocale) {
  TempDir dir;
  CStatistics stats;
  stats.SetMode(kStatAll);
  stats.recording = true;
  test_support::DecimalCommaNumbers commas;
  // If the locale weren't in force, the checks below would pass without proving anything.
  ASSERT_TRUE(commas.Active()) << commas.Why();
  ASSERT_EQ(stats.StartLog(dir.File("log.csv"), {"s", 1, "o", 1, 16, 16}), S_OK);
  const auto a = PatternBytes(384, 1), b = PatternBytes(384, 4);
  stats.ProcessFrame(a.data(), b.data(), Layout(1, 16, 16), 0);
  const auto lines = Lines(dir.File("log.csv"));
  ASSERT_EQ(lines.size(), 6u);
  // Decimal commas would split each of the 24 values in two and give 49 fields instead of 25.
  EXPECT_EQ(Fields(lines[5], ','), 25u) << lines[5];
  // Frame number 0, then exactly 24 values, each with three decimals after a point; blanks or a
  // minus sign may come before the digits.
  const std::regex row("0(,[ -]*[0-9]+\\.[0-9]{3}){24}");
  EXPECT_TRUE(std::regex_match(lines[5], row)) << lines[5];
}

// StartLog refuses while recording is off. With recording on it returns S_OK even for a path that
// can't be written, and the failure shows up in AppendRow. Measuring doesn't depend on the log:
// the frame is still counted.
TEST(StatLog, RecordingOffOrUnwritablePathFailsWithoutCrashing) {
  CStatistics stats;
  stats.SetMode(kStatPsnr);
  EXPECT_EQ(stats.StartLog("/nonexistent/dir/log.csv", {}), E_FAIL);
  stats.recording = true;
  EXPECT_EQ(stats.StartLog("/nonexistent/dir/log.csv", {}), S_OK);
  EXPECT_EQ(stats.AppendRow(0), E_FAIL);
  const std::vector<uint8_t> a(384, 7);
  stats.ProcessFrame(a.data(), a.data(), Layout(1, 16, 16), 0);
  EXPECT_EQ(stats.FramesMeasured(), 1);
}

}  // namespace
