// The results file's header, rows and writing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "qualitycmp/core/results_file.h"
#include "tests/support/decimal_comma.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace {

// Returns line n of the text, counted from 0 and without its line end. The text needs at least n
// line ends: where one is missing, find gives npos, and npos + 1 wraps to 0, back to the first
// line. A last line without a line end still works, because substr cuts the oversized count at the
// end of the text.
std::string Line(const std::string& text, int n) {
  size_t begin = 0;
  for (int k = 0; k < n; ++k) begin = text.find('\n', begin) + 1;
  return text.substr(begin, text.find('\n', begin) - begin);
}

TEST(ResultsFile, HeaderNamesEveryColumnOfEveryMetric) {
  const std::string header = ResultsHeader("a.yuv", "b.yuv", 352, 288, {"PSNR", "SSIM"}, ",");
  EXPECT_EQ(Line(header, 0), "Source file: a.yuv");
  EXPECT_EQ(Line(header, 1), "Original file: b.yuv");
  EXPECT_EQ(Line(header, 2), "resolution: 352x288");
  EXPECT_EQ(Line(header, 3), "Metrics: PSNR      |     SSIM      |     ");
  EXPECT_EQ(Line(header, 4),
            "fr_num1,fr_num2,PSNR_curY,PSNR_curU,PSNR_curV,PSNR_curYUV,PSNR_Y,PSNR_U,PSNR_V,PSNR_YUV,"
            "SSIM_curY,SSIM_curU,SSIM_curV,SSIM_curYUV,SSIM_Y,SSIM_U,SSIM_V,SSIM_YUV");
  EXPECT_EQ(header.back(), '\n');
}

TEST(ResultsFile, SemicolonSeparatorKeepsBarsBetweenNames) {
  const std::string header = ResultsHeader("a", "b", 2, 2, {"MSE"}, ";");
  EXPECT_EQ(Line(header, 3), "Metrics: MSE      |     ");
  // The two titles with their separators take 16 characters and MSE_c another 5, which makes the
  // 21 compared.
  EXPECT_EQ(Line(header, 4).substr(0, 21), "fr_num1;fr_num2;MSE_c");
}

TEST(ResultsFile, WithoutMetricsTheTitlesAndRowsEndWithoutALineEnd) {
  const std::string header = ResultsHeader("a", "b", 2, 2, {}, ",");
  EXPECT_EQ(Line(header, 4), "fr_num1,fr_num2,");
  // The expected text is 16 characters long, so taking that many from the end shows that no line
  // end follows it.
  EXPECT_EQ(header.substr(header.size() - 16), "fr_num1,fr_num2,");
  EXPECT_EQ(ResultsRow(3, 3, {}, ","), "3,3,");
  EXPECT_EQ(ResultsRow(3, 4, {}, ";"), "3;4;");
}

TEST(ResultsFile, RowsHaveEightFieldsPerMetricAndEmptyOnesForAMissingPlugin) {
  // The absent second metric still gets eight separators, so the row has 2 + 8 + 8 = 18 fields and
  // later columns would not shift.
  const std::string row =
      ResultsRow(0, 0, {MetricValues{30.5f, 1, 2, 3, 4, 5, 6, 7}, std::nullopt}, ",");
  EXPECT_EQ(row, "0,0,30.5000,1.0000,2.0000,3.0000,4.0000,5.0000,6.0000,7.0000,,,,,,,,\n");
}

TEST(ResultsFile, ValuesKeepTheirPointUnderADecimalCommaLocale) {
  test_support::DecimalCommaNumbers commas;
  // If the locale could not be switched, the checks below would pass without testing anything, so
  // the test stops here.
  ASSERT_TRUE(commas.Active()) << commas.Why();
  // Four decimals, rounded and not cut: 3.14159 becomes 3.1416.
  EXPECT_EQ(FormatMetricValue(3.14159f), "3.1416");
  EXPECT_EQ(FormatMetricValue(100.0f), "100.0000");
  EXPECT_EQ(FormatMetricValue(-0.5f), "-0.5000");
  EXPECT_EQ(FormatMetricValue(0.0f), "0.0000");
  test_support::TempDir dir;
  const std::string path = dir.File("r.csv");
  ASSERT_TRUE(CreateResultsFile(path, ResultsHeader("a,1.yuv", "b.yuv", 1920, 1080, {"PSNR"}, ",")));
  ASSERT_TRUE(AppendResultsFile(path, ResultsRow(1234, 1234, {MetricValues{52.213f, 1, 2, 3, 4, 5, 6, 7}}, ",")));
  const auto bytes = test_support::ReadFileBytes(path);
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_EQ(Line(text, 2), "resolution: 1920x1080");
  EXPECT_EQ(Line(text, 5), "1234,1234,52.2130,1.0000,2.0000,3.0000,4.0000,5.0000,6.0000,7.0000");
}

TEST(ResultsFile, AppendNeverStartsAFileWithoutItsHeader) {
  test_support::TempDir dir;
  const std::string path = dir.File("r.csv");
  EXPECT_FALSE(AppendResultsFile(path, "0,0,\n"));
  // The refused append must not leave an empty file behind either.
  EXPECT_FALSE(std::filesystem::exists(path));
  ASSERT_TRUE(CreateResultsFile(path, "h\n"));
  ASSERT_TRUE(AppendResultsFile(path, "0,0,\n"));
  const auto bytes = test_support::ReadFileBytes(path);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "h\n0,0,\n");
}

TEST(ResultsFile, UnwritablePlacesFail) {
  EXPECT_FALSE(CreateResultsFile("/nonexistent/folder/r.csv", "h\n"));
  EXPECT_FALSE(CreateResultsFile("", "h\n"));
  test_support::TempDir dir;
  EXPECT_FALSE(CreateResultsFile(dir.Path(), "h\n"));  // a folder
}

}  // namespace
