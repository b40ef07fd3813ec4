/*
 * Pins the exact text the analyser's display model produces, both as styled runs grouped into
 * lines and blocks, and as numbers turned into strings. The first tests build a line, copy it into
 * a block and reuse the line, then check what the block kept. The rest are tables of input and
 * expected text, run one row at a time, so a new format case is one more row. No state passes from
 * one test to another.
 */
#include <gtest/gtest.h>

#include <string>

#include "analyser/model/text_block.h"
#include "analyser/model/text_format.h"

namespace {

TEST(TextBlockToString, EndsEachRunWithABlankAndEachLineWithANewline) {
  CTextBlock block;
  CTextLine line;
  line.AddRun(MakeOffsetRun(0));
  line.AddRun(CTextRun("Sequence Header", 0xC80000, 0));
  block.AddLine(line);
  // Drops both runs added above, so the second line prints without an offset; the copy already in
  // the block stays as it was.
  line.SetRun(CTextRun("horizontal_size_value = 720", 0xC80000, 7));
  block.AddLine(line);
  block.AddLine(CTextLine());
  // The blank comes after each run, the last one included, hence the one before each newline. A
  // line without runs gives a bare newline, and colour and indent leave no trace.
  EXPECT_EQ(TextBlockToString(block), "0x00000000 Sequence Header \nhorizontal_size_value = 720 \n\n");
  EXPECT_EQ(TextBlockToString(CTextBlock()), "");
}

TEST(TextLine, SetRunReplacesAllRunsAndTheCount) {
  CTextLine line;
  line.AddRun(CTextRun("abc", 0, 0));
  line.AddRun(CTextRun("de", 0, 7));
  line.AddRun(CTextRun("\xC3\xA9t\xC3\xA9", 0, 8));
  // The third run has 5 bytes but 3 characters, as each \xC3\xA9 pair is one character in UTF-8: 3
  // + 2 + 3 = 8, where bytes would give 10.
  EXPECT_EQ(line.CharCount(), 8) << "characters, not bytes";
  line.SetRun(CTextRun("xyzw", 0, 0));
  EXPECT_EQ(line.Runs().size(), 1u);
  EXPECT_EQ(line.CharCount(), 4);
}

TEST(TextBlock, KeepsCopiesSoTheCallerMayReuseItsLine) {
  CTextBlock block;
  CTextLine line(CTextRun("first", 0, 0));
  block.AddLine(line);
  line.SetRun(CTextRun("second", 0, 0));
  block.AddLine(line);
  EXPECT_EQ(block.Lines()[0].Runs()[0].Text(), "first");
  EXPECT_EQ(block.Lines()[1].Runs()[0].Text(), "second");
}

struct OffsetCase {
  const char* name;
  int64_t position;
  const char* text;
};

class OffsetRun : public testing::TestWithParam<OffsetCase> {};

TEST_P(OffsetRun, PrintsAtLeastEightUpperCaseHexDigits) {
  CTextRun run = MakeOffsetRun(GetParam().position);
  EXPECT_EQ(run.Text(), GetParam().text);
  EXPECT_EQ(run.Colour(), 0u);
  EXPECT_EQ(run.Indent(), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, OffsetRun,
                         testing::Values(OffsetCase{"Zero", 0, "0x00000000"}, OffsetCase{"OnePacket", 188, "0x000000BC"},
                                         OffsetCase{"Below4GiB", 0xFFFFFFFF, "0xFFFFFFFF"},
                                         // Offsets past 4 GiB keep their high digits.
                                         OffsetCase{"Past4GiB", (int64_t(1) << 32) + 16, "0x100000010"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TimeCase {
  const char* name;
  int64_t ticks;
  const char* text;
};

class Time90kHz : public testing::TestWithParam<TimeCase> {};

TEST_P(Time90kHz, FormatsHoursMinutesSecondsMilliseconds) { EXPECT_EQ(FormatTime90kHz(GetParam().ticks), GetParam().text); }

// 90 ticks make a millisecond and the remainder is dropped: 111060 / 90 = 1234 ms prints as 1 s
// 234, and 89 ticks print as zero. Both ends of int64 give the same digits, since they differ by
// one tick within the same millisecond.
INSTANTIATE_TEST_SUITE_P(
    Table, Time90kHz,
    testing::Values(TimeCase{"Zero", 0, " 0:  0:  0: 000"}, TimeCase{"OneSecond", 90000, " 0:  0:  1: 000"},
                    TimeCase{"Milliseconds", 111060, " 0:  0:  1: 234"}, TimeCase{"TwoDigitMs", 94050, " 0:  0:  1: 045"},
                    TimeCase{"OneHour", 324000000, " 1:  0:  0: 000"}, TimeCase{"Truncates", 89, " 0:  0:  0: 000"},
                    TimeCase{"Negative", -4500, "- 0:  0:  0: 050"},
                    TimeCase{"Largest33Bit", 8589934591, "26: 30: 43: 717"},
                    // Neither the sign nor the hours overflow at the ends of int64.
                    TimeCase{"MostNegative", INT64_MIN, "-28467197644: 36: 48: 620"},
                    TimeCase{"Largest", INT64_MAX, "28467197644: 36: 48: 620"}),
    [](const auto& info) { return std::string(info.param.name); });

struct GroupCase {
  const char* name;
  int64_t value;
  const char* text;
};

class GroupedNumber : public testing::TestWithParam<GroupCase> {};

TEST_P(GroupedNumber, SeparatesGroupsOfThreeWithBlanks) { EXPECT_EQ(FormatGroupedNumber(GetParam().value), GetParam().text); }

// INT64_MIN has no positive counterpart in int64, so its digits can't come from simply negating
// the value.
INSTANTIATE_TEST_SUITE_P(Table, GroupedNumber,
                         testing::Values(GroupCase{"Zero", 0, "0"}, GroupCase{"Five", 5, "5"}, GroupCase{"Three", 999, "999"},
                                         GroupCase{"Thousand", 1000, "1 000"}, GroupCase{"Million", 1234567, "1 234 567"},
                                         GroupCase{"Rate", 27000000, "27 000 000"}, GroupCase{"Negative", -1234, "-1 234"},
                                         GroupCase{"Largest", INT64_MAX, "9 223 372 036 854 775 807"},
                                         GroupCase{"MostNegative", INT64_MIN, "-9 223 372 036 854 775 808"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
