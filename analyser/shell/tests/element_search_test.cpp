// Finding elements without the dialog: typed numbers, the text match of a
// description line, the offset search and the sliced text search.

#include "analyser/shell/element_search.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "analyser/shell/numeric_input.h"
#include "analyser/shell/tests/test_elements.h"

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// Shared by the decimal and the hexadecimal table. A nullopt in expected means the text is
// refused, which is not the same as a result of 0.
struct NumberCase {
  const char* name;
  const char* text;
  std::optional<int64_t> expected;
};

class DecimalInputTest : public testing::TestWithParam<NumberCase> {};

TEST_P(DecimalInputTest, ReadsLeadingDigitsAndRefusesWhatDoesNotFit) {
  EXPECT_EQ(ParseDecimal(GetParam().text), GetParam().expected);
}

// Reading stops at the first character that is no digit, and text without digits gives 0 instead
// of a refusal. Only the range refuses: 9223372036854775808 is 2^63, one more than int64_t holds,
// while the same digits after a minus sign are exactly kMin.
INSTANTIATE_TEST_SUITE_P(
    Table, DecimalInputTest,
    testing::Values(NumberCase{"DigitsThenLetters", "12abc", 12}, NumberCase{"BlanksAndSign", " \t-7", -7},
                    NumberCase{"PlusSign", "+5", 5}, NumberCase{"NoDigitsIsZero", "abc", 0},
                    NumberCase{"EmptyIsZero", "", 0}, NumberCase{"BeyondThirtyTwoBits", "4294967296", 4294967296},
                    NumberCase{"Largest", "9223372036854775807", kMax},
                    NumberCase{"OnePastLargestIsRefused", "9223372036854775808", std::nullopt},
                    NumberCase{"Smallest", "-9223372036854775808", kMin},
                    NumberCase{"OneBelowSmallestIsRefused", "-9223372036854775809", std::nullopt},
                    NumberCase{"LongNumberWithTextIsRefused", "99999999999999999999abc", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

class HexInputTest : public testing::TestWithParam<NumberCase> {};

// Unlike ParseDecimal, this parser does not stop at a foreign character: a letter past F or a
// blank refuses the whole text. An x counts as the digit 0, so 0x1F is read as 0, 0, 1, F, which
// makes 1 x 16 + 15 = 31.
TEST_P(HexInputTest, ReadsEveryCharacterAsADigitAndRefusesWhatDoesNotFit) {
  EXPECT_EQ(ParseHexOffset(GetParam().text), GetParam().expected);
}

// Value decides, not length, so leading zeros do no harm. 10000000000000001 is 2^64 + 1 and would
// come out as 1 if its top digit were shifted out unnoticed.
INSTANTIATE_TEST_SUITE_P(
    Table, HexInputTest,
    testing::Values(NumberCase{"LeadingZeroXIsHarmless", "0x1F", 31}, NumberCase{"LowerCase", "1f", 31},
                    NumberCase{"XAloneIsZero", "x", 0}, NumberCase{"EmptyIsZero", "", 0},
                    NumberCase{"BeyondThirtyTwoBits", "100000000", 4294967296},
                    NumberCase{"ManyLeadingZeros", "00000000000000000000001F", 31},
                    NumberCase{"Largest", "7FFFFFFFFFFFFFFF", kMax},
                    NumberCase{"PastTheLargestOffsetIsRefused", "8000000000000000", std::nullopt},
                    NumberCase{"SeventeenDigitsAreRefusedNotWrapped", "10000000000000001", std::nullopt},
                    NumberCase{"LetterBeyondFIsRefused", "1G", std::nullopt},
                    NumberCase{"BlankIsRefused", " 1F", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct MatchCase {
  const char* name;
  std::vector<std::string> runs;
  const char* pattern;
  bool matchCase;
  bool skipBlanks;
  bool matches;
};

class MatchLineTest : public testing::TestWithParam<MatchCase> {};

TEST_P(MatchLineTest, MatchesLikeTheFindDialog) {
  const MatchCase& c = GetParam();
  CTextLine line;
  for (const std::string& run : c.runs) line.AddRun(CTextRun(run, 0, 0));
  const TextMatchOptions options{c.matchCase, c.skipBlanks};
  EXPECT_EQ(MatchLine(line, PreparePattern(c.pattern, options), options), c.matches);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MatchLineTest,
    testing::Values(
        MatchCase{"CaseBlindFindsLowerCase", {"pts = 900"}, "PTS", false, true, true},
        MatchCase{"MatchCaseMissesOtherCase", {"pts = 900"}, "PTS", true, true, false},
        MatchCase{"SkippedBlanksJoinFieldAndValue", {"slice_type = 2"}, "slice_type=2", false, true, true},
        MatchCase{"KeptBlanksMiss", {"slice_type = 2"}, "slice_type=2", false, false, false},
        MatchCase{"RunsAreJoinedByABlank", {"0x00000010", "Sequence Header"}, "10 seq", false, false, true},
        MatchCase{"EitherAlternativeFirst", {"qi"}, "I+P", false, true, true},
        MatchCase{"EitherAlternativeLast", {"qp"}, "I+P", false, true, true},
        MatchCase{"NeitherAlternative", {"qq"}, "I+P", false, true, false},
        MatchCase{"ThreeAlternatives", {"c"}, "A+B+C", false, true, true},
        MatchCase{"LeadingPlusIsACharacter", {"a+i"}, "+I", false, true, true},
        MatchCase{"LeadingPlusIsNotAnAlternative", {"i"}, "+I", false, true, false},
        MatchCase{"TrailingPlusIsACharacter", {"i"}, "I+", false, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

using shell_test::AppendLines;

TEST(FindElementAtOffset, TakesTheFirstElementAtOrAfterTheOffsetThatHasBytesInTheFile) {
  CElementStore store;
  AppendLines(store, {}, 0);
  AppendLines(store, {}, 188);
  AppendLines(store, {}, CSyntaxElement::kNoPosition, kKindTSTablePAT);
  AppendLines(store, {}, CSyntaxElement::kNoPosition, kKindTSTablePMT);
  AppendLines(store, {}, 1000, kKindNone);
  store.SetVisible(1, false);

  EXPECT_EQ(FindElementAtOffset(store, -5), 0);
  EXPECT_EQ(FindElementAtOffset(store, 0), 0);
  // 31 lies between the elements at 0 and 188; the search goes up to the next start, not back to
  // the element before it.
  EXPECT_EQ(FindElementAtOffset(store, 31), 1) << "hidden elements count";
  EXPECT_EQ(FindElementAtOffset(store, 188), 1);
  EXPECT_EQ(FindElementAtOffset(store, 189), -1) << "PAT, PMT and kind 0 stand for no bytes";
  EXPECT_EQ(FindElementAtOffset(CElementStore(), 0), -1);
}

class TextSearchTest : public testing::Test {
 protected:
  using Outcome = ElementTextSearch::Outcome;

  void SetUp() override {
    AppendLines(store, {"a = 1"});
    AppendLines(store, {"pts = 1", "dts = 2", "PTS = 3"});
    AppendLines(store, {"b = 1"});
    AppendLines(store, {"pts = 4"});
  }
  // Runs the search to its end: the element and line found, or -1, -1.
  std::pair<int64_t, int> Next(ElementTextSearch::Direction direction = ElementTextSearch::Direction::kForward) {
    options.direction = direction;
    // Starting again with the same text does not lose the place: the search goes on behind the
    // last find unless SetStartIndex was called in between.
    search.StartText("pts", options);
    Outcome outcome;
    // kRunning only says that a slice used up its share of elements, so the caller has to ask
    // again until it gets another outcome.
    while ((outcome = search.RunSlice(store)) == Outcome::kRunning) {
    }
    if (outcome == Outcome::kComplete) return {-1, -1};
    return {search.FoundIndex(), search.FoundLine()};
  }

  CElementStore store;
  ElementTextSearch search;
  ElementTextSearch::Options options;
};

TEST_F(TextSearchTest, FindsEachMatchingLineOfAnElementBeforeMovingOn) {
  using Found = std::pair<int64_t, int>;
  EXPECT_EQ(Next(), Found(1, 1));
  EXPECT_TRUE(store.IsOpen(1)) << "the found element is opened";
  EXPECT_FALSE(store.IsOpen(0)) << "examined elements are left as they were";
  EXPECT_EQ(Next(), Found(1, 3));
  EXPECT_EQ(Next(), Found(3, 1));
  EXPECT_EQ(Next(), Found(-1, -1)) << "the end of the store";
}

TEST_F(TextSearchTest, AScrolledListRestartsAtItsFirstElementFromTheFirstLine) {
  using Found = std::pair<int64_t, int>;
  EXPECT_EQ(Next(), Found(1, 1));
  EXPECT_EQ(Next(), Found(1, 3));
  search.SetStartIndex(0);
  EXPECT_EQ(Next(), Found(1, 1));
}

TEST_F(TextSearchTest, SearchingUpWalksLinesAndElementsBackwards) {
  using Found = std::pair<int64_t, int>;
  const auto up = ElementTextSearch::Direction::kUp;
  search.SetStartIndex(3);
  EXPECT_EQ(Next(up), Found(3, 1));
  EXPECT_EQ(Next(up), Found(1, 3));
  EXPECT_EQ(Next(up), Found(1, 1));
  EXPECT_EQ(Next(up), Found(-1, -1)) << "the start of the store";
  search.SetStartIndex(2);
  EXPECT_EQ(Next(up), Found(1, 3)) << "a scrolled list starts each element from its last line";
}

TEST_F(TextSearchTest, HiddenElementsAreSearchedOnlyWhenAskedAndThenShown) {
  using Found = std::pair<int64_t, int>;
  store.SetVisible(1, false);
  EXPECT_EQ(Next(), Found(3, 1));
  search.SetStartIndex(0);
  options.searchHidden = true;
  EXPECT_EQ(Next(), Found(1, 1));
  EXPECT_TRUE(store.IsVisible(1));
}

// The match is the last of 10000 elements. The slices cover 0 to 1999, 2000 to 3999 and so on, and
// the fifth takes 8000 to 9999. Between slices CurrentIndex is the next element to examine, not
// the last one examined.
TEST(TextSearchSlices, ExamineAtMost2000ElementsEach) {
  CElementStore store;
  for (int i = 0; i < 9999; ++i) AppendLines(store, {"x = 1"});
  AppendLines(store, {"needle = 1"});
  ElementTextSearch search;
  search.StartText("needle", {});
  EXPECT_EQ(search.RunSlice(store), ElementTextSearch::Outcome::kRunning);
  EXPECT_EQ(search.CurrentIndex(), 2000);
  for (int slice = 2; slice <= 4; ++slice) EXPECT_EQ(search.RunSlice(store), ElementTextSearch::Outcome::kRunning);
  EXPECT_EQ(search.RunSlice(store), ElementTextSearch::Outcome::kFound) << "the fifth slice";
  EXPECT_EQ(search.FoundIndex(), 9999);
  EXPECT_FALSE(search.IsRunning());
}

TEST(TextSearchSlices, ProgressRunsFromWhereTheSearchStartedToWhereItEnds) {
  CElementStore store;
  for (int i = 0; i < 10000; ++i) AppendLines(store, {"x = 1"});
  ElementTextSearch search;
  search.SetStartIndex(2000);
  search.StartText("needle", {});
  EXPECT_EQ(search.ProgressPerMille(store.Count()), 0);
  search.RunSlice(store);
  EXPECT_EQ(search.ProgressPerMille(store.Count()), 250) << "2000 of the 8000 elements from the start on";

  ElementTextSearch up;
  up.SetStartIndex(9999);
  up.StartText("needle", {{}, false, ElementTextSearch::Direction::kUp});
  up.RunSlice(store);
  EXPECT_EQ(up.ProgressPerMille(store.Count()), 200) << "2000 of the 10000 elements up to the first";

  ElementTextSearch excerption;
  // The start index does not count here: measured from 5000, the slice would be 2000 of 5000
  // elements, or 400 per mille.
  excerption.SetStartIndex(5000);
  excerption.StartExcerption("needle", {});
  excerption.RunSlice(store);
  EXPECT_EQ(excerption.ProgressPerMille(store.Count()), 200) << "an excerption runs over every element";
}

TEST(TextSearchSlices, ReachElementsAppendedWhileTheSearchRuns) {
  CElementStore store;
  for (int i = 0; i < 2500; ++i) AppendLines(store, {"x = 1"});
  ElementTextSearch search;
  search.StartText("needle", {});
  EXPECT_EQ(search.RunSlice(store), ElementTextSearch::Outcome::kRunning);
  // The first slice leaves 500 elements, and this one becomes index 2500. The second slice reaches
  // it only because the end is not fixed when the search starts.
  AppendLines(store, {"needle = 1"});
  EXPECT_EQ(search.RunSlice(store), ElementTextSearch::Outcome::kFound);
  EXPECT_EQ(search.FoundIndex(), 2500);
}

TEST_F(TextSearchTest, ExcerptionLeavesVisibleOnlyTheMatchingElements) {
  store.SetVisible(3, false);
  search.StartExcerption("PTS", options);
  while (search.RunSlice(store) == Outcome::kRunning) {
  }
  EXPECT_FALSE(search.IsRunning());
  // An excerption names no single find; its result is the visibility it leaves in the store.
  EXPECT_EQ(search.FoundIndex(), -1);
  EXPECT_EQ(search.FoundLine(), -1);
  EXPECT_FALSE(store.IsVisible(0));
  EXPECT_TRUE(store.IsVisible(1));
  EXPECT_FALSE(store.IsVisible(2));
  EXPECT_FALSE(store.IsVisible(3)) << "a hidden element stays hidden, match or not";
  EXPECT_FALSE(store.IsOpen(1)) << "nothing is opened";

  // The second run begins again at the first element. It brings element 3 back, because pts = 4
  // matches, while element 0 is examined again and stays hidden.
  options.searchHidden = true;
  search.StartExcerption("PTS", options);
  while (search.RunSlice(store) == Outcome::kRunning) {
  }
  EXPECT_TRUE(store.IsVisible(3)) << "hidden elements too when they are searched";
  EXPECT_FALSE(store.IsVisible(0));
}

}  // namespace
