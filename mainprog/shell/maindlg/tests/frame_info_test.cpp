/*
 * Checks the texts the shell shows about a picture and its stream. FrameInfoOf turns one
 * FrameRecord and the stream length into formatted strings, ChartLabelsOf splits a count into four
 * axis labels, and InfoPagesToFill decides which info pages need new contents. The tests pass
 * plain values in and compare whole results, so no window is needed.
 */
#include "mainprog/shell/maindlg/frame_info.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameInfo, FieldsOfAPictureAndEmptyOnesWithout) {
  FrameRecord frame;
  frame.number = 1234;
  frame.index = 1235;
  frame.gop = 7;
  frame.type = kFrameB;
  frame.size = 45678;
  frame.offset = 0x123456789aLL;
  // Times count 100 ns units: 3723.004 s times 10,000,000 gives this value, and the 72,000,000,000
  // passed below is 7200 s, shown as 02:00:00.000.
  frame.time = 37'230'040'000LL;  // 01:02:03.004
  const FrameInfoTexts texts = FrameInfoOf(frame, 72'000'000'000LL);
  EXPECT_EQ(texts.displayNumber, "1 234");
  EXPECT_EQ(texts.streamNumber, "1 235");
  EXPECT_EQ(texts.gop, "7");
  EXPECT_EQ(texts.size, "45 678");
  EXPECT_EQ(texts.time, "01:02:03.004 / 02:00:00.000");
  EXPECT_EQ(texts.offset, "0x000000123456789a");
  EXPECT_EQ(texts.captionSuffix, " (01:02:03.004)");
  EXPECT_EQ(texts.type, kFrameB);

  EXPECT_EQ(FrameInfoOf(std::nullopt, 1000), FrameInfoTexts{});
  EXPECT_EQ(FrameInfoOf(std::nullopt, 1000).type, -1);
}

// The quarter is rounded down before it is multiplied: 10 / 4 gives 2, hence 2, 4, 6, while the
// last label is the count itself. Multiplying first would give 5 for the half and would overflow
// 32 bits at 2147483647.
TEST(FrameInfo, ChartLabelsTruncateTheQuarterFirst) {
  EXPECT_EQ(ChartLabelsOf(10), (ChartLabels{"2", "4", "6", "10"}));
  EXPECT_EQ(ChartLabelsOf(3), (ChartLabels{"0", "0", "0", "3"}));
  EXPECT_EQ(ChartLabelsOf(2147483647), (ChartLabels{"536870911", "1073741822", "1610612733", "2147483647"}));
}

TEST(FrameInfo, HeadersRefillWhilePlayingOnlyInTheDeveloperModeWithItsFlag) {
  enum { kFile, kPicture, kHeaders, kMb };
  struct Case {
    const char* name;
    bool force;
    int32_t page;
    bool playing, internal, updateStat;
    // The four flags follow the order of the enum above: file, picture, headers, mb.
    InfoPageFill expected;
  } cases[] = {
      {"forced: every page", true, kFile, true, false, false, {true, true, true, true}},
      {"file page shown", false, kFile, false, false, false, {true, true, false, false}},
      {"headers shown, stopped", false, kHeaders, false, false, false, {false, true, true, false}},
      {"headers shown, playing", false, kHeaders, true, false, true, {false, true, false, false}},
      {"playing, internal mode without the flag", false, kHeaders, true, true, false, {false, true, false, false}},
      {"playing, internal mode with the flag", false, kHeaders, true, true, true, {false, true, true, false}},
      {"mb page shown", false, kMb, true, false, false, {false, true, false, true}},
      {"picture page shown", false, kPicture, true, false, false, {false, true, false, false}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(InfoPagesToFill(c.force, c.page, c.playing, c.internal, c.updateStat), c.expected) << c.name;
}

}  // namespace
