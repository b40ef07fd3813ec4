// The values the time and offset edits read and show.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "mainprog/shell/find/leading_number.h"
#include "mainprog/shell/find/offset_mask_edit.h"
#include "mainprog/shell/find/time_mask_edit.h"

namespace {

// Types from wherever the caret stands; after InitMask that is position 0.
void Type(MaskEditModel& edit, const std::string& keys) {
  for (char k : keys) edit.Char(static_cast<unsigned char>(k));
}

TEST(TimeMaskEdit, TypedTimeIsReadIn100NsUnits) {
  TimeMaskEdit edit;
  edit.InitMask();
  Type(edit, "010203004");
  ASSERT_EQ(edit.Text(), "01:02:03.004");
  // 1 h 2 min 3.004 s is 3,723.004 s, at 10,000,000 units a second.
  EXPECT_EQ(edit.GetTime(), 37'230'040'000);
}

TEST(TimeMaskEdit, FirstTextHasTheTemplatesSeparators) {
  TimeMaskEdit edit;
  edit.InitMask();
  EXPECT_EQ(edit.Text(), "00:00:00.000");
  EXPECT_EQ(edit.GetTime(), 0);
}

// readBack differs from time where showing the time loses something: fractions of a millisecond,
// or a value outside the range.
struct TimeCase {
  const char* name;
  int64_t time;
  const char* text;
  int64_t readBack;
};

class TimeMaskEditShows : public testing::TestWithParam<TimeCase> {};

TEST_P(TimeMaskEditShows, TwelvePositionsThatReadBack) {
  const TimeCase& c = GetParam();
  TimeMaskEdit edit;
  edit.InitMask();
  ASSERT_TRUE(edit.SetTime(c.time));
  EXPECT_EQ(edit.Text(), c.text);
  EXPECT_EQ(edit.Text().size(), 12u);
  EXPECT_EQ(edit.GetTime(), c.readBack);
}

// 3,600 s of 10,000,000 units of 100 ns.
constexpr int64_t kHour = 36'000'000'000;

// 10'009'999 is 1 s and 0.9999 ms; the fraction is cut off, not rounded up to 1.001. Two hour
// digits end the range at 99:59:59.999, so anything longer shows that time, and a negative time
// shows zero.
const TimeCase kTimeCases[] = {
    {"Zero", 0, "00:00:00.000", 0},
    {"WithMilliseconds", 37'230'040'000, "01:02:03.004", 37'230'040'000},
    {"SubMillisecondsDropped", 10'009'999, "00:00:01.000", 10'000'000},
    {"LargestThatFits", TimeMaskEdit::kLargestTime, "99:59:59.999", TimeMaskEdit::kLargestTime},
    {"HundredHoursClamped", 100 * kHour, "99:59:59.999", TimeMaskEdit::kLargestTime},
    {"HundredTwentyThreeHoursClamped", 123 * kHour, "99:59:59.999", TimeMaskEdit::kLargestTime},
    {"LargestTimeClamped", std::numeric_limits<int64_t>::max(), "99:59:59.999", TimeMaskEdit::kLargestTime},
    {"NegativeIsZero", -5 * kHour, "00:00:00.000", 0},
};

INSTANTIATE_TEST_SUITE_P(Table, TimeMaskEditShows, testing::ValuesIn(kTimeCases),
                         [](const testing::TestParamInfo<TimeCase>& info) { return std::string(info.param.name); });

TEST(TimeMaskEdit, BeforeInitMaskNothingIsShownOrRead) {
  TimeMaskEdit edit;
  EXPECT_FALSE(edit.SetTime(kHour));
  EXPECT_EQ(edit.Text(), "");
  // SetText works without a mask, so the 0 read below comes from the missing InitMask and not from
  // an empty text.
  edit.SetText("01:00:00.000");
  EXPECT_EQ(edit.GetTime(), 0);
}

TEST(OffsetMaskEdit, ReadsBothHalves) {
  OffsetMaskEdit edit;
  edit.InitMask();
  edit.Select(2, 2);
  Type(edit, "0000000100000002");
  // The halves hold different values, so swapping or losing one would change the result.
  EXPECT_EQ(edit.GetOffset(), 0x1'0000'0002);
}

TEST(OffsetMaskEdit, ShowsAnOffsetAsSixteenDigits) {
  OffsetMaskEdit edit;
  edit.InitMask();
  ASSERT_TRUE(edit.SetOffset(0x12'3456'789A));
  EXPECT_EQ(edit.Text(), "0x000000123456789a");
  EXPECT_EQ(edit.GetOffset(), 0x12'3456'789A);
  // All 64 bits are set, which checks that neither half is cut short or saturated on the way back.
  ASSERT_TRUE(edit.SetOffset(-1));
  EXPECT_EQ(edit.Text(), "0xffffffffffffffff");
  EXPECT_EQ(edit.GetOffset(), -1);
}

TEST(OffsetMaskEdit, BeforeInitMaskNothingIsShownOrRead) {
  OffsetMaskEdit edit;
  EXPECT_FALSE(edit.SetOffset(5));
  edit.SetText("0x0000000000000005");
  EXPECT_EQ(edit.GetOffset(), 0);
}

// One text given to both readers, with the result expected from each.
struct LeadingCase {
  const char* text;
  int64_t decimal;
  uint64_t hex;
};

class LeadingNumber : public testing::TestWithParam<LeadingCase> {};

TEST_P(LeadingNumber, StopsAtTheFirstCharacterThatIsNoDigit) {
  EXPECT_EQ(LeadingDecimal(GetParam().text), GetParam().decimal);
  EXPECT_EQ(LeadingHex(GetParam().text), GetParam().hex);
}

// In "0x1f" the decimal reader stops at the x and gives 0, while the hexadecimal one skips the
// prefix. The sign in "  -7" counts for decimal alone; hexadecimal gives 0. The long row of nines
// overflows both, so each result stays at its type's maximum.
INSTANTIATE_TEST_SUITE_P(Table, LeadingNumber,
                         testing::Values(LeadingCase{"", 0, 0}, LeadingCase{"12:34", 12, 0x12},
                                         LeadingCase{"  -7", -7, 0}, LeadingCase{"0x1f", 0, 0x1f},
                                         LeadingCase{"ab", 0, 0xab}, LeadingCase{"+3z", 3, 0},
                                         LeadingCase{"99999999999999999999", std::numeric_limits<int64_t>::max(),
                                                     std::numeric_limits<uint64_t>::max()}));

}  // namespace
