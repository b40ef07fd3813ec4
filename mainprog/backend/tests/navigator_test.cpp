/*
 * Checks the navigator's own rules with no decoder or graph: a table of pictures stands in for the
 * stream and a scripted player answers seeks. Two numberings run through the tests. Positions
 * count records in stored order and are what GoToFrame takes and CurrentPosition returns; display
 * numbers are what the player's seeks and StoreStatistics use. Most tests open a table, move, and
 * then compare the logged seeks with the resulting position. The others cover lookups, duration,
 * statistics shared between threads, and the saved statistics file.
 */
#include "mainprog/backend/navigator.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "mainprog/backend/tests/oracle_source.h"
#include "mainprog/backend/tests/table_source.h"
#include "tests/support/temp_dir.h"

namespace {

// Seeks as the graph would answer them: every display number in `failing`
// fails; every request is logged. With a navigator, a seek that succeeds
// delivers a picture to it as the decoder would: the one `shows` names for
// the target, else the target itself; none for a number in `silent`.
class ScriptedPlayer : public NavigatorPlayer {
 public:
  // The request is logged before it can fail, so refused seeks show in the log too. A picture is
  // delivered before the call returns, which means the navigator receives statistics while its own
  // seek is still under way.
  HRESULT SeekToFrame(int32_t frame, bool pauseFirst) override {
    seeks.push_back(frame);
    // This holds even for GoToFrame(6, false): that flag is not what reaches the player as
    // pauseFirst.
    EXPECT_TRUE(pauseFirst);
    if (failing.count(frame)) return E_FAIL;
    if (navigator && !silent.count(frame)) {
      const auto shown = shows.find(frame);
      navigator->StoreStatistics(shown == shows.end() ? frame : shown->second, FrameStatistics{});
    }
    return S_OK;
  }
  HRESULT GetFileInfoText(StreamDescription* d) override {
    *d = description;
    return S_OK;
  }
  std::set<int32_t> failing;
  std::vector<int32_t> seeks;
  StreamDescription description;
  // While this is null no picture is delivered, and the position follows from the seek's target
  // alone.
  CMNavigator* navigator = nullptr;
  std::map<int32_t, int32_t> shows;
  std::set<int32_t> silent;
};

// Caption and text are joined into one string, so a check compares both at once, as in "Error:
// Can't create the file."
class RecordingNotifier : public Notifier {
 public:
  void Message(const std::string& text, const std::string& caption, MessageIcon) override {
    messages.push_back(caption + ": " + text);
  }
  std::vector<std::string> messages;
};

// A table opened in a navigator with its surroundings. The navigator keeps addresses of the
// members declared ahead of it, so their order must stay and an Opened must not be copied or
// moved.
struct Opened {
  explicit Opened(std::vector<TablePicture> pictures, int32_t kind = kStreamMpeg, int mode = 0)
      : navigator(&settings, nullptr, &notifier) {
    // The mode is published before the list is opened, so the navigator finds it in place from its
    // first move.
    AppSettings s;
    s.m_eNavigationMode = mode;
    settings.Publish(s);
    auto source = std::make_unique<TableSource>(std::move(pictures));
    source->Open("media.ts", 123456);
    // The source is handed over for good, while the player is only lent and stays in reach of the
    // test.
    result = navigator.OpenFrameList(std::move(source), &player, kind, "/videos/media.ts", 123456);
  }
  SettingsStore settings;
  RecordingNotifier notifier;
  ScriptedPlayer player;
  CMNavigator navigator;
  HRESULT result = E_FAIL;
};

TEST(CMNavigator, AnEmptyListDoesNotOpen) {
  Opened o({});
  EXPECT_EQ(o.result, E_FAIL);
  EXPECT_FALSE(o.navigator.IsOpen());
}

enum Step { kNext, kPrev, kFirst, kLast };

// One move and what must come of it. start and position are positions in stored order; failing and
// seeks hold display numbers.
struct NavigationCase {
  const char* label;
  // One letter for each picture, in stored order.
  const char* types;
  std::vector<int32_t> numbers;  // display numbers; empty: stream order
  int mode;
  int32_t start;
  Step step;
  std::set<int32_t> failing;  // display numbers whose seek fails
  // 1 when the move starts on the first or last record and has nowhere to go; S_OK with no seek
  // when the mode finds no other picture to move to.
  HRESULT result;
  std::vector<int32_t> seeks;
  int32_t position;
};

class CMNavigatorStep : public ::testing::TestWithParam<NavigationCase> {};

TEST_P(CMNavigatorStep, MovesByTheModesRule) {
  const NavigationCase& c = GetParam();
  std::vector<TablePicture> pictures = PicturesOfTypes(c.types);
  // The loop is bounded by the numbers given, so a row without them keeps the table's own
  // numbering.
  for (size_t i = 0; i < c.numbers.size(); ++i) pictures[i].number = c.numbers[i];
  Opened o(pictures, kStreamMpeg, c.mode);
  ASSERT_EQ(o.result, S_OK);
  ASSERT_EQ(o.navigator.GoToFrame(c.start, true), S_OK);
  // The seek to the start is dropped from the log, and failures are switched on only after it, so
  // both concern the tested step alone.
  o.player.seeks.clear();
  o.player.failing = c.failing;
  const HRESULT hr = c.step == kNext   ? o.navigator.GoToNextFrame()
                     : c.step == kPrev ? o.navigator.GoToPrevFrame()
                     : c.step == kFirst ? o.navigator.GoToFirstFrame()
                                        : o.navigator.GoToLastFrame();
  EXPECT_EQ(hr, c.result);
  // Exact equality also proves that no needless seek was made. Going to the last of five pictures
  // with 4 and 3 failing must log 4, 3, 2 in that order.
  EXPECT_EQ(o.player.seeks, c.seeks);
  // A failed seek must not move the position: in FailedSeekKeepsThePosition the seek to 2 fails
  // and the position stays 1.
  EXPECT_EQ(o.navigator.CurrentPosition(), c.position);
}

// Example for PModeNextFromBIsTheReferenceShownNext: position 2 holds display number 1. The next P
// in display order is number 3, so the seek is 3, and that picture is stored at position 1. For
// the last picture, failing seeks fall back one at a time but stop short of the current picture:
// from position 2 with 4 and 3 failing, no seek to 2 is made and the answer is still S_OK.
INSTANTIATE_TEST_SUITE_P(
    Modes, CMNavigatorStep,
    ::testing::Values(
        NavigationCase{"StreamNextOnTheLastRecord", "IPPP", {}, 1, 3, kNext, {}, 1, {}, 3},
        NavigationCase{"StreamNext", "IPPP", {}, 1, 1, kNext, {}, S_OK, {2}, 2},
        NavigationCase{"PreviousOnTheFirstInDisplayMode", "IPPP", {}, 0, 0, kPrev, {}, 1, {}, 0},
        NavigationCase{"PreviousOnTheFirstInStreamMode", "IPPP", {}, 1, 0, kPrev, {}, 1, {}, 0},
        NavigationCase{"PreviousOnTheFirstInIMode", "IPPP", {}, 2, 0, kPrev, {}, 1, {}, 0},
        NavigationCase{"PreviousOnTheFirstInIPMode", "IPPP", {}, 5, 0, kPrev, {}, 1, {}, 0},
        NavigationCase{"IModeWithoutAFurtherI", "IPBBP", {}, 2, 1, kNext, {}, S_OK, {}, 1},
        NavigationCase{"IModeNext", "IPBBIP", {}, 2, 0, kNext, {}, S_OK, {4}, 4},
        NavigationCase{"BModePrevious", "IBPBP", {}, 4, 4, kPrev, {}, S_OK, {3}, 3},
        NavigationCase{"IPModeSkipsB", "IBBPB", {}, 5, 0, kNext, {}, S_OK, {3}, 3},
        // Two B pictures stored behind each reference picture: the kinds'
        // modes step in display order (numbers 0 3 1 2 6 4 5 9 7 8).
        NavigationCase{"PModeNextFromBIsTheReferenceShownNext", "IPBBPBBPBB", {0, 3, 1, 2, 6, 4, 5, 9, 7, 8}, 3, 2,
                       kNext, {}, S_OK, {3}, 1},
        NavigationCase{"PModePreviousFromBIsTheReferenceShownBefore", "IPBBPBBPBB", {0, 3, 1, 2, 6, 4, 5, 9, 7, 8},
                       3, 6, kPrev, {}, S_OK, {3}, 1},
        NavigationCase{"IPModeNextFromBIsTheReferenceShownNext", "IPBBPBBPBB", {0, 3, 1, 2, 6, 4, 5, 9, 7, 8}, 5, 5,
                       kNext, {}, S_OK, {6}, 4},
        NavigationCase{"IPModePreviousFromBIsTheReferenceShownBefore", "IPBBPBBPBB", {0, 3, 1, 2, 6, 4, 5, 9, 7, 8},
                       5, 9, kPrev, {}, S_OK, {6}, 4},
        NavigationCase{"BModeNextFromAReferenceIsTheBShownNext", "IPBBPBBPBB", {0, 3, 1, 2, 6, 4, 5, 9, 7, 8}, 4, 1,
                       kNext, {}, S_OK, {4}, 5},
        NavigationCase{"IModePreviousFromBIsTheIntraShownBefore", "IPBBIBBPBB", {0, 3, 1, 2, 6, 4, 5, 9, 7, 8}, 2, 6,
                       kPrev, {}, S_OK, {0}, 0},
        NavigationCase{"DisplayNextFollowsNumbers", "IPBB", {0, 3, 1, 2}, 0, 0, kNext, {}, S_OK, {1}, 2},
        NavigationCase{"DisplayNextOverAGapTakesTheFirstAbove", "IPPP", {0, 1, 4, 6}, 0, 1, kNext, {}, S_OK, {4}, 2},
        NavigationCase{"DisplayPreviousOverAGapTakesTheLastBelow", "IPPP", {0, 1, 4, 6}, 0, 2, kPrev, {}, S_OK, {1}, 1},
        NavigationCase{"DisplayNextAtTheLargestNumber", "IPBB", {0, 3, 1, 2}, 0, 1, kNext, {}, S_OK, {}, 1},
        NavigationCase{"FailedSeekKeepsThePosition", "IPPP", {}, 1, 1, kNext, {2}, E_FAIL, {2}, 1},
        NavigationCase{"DisplayFirstIsTheSmallestNumber", "PBBI", {3, 1, 2, 0}, 0, 1, kFirst, {}, S_OK, {0}, 3},
        NavigationCase{"DisplayLastIsTheLargestNumber", "IPBB", {0, 3, 1, 2}, 0, 0, kLast, {}, S_OK, {3}, 1},
        NavigationCase{"StreamLastFallsBackToTheLastSeekable", "IPPPP", {}, 1, 0, kLast, {4, 3}, S_OK, {4, 3, 2}, 2},
        NavigationCase{"LastFallbackStopsAtTheCurrentPicture", "IPPPP", {}, 1, 2, kLast, {4, 3}, S_OK, {4, 3}, 2},
        NavigationCase{"LastWithEveryOtherSeekFailingStaysPut", "IPP", {}, 1, 0, kLast, {2, 1}, S_OK, {2, 1}, 0},
        // A capture cut inside a group of pictures: what is shown before its
        // first I picture (number 5, at 3) cannot be decoded.
        NavigationCase{"CutDisplayFirstIsTheFirstIntra", "PBBIBBP", {2, 0, 1, 5, 3, 4, 6}, 0, 6, kFirst, {}, S_OK,
                       {5}, 3},
        NavigationCase{"CutStreamFirstIsTheFirstIntra", "PBBIBBP", {2, 0, 1, 5, 3, 4, 6}, 1, 6, kFirst, {}, S_OK,
                       {5}, 3},
        NavigationCase{"CutDisplayPreviousOfTheFirstIntraStays", "PBBIBBP", {2, 0, 1, 5, 3, 4, 6}, 0, 3, kPrev, {},
                       S_OK, {}, 3},
        NavigationCase{"CutStreamPreviousOfTheFirstIntraStays", "PBBIBBP", {2, 0, 1, 5, 3, 4, 6}, 1, 3, kPrev, {},
                       S_OK, {}, 3},
        NavigationCase{"CutDisplayNextOfTheFirstIntra", "PBBIBBP", {2, 0, 1, 5, 3, 4, 6}, 0, 3, kNext, {}, S_OK,
                       {6}, 6}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(CMNavigator, ACutCaptureOpensAtItsFirstIntraPictureAndGoesThereForThePicturesAheadOfIt) {
  std::vector<TablePicture> pictures = PicturesOfTypes("PBBIBBP");
  const int32_t numbers[] = {2, 0, 1, 5, 3, 4, 6};
  for (size_t i = 0; i < pictures.size(); ++i) pictures[i].number = numbers[i];
  Opened o(pictures);
  ASSERT_EQ(o.result, S_OK);
  EXPECT_EQ(o.navigator.CurrentPosition(), 3);
  for (int32_t target : {0, 1, 2, 4, 5}) {
    ASSERT_EQ(o.navigator.GoToFrame(target, true), S_OK) << target;
    EXPECT_EQ(o.navigator.CurrentPosition(), 3) << target;
  }
  EXPECT_EQ(o.navigator.GoToFrame(6, false), S_OK);
  EXPECT_EQ(o.navigator.CurrentPosition(), 6);
  // Five redirected seeks to number 5, then 6. Opening at position 3 made no seek of its own.
  EXPECT_EQ(o.player.seeks, (std::vector<int32_t>{5, 5, 5, 5, 5, 6}));
}

// An MP4 cut by its edits: the pictures ahead of the first intra picture
// listed are decoded from the one the edits leave out, and are shown.
TEST(CMNavigator, ACutMP4ShowsThePicturesAheadOfItsFirstListedIntraPicture) {
  std::vector<TablePicture> pictures = PicturesOfTypes("PBBIBBP");
  const int32_t numbers[] = {2, 0, 1, 5, 3, 4, 6};
  for (size_t i = 0; i < pictures.size(); ++i) pictures[i].number = numbers[i];
  SettingsStore settings;
  settings.Publish(AppSettings{});
  RecordingNotifier notifier;
  ScriptedPlayer player;
  CMNavigator navigator(&settings, nullptr, &notifier);
  auto source = std::make_unique<TableSource>(pictures);
  // Opened makes its own source, so the parts are put together by hand here: the flag has to be
  // set before the source is moved into the navigator.
  source->decodesFromBefore = true;
  source->Open("cut.mp4", 123456);
  ASSERT_EQ(navigator.OpenFrameList(std::move(source), &player, kStreamMpeg, "/videos/cut.mp4", 123456), S_OK);
  EXPECT_EQ(navigator.CurrentPosition(), 0);
  for (int32_t target : {1, 2, 4, 5, 0}) {
    ASSERT_EQ(navigator.GoToFrame(target, true), S_OK) << target;
    EXPECT_EQ(navigator.CurrentPosition(), target) << target;
  }
  ASSERT_EQ(navigator.GoToFirstFrame(), S_OK);
  // The first picture in display order is number 0, stored at position 1. Going back from there
  // stays put and makes no seek.
  EXPECT_EQ(navigator.CurrentPosition(), 1);
  ASSERT_EQ(navigator.GoToPrevFrame(), S_OK);
  EXPECT_EQ(navigator.CurrentPosition(), 1);
  ASSERT_EQ(navigator.GoToNextFrame(), S_OK);
  EXPECT_EQ(navigator.CurrentPosition(), 2);
  // The five targets as display numbers, then 0 for the first picture and 1 for the next; the step
  // back adds nothing.
  EXPECT_EQ(player.seeks, (std::vector<int32_t>{0, 1, 3, 4, 2, 0, 1}));
}

// A capture with periodic intra refresh cut at its fifth picture holds no
// intra picture: from the start the decoder shows nothing ahead of display
// 3, the first picture after the first parameter sets and recovery point.
struct RefreshCase {
  const char* label;
  int mode;
  int32_t start;
  Step step;
  std::vector<int32_t> seeks;  // after the start's
  int32_t position;
};

class CMNavigatorRefresh : public ::testing::TestWithParam<RefreshCase> {};

TEST_P(CMNavigatorRefresh, PicturesAheadOfTheFirstShownGoToIt) {
  const RefreshCase& c = GetParam();
  Opened o(PicturesOfTypes("PPPPPP"), kStreamMpeg, c.mode);
  ASSERT_EQ(o.result, S_OK);
  // Linking the player makes its seeks deliver pictures, so the navigator can learn that asking
  // for number 0 shows number 3.
  o.player.navigator = &o.navigator;
  o.player.shows = {{0, 3}, {1, 3}, {2, 3}};
  // A start of 0 therefore ends at position 3 with the first shown picture known. A start of 5
  // shows itself and teaches nothing yet.
  ASSERT_EQ(o.navigator.GoToFrame(c.start, true), S_OK);
  o.player.seeks.clear();
  const HRESULT hr = c.step == kNext   ? o.navigator.GoToNextFrame()
                     : c.step == kPrev ? o.navigator.GoToPrevFrame()
                     : c.step == kFirst ? o.navigator.GoToFirstFrame()
                                        : o.navigator.GoToLastFrame();
  // Staying on the first shown picture counts as success here, not as 1.
  EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(o.player.seeks, c.seeks);
  EXPECT_EQ(o.navigator.CurrentPosition(), c.position);
}

// From a start of 0 the first shown picture is known, so going to the first or previous one needs
// no seek. From 5 it is not known yet: going first seeks number 0, the decoder shows 3, and the
// position becomes 3.
INSTANTIATE_TEST_SUITE_P(
    Modes, CMNavigatorRefresh,
    ::testing::Values(RefreshCase{"DisplayFirstFromTheFirstShownStays", 0, 0, kFirst, {}, 3},
                      RefreshCase{"StreamFirstFromTheFirstShownStays", 1, 0, kFirst, {}, 3},
                      RefreshCase{"DisplayPreviousOfTheFirstShownStays", 0, 0, kPrev, {}, 3},
                      RefreshCase{"StreamPreviousOfTheFirstShownStays", 1, 0, kPrev, {}, 3},
                      RefreshCase{"PPreviousOfTheFirstShownStays", 3, 0, kPrev, {}, 3},
                      RefreshCase{"DisplayNextOfTheFirstShown", 0, 0, kNext, {4}, 4},
                      RefreshCase{"DisplayFirstFromLaterFindsTheFirstShown", 0, 5, kFirst, {0}, 3},
                      RefreshCase{"StreamFirstFromLaterFindsTheFirstShown", 1, 5, kFirst, {0}, 3},
                      RefreshCase{"DisplayPreviousFromLaterMayShowTheTarget", 0, 5, kPrev, {4}, 4}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(CMNavigator, ACutCaptureWithoutIntraPicturesShowsTheFieldsOfThePictureTheDecoderShows) {
  Opened o(PicturesOfTypes("PPPPPP"));
  ASSERT_EQ(o.result, S_OK);
  o.player.navigator = &o.navigator;
  o.player.shows = {{0, 3}, {1, 3}, {2, 3}};
  o.player.silent = {0};  // the first seek shows nothing: nothing is learnt
  ASSERT_EQ(o.navigator.GoToFrame(0, true), S_OK);
  // The seek succeeded but no picture arrived, so the position is simply the target.
  EXPECT_EQ(o.navigator.CurrentPosition(), 0);
  o.player.silent.clear();
  ASSERT_EQ(o.navigator.GoToFrame(0, true), S_OK);
  ASSERT_EQ(o.navigator.CurrentPosition(), 3);
  const std::optional<FrameRecord> shown = o.navigator.GetCurrentFrame();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->number, 3);
  // Three picture periods of 400,000 units of 100 ns, or 0.12 s: the record is that of the picture
  // shown, not of the one asked for.
  EXPECT_EQ(shown->time, 1'200'000);
  EXPECT_EQ(shown->type, kFrameP);
  for (int32_t target : {1, 2, 0}) {
    ASSERT_EQ(o.navigator.GoToFrame(target, true), S_OK) << target;
    EXPECT_EQ(o.navigator.CurrentPosition(), 3) << target;
  }
  // Two seeks to the start, the silent one and the one that showed 3. Once that is learnt, targets
  // 1, 2 and 0 are sent to number 3 directly.
  EXPECT_EQ(o.player.seeks, (std::vector<int32_t>{0, 0, 3, 3, 3}));
}

TEST(CMNavigator, OnlyTheFirstSeekToTheStartThatShowsAPictureTellsWhereShowingStarts) {
  Opened o(PicturesOfTypes("IPPPPP"));
  ASSERT_EQ(o.result, S_OK);
  o.player.navigator = &o.navigator;
  // A seek to a later picture shows a later one still: nothing is learnt.
  o.player.shows = {{4, 5}};
  ASSERT_EQ(o.navigator.GoToFrame(4, true), S_OK);
  // Number 5 was delivered, yet the position is the target, since a mismatch counts only for a
  // seek to the start.
  EXPECT_EQ(o.navigator.CurrentPosition(), 4);
  // The start shows itself; a picture of a running stream that comes
  // through a later seek to the start changes nothing.
  ASSERT_EQ(o.navigator.GoToFrame(0, true), S_OK);
  o.player.shows = {{0, 5}};
  // Moving off the start first makes GoToFirstFrame seek again, this time with number 5 delivered.
  ASSERT_EQ(o.navigator.GoToFrame(1, true), S_OK);
  ASSERT_EQ(o.navigator.GoToFirstFrame(), S_OK);
  EXPECT_EQ(o.navigator.CurrentPosition(), 0);
  ASSERT_EQ(o.navigator.GoToFrame(2, true), S_OK);
  // Had the late picture been taken as the first shown, this target would have been redirected to
  // 5.
  EXPECT_EQ(o.navigator.CurrentPosition(), 2);
}

TEST(CMNavigator, TheDurationIsNeverShorterThanTheLastPictureTime) {
  Opened o(PicturesOfTypes("IPPP"));  // 0.0, 0.04, 0.08, 0.12 s
  o.navigator.SetDuration(1'000'000);
  // Too short a value is replaced by the last picture's time plus one period: 1,200,000 + 400,000.
  // A value equal to that last time is kept, as the next check shows.
  EXPECT_EQ(o.navigator.Duration(), 1'600'000);
  o.navigator.SetDuration(1'200'000);  // the last picture's own time
  EXPECT_EQ(o.navigator.Duration(), 1'200'000);
  o.navigator.SetDuration(5'000'000);
  EXPECT_EQ(o.navigator.Duration(), 5'000'000);
}

TEST(CMNavigator, LookupsTakeTheLaterPictureTheFirstOfDuplicatesAndStayPastTheEnd) {
  std::vector<TablePicture> pictures = PicturesOfTypes("IPPPP");
  pictures[3].offset = pictures[2].offset;  // a repeated offset
  pictures[3].number = pictures[2].number;  // and number
  Opened o(pictures, kStreamMpeg, 1);
  // A current position of 1 makes the fallback visible: lookups that find nothing return it rather
  // than 0 or an error.
  ASSERT_EQ(o.navigator.GoToFrame(1, true), S_OK);
  // One unit past picture 1 gives the next picture, at 800,000; the exact time gives picture 1
  // itself.
  EXPECT_EQ(o.navigator.FindFrameByTime(400'000 + 1), 2);
  EXPECT_EQ(o.navigator.FindFrameByTime(400'000), 1);
  EXPECT_EQ(o.navigator.FindFrameByTime(99'000'000), 1);
  // Positions 2 and 3 share this offset and the lower one wins. The same holds for their shared
  // number below.
  EXPECT_EQ(o.navigator.FindFrameByOffset(pictures[2].offset), 2);
  EXPECT_EQ(o.navigator.FindFrameByOffset(pictures[4].offset + 1), 1);
  EXPECT_EQ(o.navigator.FrameIndexFromSample(2), 2);
  EXPECT_EQ(o.navigator.FrameIndexFromSample(77), 1);
}

TEST(CMNavigator, StatisticsOfAnUnknownNumberAreNotStored) {
  Opened o(PicturesOfTypes("IPP"), kStreamMpeg, 1);
  FrameStatistics stats;
  stats.mbCount = 396;
  EXPECT_FALSE(o.navigator.StoreStatistics(9, stats));
  // An unknown number is refused and counted, and no record is touched.
  EXPECT_EQ(o.navigator.UnknownStatisticsNumbers(), 1);
  EXPECT_EQ(o.navigator.GetFrame(0)->stats.mbCount, 0);
  EXPECT_TRUE(o.navigator.StoreStatistics(2, stats));
  // Storing statistics also moves the current position to the picture they belong to.
  EXPECT_EQ(o.navigator.CurrentPosition(), 2);
  EXPECT_EQ(o.navigator.GetFrame(2)->stats.mbCount, 396);
  o.navigator.Close();
  // After Close a number that was known a moment ago is refused as well.
  EXPECT_FALSE(o.navigator.StoreStatistics(2, stats));
}

TEST(CMNavigator, OnlyThePictureGivenStatisticsHoldsThem) {
  Opened o(PicturesOfTypes(std::string(10000, 'P')), kStreamMpeg, 1);
  FrameStatistics stats;
  stats.mbCount = 8160;
  stats.minQp = 3;
  ASSERT_TRUE(o.navigator.StoreStatistics(9000, stats));
  EXPECT_EQ(o.navigator.GetFrame(9000)->stats.minQp, 3);
  // Both ends, both neighbours of 9000, and the pair around 4096 are probed, so statistics that
  // spill into another record would be noticed.
  for (int32_t i : {0, 4095, 4096, 8999, 9001, 9999}) {
    EXPECT_EQ(o.navigator.GetFrame(i)->stats.mbCount, 0) << i;
    // A record without statistics holds 64 as its lowest QP, not 0.
    EXPECT_EQ(o.navigator.GetFrame(i)->stats.minQp, 64) << i;
  }
}

TEST(CMNavigator, StatisticsStoredWhileTheUserInterfaceCopiesRecordsNeverTear) {
  Opened o(PicturesOfTypes(std::string(64, 'P')), kStreamMpeg, 1);
  std::thread streaming([&] {
    for (int round = 0; round < 2000; ++round) {
      FrameStatistics s;
      // All three fields carry the same value, so a copy taken in the middle of a store would show
      // two different ones.
      s.mbCount = s.pictureBits = s.maxQp = round;
      o.navigator.StoreStatistics(round % 64, s);
    }
  });
  for (int i = 0; i < 2000; ++i) {
    const auto r = o.navigator.GetFrame(i % 64);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->stats.mbCount, r->stats.pictureBits);
    EXPECT_EQ(r->stats.mbCount, r->stats.maxQp);
    // The streaming thread moves the position with each store, so reading it here is part of the
    // race under test.
    EXPECT_GE(o.navigator.CurrentPosition(), 0);
  }
  // The thread uses o by reference and must end before o is destroyed.
  streaming.join();
}

// A file that cannot be opened reads as an empty string, so a failed write shows up as a text
// mismatch.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(CMNavigator, StatisticsFileRoundTripsEveryRecord) {
  const OraclePictures oracle = ReadOraclePictures("es_h264.264");
  std::vector<TablePicture> pictures = oracle.pictures;
  // The extra 1,234 units are 0.1234 ms. They must vanish in the file, which has whole
  // milliseconds: picture 30 at 12,001,234 reads 00:00:01.200.
  for (size_t i = 0; i < pictures.size(); ++i) pictures[i].time = static_cast<int64_t>(i) * 400'000 + 1'234;
  Opened o(pictures);
  test_support::TempDir dir;
  ASSERT_EQ(o.navigator.SaveStatistics(dir.File("stats.csv")), S_OK);
  std::istringstream in(ReadWhole(dir.File("stats.csv")));
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "/videos/media.ts,");
  std::getline(in, line);
  EXPECT_EQ(line, "");
  std::getline(in, line);
  EXPECT_EQ(line, "num,type,offset,time,size,");
  for (size_t i = 0; i < pictures.size(); ++i) {
    ASSERT_TRUE(std::getline(in, line));
    std::vector<std::string> cells;
    std::stringstream fields(line);
    for (std::string cell; std::getline(fields, cell, ',');) cells.push_back(cell);
    // Lines end in a comma, but getline yields no empty cell after it, so five fields give five
    // cells.
    ASSERT_EQ(cells.size(), 5u) << line;
    // The first column is the position in stored order, not the display number.
    EXPECT_EQ(std::stoi(cells[0]), static_cast<int>(i));
    EXPECT_EQ(cells[1], std::string(1, "IPB"[pictures[i].type]));
    // Offsets are written in hexadecimal, while the size in the last column is decimal.
    EXPECT_EQ(std::stoll(cells[2], nullptr, 16), pictures[i].offset);
    const int64_t ms = static_cast<int64_t>(i) * 40;
    char time[32];
    std::snprintf(time, sizeof time, "00:%02lld:%02lld.%03lld", static_cast<long long>(ms / 60000),
                  static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
    EXPECT_EQ(cells[3], time);
    EXPECT_EQ(std::stoll(cells[4]), pictures[i].size);
  }
  // Nothing may follow the last record.
  EXPECT_FALSE(std::getline(in, line));
}

TEST(CMNavigator, AFailedSaveSaysSoAndLeavesTheOldFileAsItWas) {
  Opened o(PicturesOfTypes("IPP"));
  test_support::TempDir dir;
  const std::string target = dir.File("old.csv");
  std::ofstream(target) << "keep me";
  ::chmod(target.c_str(), 0444);
  const bool root = ::geteuid() == 0;  // root writes read-only files anyway
  // The read-only check is skipped for root; the missing folder below fails for any user.
  if (!root) {
    EXPECT_EQ(o.navigator.SaveStatistics(target), E_FAIL);
    EXPECT_EQ(ReadWhole(target), "keep me");
  }
  EXPECT_EQ(o.navigator.SaveStatistics(dir.File("no/such/folder/stats.csv")), E_FAIL);
  ASSERT_FALSE(o.notifier.messages.empty());
  // Just the last message is compared, because the number of failed saves before it depends on the
  // user running the test.
  EXPECT_EQ(o.notifier.messages.back(), "Error: Can't create the file.");
}

TEST(CMNavigator, TextsNeedAnOpenStream) {
  SettingsStore settings;
  CMNavigator navigator(&settings, nullptr, nullptr);
  std::string text = "untouched";
  EXPECT_EQ(navigator.GetPictureStatisticsText(&text), E_POINTER);
  EXPECT_EQ(navigator.GetFileInfoText(&text), E_POINTER);
  EXPECT_EQ(navigator.SaveStatistics("x.csv"), E_POINTER);
  // A refused call leaves the caller's string alone.
  EXPECT_EQ(text, "untouched");
  Opened o(PicturesOfTypes("IP"));
  EXPECT_EQ(o.navigator.GetPictureStatisticsText(&text), S_OK);
  // An open stream whose picture has no statistics yet still succeeds, with this text in place of
  // figures.
  EXPECT_EQ(text, "incorrect frame info");
}

}  // namespace
