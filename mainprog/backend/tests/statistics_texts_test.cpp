/*
 * Checks the texts made from picture records and stream figures: times, grouped numbers, padded
 * values, the statistics CSV and the two information panels. Small tables fix the exact output for
 * chosen values, while the CSV is also compared with a plain row formatter kept here, over edge
 * and random records. The piecewise writer is then held to the text that StatisticsCsv returns, so
 * its correctness rests on those comparisons. The last test repeats parts of this under a
 * decimal-comma locale.
 */
#include "mainprog/backend/statistics_texts.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "tests/support/decimal_comma.h"
#include "tests/support/test_seed.h"

namespace {

// Times count units of 100 ns: 10'000 make a millisecond and 36'000'000'000 an hour.
struct TimeCase {
  int64_t time;
  const char* text;
};

class ReferenceTime : public ::testing::TestWithParam<TimeCase> {};

TEST_P(ReferenceTime, PrintsHoursMinutesSecondsAndMilliseconds) {
  EXPECT_EQ(FormatReferenceTime(GetParam().time), GetParam().text);
}

// 900'612'340'000 is 90 061.234 seconds, that is 25 hours, 1 minute and 1.234 seconds: hours don't
// wrap into days and may grow past two digits. 9'999 is one unit short of a millisecond and is
// cut, not rounded up.
INSTANTIATE_TEST_SUITE_P(Times, ReferenceTime,
                         ::testing::Values(TimeCase{0, "00:00:00.000"}, TimeCase{36'000'000'000, "01:00:00.000"},
                                           TimeCase{900'612'340'000, "25:01:01.234"},
                                           TimeCase{9'999, "00:00:00.000"},
                                           TimeCase{3'600'000'000'000'000, "100000:00:00.000"}));

struct GroupCase {
  int64_t value;
  const char* text;
};

class Grouped : public ::testing::TestWithParam<GroupCase> {};

TEST_P(Grouped, WritesDigitsInGroupsOfThree) {
  EXPECT_EQ(FormatGrouped(GetParam().value), GetParam().text);
  // The 32-bit variant is compared only where the value fits, as the cast would change a larger
  // one.
  if (GetParam().value >= INT32_MIN && GetParam().value <= INT32_MAX) {
    EXPECT_EQ(FormatGroupedInt(static_cast<int32_t>(GetParam().value)), GetParam().text);
  }
}

// The minimum of each integer type has no positive counterpart, so a formatter that simply negates
// its argument would overflow on these two. -1234 shows that the sign takes no place in a group.
INSTANTIATE_TEST_SUITE_P(Values, Grouped,
                         ::testing::Values(GroupCase{0, "0"}, GroupCase{5, "5"}, GroupCase{1000, "1 000"},
                                           GroupCase{1234567, "1 234 567"}, GroupCase{1000000007, "1 000 000 007"},
                                           GroupCase{2147483647, "2 147 483 647"}, GroupCase{-1234, "-1 234"},
                                           GroupCase{INT32_MIN, "-2 147 483 648"},
                                           GroupCase{9'223'372'036'854'775'807, "9 223 372 036 854 775 807"},
                                           GroupCase{INT64_MIN, "-9 223 372 036 854 775 808"}));

// The width counts the value alone, not the label: "5" in 4 gets three blanks, and "12345" is kept
// whole although it is wider. A width of 100 still gives only 49 blanks after the three characters
// of the label.
TEST(PadValue, PadsTheValueToItsWidthAtMost49Blanks) {
  EXPECT_EQ(PadValue("a :", "5", 4), "a :   5");
  EXPECT_EQ(PadValue("a :", "12345", 4), "a :12345");
  EXPECT_EQ(PadValue("a :", "", 100).size(), 3u + 49u);
}

// The first record sets nothing but its size, so its row also pins the defaults: type I, offset 0
// and time 0. The second has a different digit in each place of its offset, which would show a
// swapped or lost half.
std::vector<FrameEntry> TwoRecords() {
  FrameEntry i;
  i.size = 12345;
  FrameEntry b;
  b.type = kFrameB;
  b.offset = 0x0123456789ABCDEFLL;
  b.time = 36'000'000'000;
  b.size = 7;
  return {i, b};
}

// Each of the five low bits of `flags` selects a column: 0x01 number, 0x02 type, 0x04 offset, 0x08
// time, 0x10 size.
struct CsvCase {
  const char* label;
  bool semicolons;
  uint32_t flags;
  const char* text;
};

class StatisticsCsvText : public ::testing::TestWithParam<CsvCase> {};

TEST_P(StatisticsCsvText, WritesTheChosenColumnsEachFollowedByTheDelimiter) {
  EXPECT_EQ(StatisticsCsv("/v/a.ts", TwoRecords(), GetParam().semicolons, GetParam().flags), GetParam().text);
}

// 0xFFFF sets bits beyond the five columns, and they change nothing. With no column the line ends
// remain: two after the file name, one for the empty header and one for each of the two records,
// five in all. 0x12 is 0x02 + 0x10, so type and size.
INSTANTIATE_TEST_SUITE_P(
    Choices, StatisticsCsvText,
    ::testing::Values(CsvCase{"AllWithCommas", false, 0xFFFF,
                              "/v/a.ts,\n\nnum,type,offset,time,size,\n0,I,0x0000000000000000,00:00:00.000,12345,\n"
                              "1,B,0x0123456789abcdef,01:00:00.000,7,\n"},
                      CsvCase{"NoColumn", false, 0, "/v/a.ts,\n\n\n\n\n"},
                      CsvCase{"TypeAndSizeWithSemicolons", true, 0x12, "/v/a.ts;\n\ntype;size;\nI;12345;\nB;7;\n"}),
    [](const auto& info) { return std::string(info.param.label); });

// A row as the statistics file has always written it, field by field.
std::string ReferenceRow(size_t number, const FrameEntry& r, char delimiter, uint32_t flags) {
  std::string row;
  if (flags & 0x01) row += fmt::format("{}{}", number, delimiter);
  if (flags & 0x02) row += fmt::format("{}{}", r.type == kFrameI ? 'I' : r.type == kFrameP ? 'P' : 'B', delimiter);
  // The cast makes a negative offset print as its 64-bit pattern: -1 becomes 0x followed by
  // sixteen f's, not a minus sign.
  if (flags & 0x04) row += fmt::format("0x{:016x}{}", static_cast<uint64_t>(r.offset), delimiter);
  if (flags & 0x08) row += FormatReferenceTime(r.time) + delimiter;
  if (flags & 0x10) row += fmt::format("{}{}", r.size, delimiter);
  return row + '\n';
}

// Returns eight edge records followed by `randomCount` random ones, so 200 asked for gives 208.
std::vector<FrameEntry> EdgeAndRandomRecords(size_t randomCount) {
  std::vector<FrameEntry> records;
  const int64_t offsets[] = {0, 1, -1, INT64_MIN, INT64_MAX, 0x00000000FFFFFFFFLL};
  const int64_t times[] = {-1, 0, 9'999, 10'000, 35'999'999'999, 36'000'000'000, INT64_MAX, INT64_MIN};
  const int32_t sizes[] = {0, -1, INT32_MIN, INT32_MAX, 9, 10};
  const int32_t types[] = {kFrameI, kFrameP, kFrameB, 7, -1};
  // Eight rounds cover the longest list, the times; the shorter lists wrap round, so each listed
  // value occurs at least once. Record 6, for instance, pairs offset 0 and size 0 with time
  // INT64_MAX.
  for (size_t i = 0; i < 8; ++i) {
    FrameEntry e;
    e.offset = offsets[i % 6];
    e.time = times[i % 8];
    e.size = sizes[i % 6];
    e.type = types[i % 5];
    records.push_back(e);
  }
  // The seed is printed when the row comparison fails, so that the same records can be made again.
  std::mt19937_64 rng(test_support::Seed());
  for (size_t i = 0; i < randomCount; ++i) {
    FrameEntry e;
    // Shifting by a random count spreads the values over all magnitudes. Unshifted numbers would
    // nearly all be huge; a shift of 60 leaves 0 to 15, and a shift of 0 can give a negative
    // value.
    e.offset = static_cast<int64_t>(rng() >> (rng() % 64));
    e.time = static_cast<int64_t>(rng() >> (rng() % 64));
    e.size = static_cast<int32_t>(static_cast<uint32_t>(rng()) >> (rng() % 32));
    e.type = static_cast<int32_t>(rng() % 3);
    records.push_back(e);
  }
  return records;
}

TEST(StatisticsCsvRows, EqualTheFieldByFieldFormattingForEveryColumnChoice) {
  const std::vector<FrameEntry> records = EdgeAndRandomRecords(200);
  // 32 column choices with two delimiters make 64 texts, each compared whole.
  for (uint32_t flags = 0; flags < 32; ++flags)
    for (const bool semicolons : {false, true}) {
      const char delimiter = semicolons ? ';' : ',';
      std::string expected = std::string("/v/a.ts") + delimiter + "\n\n";
      const char* headers[] = {"num", "type", "offset", "time", "size"};
      // Bit c belongs to header c, in step with the masks of ReferenceRow: c = 2 gives 0x04, the
      // offset.
      for (int c = 0; c < 5; ++c)
        if (flags & (1u << c)) (expected += headers[c]) += delimiter;
      expected += '\n';
      for (size_t i = 0; i < records.size(); ++i) expected += ReferenceRow(i, records[i], delimiter, flags);
      // ASSERT stops at the first difference; the texts are long, and up to 64 mismatches would
      // bury it.
      ASSERT_EQ(StatisticsCsv("/v/a.ts", records, semicolons, flags), expected)
          << "flags " << flags << ", seed " << test_support::Seed();
    }
}

// A day of pictures goes out in pieces; the pieces join to the whole text,
// and a failed write ends the writing.
TEST(StatisticsCsvRows, GoOutInPiecesThatJoinToTheWholeTextAndStopAtAFailedWrite) {
  // This many rows are needed for the text to fill more than three pieces, which the size check
  // below demands.
  const std::vector<FrameEntry> records = EdgeAndRandomRecords(60'000);
  const std::string whole = StatisticsCsv("/v/a.ts", records, false, 0x1F);
  std::vector<size_t> sizes;
  std::string joined;
  ASSERT_TRUE(WriteStatisticsCsv("/v/a.ts", records, false, 0x1F, [&](std::string_view piece) {
    sizes.push_back(piece.size());
    joined += piece;
    return true;
  }));
  EXPECT_EQ(joined, whole);
  EXPECT_GT(sizes.size(), 3u);
  // A piece may pass 1 MiB by up to 80 bytes, so the limit is 1 048 656.
  for (const size_t size : sizes) EXPECT_LE(size, (size_t{1} << 20) + 80);

  int calls = 0;
  // The callback accepts the first piece and refuses the second. Exactly two calls prove that
  // nothing is offered after the refusal.
  EXPECT_FALSE(WriteStatisticsCsv("/v/a.ts", records, false, 0x1F, [&](std::string_view) { return ++calls < 2; }));
  EXPECT_EQ(calls, 2);
}

// The bracket after the picture size is in bytes: 123 456 / 8 = 15 432. The other brackets hold a
// percentage or a macroblock address, and addresses left unset here print as 0.
TEST(PictureStatisticsText, ShowsElevenPaddedLines) {
  FrameStatistics s;
  s.mbCount = 396;
  s.pictureBits = 123456;
  s.coefficientBits = 100000;
  s.coefficientPercent = 81.0f;
  s.mvBits = 2000;
  s.mvPercent = 1.62f;
  s.maxMbBits = 900;
  s.maxMbBitsAddress = 17;
  s.maxQp = 31;
  s.maxQpAddress = 2;
  s.minQp = 2;
  s.minQpAddress = 395;
  s.maxMvX = 12;
  s.maxMvY = -3;
  s.minMvX = -40;
  s.minMvXAddress = 5;
  s.minMvY = -7;
  EXPECT_EQ(PictureStatisticsText(s),
            "mb count                    :         396\n"
            "picture size (bits)         :     123 456 [15 432]\n"
            "transform coeff size (bits) :     100 000 [81.00%]\n"
            "mv size (bits)              :       2 000 [1.62%]\n"
            "max mb size (bits)          :         900 [17]\n"
            "max qp                      :          31 [2]\n"
            "min qp                      :           2 [395]\n"
            "max mv x                    :          12 [0]\n"
            "max mv y                    :          -3 [0]\n"
            "min mv x                    :         -40 [5]\n"
            "min mv y                    :          -7 [0]\n");
  // Statistics with nothing filled in give a single message instead of eleven lines of zeros.
  EXPECT_EQ(PictureStatisticsText(FrameStatistics()), "incorrect frame info");
}

// The common base of the panel tests; each changes its own copy. The internal sums are set
// although internalMode is not, so the full layout also shows that they stay hidden.
FileInfo SampleInfo() {
  FileInfo info;
  info.kind = kStreamMp4;
  info.description.videoStreamType = "H.264";
  info.description.profileLevel = "High@1.3";
  info.description.aspectRatio = "4:3";
  info.description.interlace = "no";
  info.description.width = 352;
  info.description.height = 288;
  info.description.declaredBitrate = 423564;
  info.description.declaredFrameRate = 25;
  info.description.internalMbSizeSum = 1234;
  info.description.internalMvSizeSum = 56;
  info.figures.largestSize = 5708;
  info.figures.smallestSize = 100;
  info.figures.averageSize = 1500;
  info.figures.averageSizeOfType[0] = 5000;
  info.figures.largestSizeOfType[0] = 5708;
  info.figures.largestRunningAverage = 2000;
  info.figures.smallestRunningAverage = 1000;
  info.figures.averageSizeFromFileSize = 1600;
  info.frameCount = 50;
  info.mediaFileSize = 80000;
  info.estimatedFrameRate = 25;
  info.mediaPath = "/v/mp4_h264_aac.mp4";
  return info;
}

TEST(FileInfoText, LaysOutTheFiguresOfTheStream) {
  EXPECT_EQ(FileInfoText(SampleInfo()),
            "file type          :                     MP4\n"
            "video stream type  :                   H.264\n"
            "resolution         :                 352x288\n"
            "profile:level      :                High@1.3\n"
            "aspect ratio       :                     4:3\n"
            "interlaced         :                      no\n"
            "frames count       :                      50\n"
            "frame size max     :                   5 708\n"
            "           avg     :                   1 500\n"
            "       avg/max (I) :           5 000 / 5 708\n"
            "       avg/max (P) :                   0 / 0\n"
            "       avg/max (B) :                   0 / 0\n"
            "           min     :                     100\n"
            "file size          :                  80 000\n"
            "--------------------------------------------\n"
            "\n"
            "framerate declared :                   25.00\n"
            "--------------------------------------------\n"
            "          real     :                   25.00\n"
            "\n"
            "bitrate declared   :                 423 564\n"
            "--------------------------------------------\n"
            "        real max   :                 400 000\n"
            "        real avg   :                 320 000\n"
            "        real min   :                 200 000\n"
            "--------------------------------------------\n"
            "--------------------------------------------\n"
            "\n"
            "file name : /v/mp4_h264_aac.mp4");
}

TEST(FileInfoText, MarksAVariableRateAndShowsTheInternalFigures) {
  FileInfo info = SampleInfo();
  info.kind = kStreamNone;
  info.figures.variableFrameRate = true;
  info.estimatedFrameRate = 29.97;
  info.internalMode = true;
  const std::string text = FileInfoText(info);
  // Only the lines that differ from the base are searched for, since the full layout is pinned
  // above.
  EXPECT_NE(text.find("file type          :                 UNKNOWN\n"), std::string::npos);
  EXPECT_NE(text.find("          real     :             (var) 29.97\n\n"), std::string::npos);
  EXPECT_NE(text.find("frame size as sum (mb_size) :            1 234\n"
                      "                  (mv_size) :               56\n"),
            std::string::npos);
}

// The statistics file and the texts keep their decimal point under a
// user's decimal-comma locale.
TEST(StatisticsTexts, KeepTheirDecimalPointUnderADecimalCommaLocale) {
  test_support::DecimalCommaNumbers commas;
  // If the locale can't be set up, the checks below would pass without proving anything, so the
  // test fails here with the reason.
  ASSERT_TRUE(commas.Active()) << commas.Why();
  // A decimal comma in the times would also split their column, the delimiter being a comma.
  EXPECT_EQ(StatisticsCsv("/v/a.ts", TwoRecords(), false, 0xFFFF),
            "/v/a.ts,\n\nnum,type,offset,time,size,\n0,I,0x0000000000000000,00:00:00.000,12345,\n"
            "1,B,0x0123456789abcdef,01:00:00.000,7,\n");
  FrameStatistics s;
  s.mbCount = 396;
  s.pictureBits = 123456;
  s.coefficientPercent = 81.5f;
  s.mvPercent = 1.62f;
  const std::string picture = PictureStatisticsText(s);
  EXPECT_NE(picture.find("[81.50%]"), std::string::npos) << picture;
  EXPECT_NE(picture.find("[1.62%]"), std::string::npos) << picture;
  FileInfo info = SampleInfo();
  // Both rates get a fraction and differ, so that each line is matched by its own value.
  info.estimatedFrameRate = 29.97;
  info.description.declaredFrameRate = 59.94;
  const std::string file = FileInfoText(info);
  EXPECT_NE(file.find("framerate declared :                   59.94\n"), std::string::npos) << file;
  EXPECT_NE(file.find("          real     :                   29.97\n"), std::string::npos) << file;
}

}  // namespace
