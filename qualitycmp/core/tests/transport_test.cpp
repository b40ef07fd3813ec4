// The transport commands over sources made in memory: which pair each
// command shows (the pictures' own numbers, the same whichever source is
// late), which rows it writes, the rules of raw sources, refused moves,
// the end of the streams, the slider positions and the control states.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <thread>

#include "qualitycmp/core/control_states.h"
#include "qualitycmp/core/position_per_mille.h"
#include "qualitycmp/core/tests/memory_source.h"
#include "qualitycmp/core/tests/session_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_seed.h"

namespace {

using namespace session_test;

// Drives a SablemereSession over in-memory sources whose pictures carry their numbers, and
// compares the pair on show with both the session's state and the pictures themselves. The fixture
// stores settings and loads plug-ins, Open builds the session, and WaitIdle comes before each
// check of the pair, since a command may finish after its call returns. The scripts repeat their
// commands with either source late; further tests cover results files, raw sources, refused moves
// and the end of the streams. The remaining tests hold the slider arithmetic and the control
// states against tables.
struct Command {
  char what;  // as IssueCommand takes it
  int slider1 = 0, slider2 = 0;
  int64_t shown1 = 0, shown2 = 0;  // the pair on show afterwards
};

void Issue(SablemereSession& session, const Command& c) { IssueCommand(session, c.what, c.slider1, c.slider2); }

struct Script {
  const char* name;
  MemorySourceParams first, second;
  std::vector<Command> commands;
};
// gtest finds this by its name and prints the script's name in messages instead of the raw bytes
// of the struct.
void PrintTo(const Script& s, std::ostream* os) { *os << s.name; }

class TransportSession : public testing::Test {
 protected:
  // The settings must be stored before Open, which makes the session load them. registry_ is
  // already constructed here, as members come to life before SetUp runs.
  void SetUp() override {
    StoreRawSettings(16, 8, "YV12", ";PSNR;");
    plugins_.Load(QUALITYCMP_PLUGIN_DIR, [](const std::string&) {});
  }
  // The parameters go into the opener before the session exists, because the session opens its
  // sources through it. On return the session is idle.
  void Open(const MemorySourceParams& first, const MemorySourceParams& second) {
    opener_.first = first;
    opener_.second = second;
    session_ = std::make_unique<SablemereSession>(&plugins_, &prompter_, &opener_);
    session_->LoadSettings(true);
    session_->OpenFirstSource("first.mem", "mem", true);
    session_->OpenSecondSource("second.mem", "mem", true);
    WaitIdle(*session_);
  }
  // The pair on show, as the state says and as the pictures are.
  void ExpectShown(int64_t n1, int64_t n2) {
    const SessionState state = session_->State();
    EXPECT_EQ(state.shownNumber1, n1);
    EXPECT_EQ(state.shownNumber2, n2);
    // A picture carries its number modulo 256, so picture 300 would read as 44, while the state
    // holds the full number.
    EXPECT_EQ(PictureNumberOf(opener_.opened[0]->LatestPicture()), n1 % 256);
    EXPECT_EQ(PictureNumberOf(opener_.opened[1]->LatestPicture()), n2 % 256);
  }

  // The order matters: session_ comes last and is destroyed first, while the opener, prompter and
  // plug-ins it points to, and the registry, still exist.
  test_support::ScopedRegistry registry_;
  test_support::TempDir dir_;
  MetricPluginHost plugins_;
  RecordingPrompter prompter_;
  MemoryOpener opener_;
  std::unique_ptr<SablemereSession> session_;
};

class ScriptedSession : public TransportSession, public testing::WithParamInterface<Script> {};

TEST_P(ScriptedSession, EachCommandShowsItsPairWhicheverSourceIsLate) {
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    // A copy, because the table is const and the delays set below belong to one run only.
    Script script = GetParam();
    // Run 0 without delays, then the first, then the second source late at random.
    if (run == 1) script.first.delaySeed = test_support::Seed() + 1;
    if (run == 2) script.second.delaySeed = test_support::Seed() + 2;
    Open(script.first, script.second);
    // Opening alone already puts the first pair on show, before any command.
    ExpectShown(0, 0);
    for (size_t k = 0; k < script.commands.size(); ++k) {
      const Command& c = script.commands[k];
      SCOPED_TRACE(testing::Message() << "command " << k << " '" << c.what << "'");
      Issue(*session_, c);
      WaitIdle(*session_);
      ExpectShown(c.shown1, c.shown2);
      EXPECT_TRUE(session_->State().held);
    }
    EXPECT_TRUE(session_->State().problems.empty());
    // Ends the session before the next run's Open gives new parameters to the opener it uses.
    session_.reset();
  }
}

// Slider values are per mille of a source's length, rounded down: 500 of 20 pictures is 10, 250 of
// 30 is 7, and 1000 stops at the last picture, 19 or 29. After 'A' both sources stand on the same
// number and the second slider value is ignored, so 700 there still gives 0 and 0. 'k' takes each
// source back by one and stops each at 0 separately: 2 and 1 become 1 and 0, then 0 and 0.
const Script kScripts[] = {
    {"StepsOfOneOrBoth",
     {20},
     {20},
     {{'f', 0, 0, 1, 0}, {'f', 0, 0, 2, 0}, {'s', 0, 0, 2, 1}, {'b', 0, 0, 3, 2}, {'s', 0, 0, 3, 3}, {'b', 0, 0, 4, 4}}},
    {"StepBackStopsAtTheFirstPicture",
     {20},
     {20},
     {{'b', 0, 0, 1, 1}, {'f', 0, 0, 2, 1}, {'k', 0, 0, 1, 0}, {'k', 0, 0, 0, 0}, {'k', 0, 0, 0, 0}, {'b', 0, 0, 1, 1}}},
    {"SeeksApartAndBound",
     {20},
     {30},
     {{'a', 500, 250, 10, 7}, {'b', 0, 0, 11, 8}, {'k', 0, 0, 10, 7}, {'A', 500, 0, 11, 11}, {'A', 1000, 0, 19, 19},
      {'a', 1000, 1000, 19, 29}, {'B', 0, 0, 0, 0}, {'A', 0, 700, 0, 0}, {'S', 0, 999, 0, 29}}},
};
INSTANTIATE_TEST_SUITE_P(Scripts, ScriptedSession, testing::ValuesIn(kScripts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransportSession, StepsOfBothWriteRowsAndAnyRepositioningStopsTheResultsFile) {
  Open({20}, {20});
  const std::string csv = dir_.File("r.csv");
  // Pair 0 is already on show when the file is started and gets a row too, which is why two steps
  // make three rows.
  session_->StartCsvDump(csv);
  session_->StepBoth();
  WaitIdle(*session_);
  session_->StepBoth();
  WaitIdle(*session_);
  EXPECT_EQ(session_->State().csvPath, csv);
  session_->StepFirst();
  WaitIdle(*session_);
  EXPECT_TRUE(session_->State().csvPath.empty());
  session_->StepBoth();
  WaitIdle(*session_);
  const auto rows = ResultRows(csv);
  // Rows 0, 1 and 2 only: neither the single step that closed the file nor the StepBoth after it
  // added one.
  ASSERT_EQ(rows.size(), 3u);
  for (size_t k = 0; k < rows.size(); ++k) {
    EXPECT_EQ(rows[k][0], std::to_string(k));
    EXPECT_EQ(rows[k][1], std::to_string(k));
  }
}

TEST_F(TransportSession, WithARawSecondSourceOnlyTheFirstSliderMovesAndOnlyTheFirstSource) {
  // The false makes the second source one that cannot be positioned, as raw streams cannot.
  Open({20}, {20, false});
  EXPECT_TRUE(session_->State().positionable1);
  EXPECT_FALSE(session_->State().positionable2);
  session_->StepBoth();
  WaitIdle(*session_);
  session_->SeekSlider(1, 500, 0, false);
  WaitIdle(*session_);
  // The first source went to 500 per mille of 20 pictures, which is 10; the second still stands
  // where StepBoth left it.
  ExpectShown(10, 1);
  // Step back and the bound seek are not available, nor the raw slider.
  for (const Command& c : {Command{'k'}, Command{'A', 700}, Command{'S', 0, 500}}) {
    Issue(*session_, c);
    WaitIdle(*session_);
    ExpectShown(10, 1);
  }
  // The counts show more than the unchanged pair does: none of the three unavailable commands
  // reached a source, and the single seek is the one made above.
  EXPECT_EQ(opener_.opened[1]->Seeks(), 0);
  EXPECT_EQ(opener_.opened[0]->Seeks(), 1);
  // The slider of a raw source stays at 0.
  EXPECT_EQ(session_->State().position1, 550);
  // The 550 of the first slider fits the end of picture 10 rather than its start: 11 of 20
  // pictures.
  EXPECT_EQ(session_->State().position2, 0);
}

TEST_F(TransportSession, ARefusedMoveEndsOnThePairShownAndTheNextCommandStillWorks) {
  MemorySourceParams refusing{20};
  refusing.refuseMoves = true;
  Open({20}, refusing);
  session_->StepBoth();
  WaitIdle(*session_);
  session_->SeekSlider(1, 500, 500, false);
  WaitIdle(*session_);
  SessionState state = session_->State();
  ASSERT_EQ(state.problems.size(), 1u);
  // The message names the source that refused and the picture it was sent to: 500 per mille of 20
  // is 10.
  EXPECT_NE(state.problems[0].find("second source: moving to picture 10 was refused"), std::string::npos);
  EXPECT_TRUE(state.held);
  // The state still names pair 1, from before the refused move, and not picture 10, which neither
  // source may claim alone.
  EXPECT_EQ(state.shownNumber1, 1);
  EXPECT_EQ(state.shownNumber2, 1);
  // Both sources start again from their first pictures: nothing waits.
  session_->StepBoth();
  WaitIdle(*session_);
  ExpectShown(0, 0);
}

TEST_F(TransportSession, TheEndOfEitherSourcePausesAndSetsEndOfStream) {
  for (int ending : {1, 2}) {
    SCOPED_TRACE(ending);
    // The ending source has three pictures, so its last is number 2 and two steps reach it; the
    // other source still has pictures left.
    Open({ending == 1 ? 3 : 10}, {ending == 2 ? 3 : 10});
    session_->StepBoth();
    session_->StepBoth();
    WaitIdle(*session_);
    ExpectShown(2, 2);
    // Showing the last picture is not yet the end. The flag comes only when a further picture is
    // asked for and there is none.
    EXPECT_FALSE(session_->State().endOfStream);
    if (ending == 1)
      session_->StepFirst();
    else
      session_->StepSecond();
    ASSERT_TRUE(session_->WaitForEndOfStream(std::chrono::seconds(10)));
    WaitIdle(*session_);
    EXPECT_TRUE(session_->State().held);
    ExpectShown(2, 2);
    // The flag is cleared first so that the next wait is answered by the end Run meets, not by the
    // one already seen.
    session_->ClearEndOfStream();
    session_->Run();
    ASSERT_TRUE(session_->WaitForEndOfStream(std::chrono::seconds(10)));
    WaitIdle(*session_);
    EXPECT_TRUE(session_->State().held);
    session_.reset();
  }
}

TEST_F(TransportSession, ACommandWhileRunningWaitsForThePairOnItsWay) {
  Open({200}, {200});
  session_->Run();
  // Issued without waiting, so the step back meets a session that is still running.
  session_->StepBack();
  WaitIdle(*session_);
  const SessionState state = session_->State();
  EXPECT_TRUE(state.held);
  // Where the run stops depends on timing, so no fixed number can be expected, only that both
  // sources stopped on the same one.
  EXPECT_EQ(state.shownNumber1, state.shownNumber2);
  EXPECT_TRUE(state.problems.empty());
  ExpectShown(state.shownNumber1, state.shownNumber2);
}

struct PerMilleCase {
  int64_t position, duration;
  int expected;
};

TEST(SliderPosition, IsPerMilleOfTheDurationAndZeroWhenUnknown) {
  // Results are rounded down, so 1 of 3 gives 333, and limited to 0 to 1000. An unknown position,
  // or a duration that is unknown, zero or negative, gives 0. In the last case position * 1000
  // would overflow 64 bits, and a double would round the two values to the same number and give
  // 1000 instead of 999.
  const PerMilleCase cases[] = {{0, 100, 0},
                                {50, 100, 500},
                                {1, 3, 333},
                                {99, 100, 990},
                                {100, 100, 1000},
                                {250, 100, 1000},
                                {kMissingTime, 100, 0},
                                {10, kMissingTime, 0},
                                {10, 0, 0},
                                {10, -5, 0},
                                {-3, 100, 0},
                                {int64_t{1} << 62, (int64_t{1} << 62) + 1, 999}};
  for (const auto& c : cases) EXPECT_EQ(PerMille(c.position, c.duration), c.expected) << c.position << "/" << c.duration;
}

// ---- control states

enum Condition { kAlways, kNeverRaw, kNotRaw1, kNotRaw2, kCropUsed, kVisualised };

// menu tells a menu entry from a dialog control, so the same id may stand for one of each. enabled
// is what the state allows, and when can only take it away.
struct Expected {
  int id;
  bool menu;
  bool enabled;
  bool shown;
  Condition when = kAlways;  // enabled only under this condition
};

struct StateRow {
  TransportState state;
  std::vector<Expected> controls;
};

// The test's own reading of the conditions, kept apart from the code under test so that a mistake
// there is not repeated in the expectation.
bool Holds(Condition when, const ControlConditions& c) {
  switch (when) {
    case kAlways: return true;
    case kNeverRaw: return !c.raw1 && !c.raw2;
    case kNotRaw1: return !c.raw1;
    case kNotRaw2: return !c.raw2;
    case kCropUsed: return !c.cropNotUsed;
    case kVisualised: return c.visualisation != 0;
  }
  // Reached only by a value outside the enumerators; the switch has no default, so compilers can
  // warn about a new condition that is not handled.
  return false;
}

// The table of the transport states, row by row.
const StateRow kStateRows[] = {
    {TransportState::kRunning,
     {{1006, false, true, true},   {1005, false, false, false}, {1067, false, false, true}, {16, true, false, true},
      {96, true, false, true},     {128, true, false, true},    {1000, false, false, true}, {1024, false, false, true},
      {1074, false, false, true},  {1076, false, false, true},  {1031, false, false, true}, {1064, false, false, true},
      {1065, false, false, true},  {1018, false, false, true},  {1059, false, false, true}, {1037, false, false, true},
      {1040, false, false, true},  {1068, false, false, true},  {1033, false, false, true}, {1034, false, false, true},
      {1035, false, false, true},  {1036, false, false, true},  {1062, false, false, true}, {1063, false, false, true},
      {1030, false, false, true},  {1011, false, false, true},  {1012, false, false, true}, {1004, false, false, true},
      {1019, false, false, true},  {1001, false, false, true},  {1003, false, false, true}, {1042, false, false, true}}},
    {TransportState::kPaused,
     {{1005, false, true, true},
      {1006, false, false, false},
      {1065, false, true, true},
      {1031, false, true, true},
      {1064, false, true, true, kNeverRaw},
      {1040, false, true, true},
      {1037, false, true, true},
      {1033, false, true, true, kCropUsed},
      {1034, false, true, true, kCropUsed},
      {1035, false, true, true, kCropUsed},
      {1036, false, true, true, kCropUsed},
      {1068, false, true, true, kCropUsed},
      {1062, false, true, true},
      {1063, false, true, true},
      {1018, false, true, true, kNotRaw1},
      {1059, false, true, true, kNotRaw2},
      {1030, false, true, true},
      {1011, false, true, true},
      {1042, false, true, true, kVisualised},
      {1012, false, true, true, kVisualised},
      {1001, false, true, true},
      {1003, false, true, true},
      {96, true, true, true},
      {128, true, true, true}}},
    {TransportState::kStopped,
     {{1003, false, true, true},
      {1001, false, true, true},
      {1040, false, true, true},
      {1005, false, true, true},
      {1006, false, false, false},
      {1065, false, true, true},
      {1031, false, true, true},
      {1064, false, true, true, kNeverRaw},
      {1037, false, true, true},
      {1068, false, true, true, kCropUsed},
      {1033, false, true, true, kCropUsed},
      {1034, false, true, true, kCropUsed},
      {1035, false, true, true, kCropUsed},
      {1036, false, true, true, kCropUsed},
      {1062, false, true, true},
      {1063, false, true, true},
      {1018, false, true, true, kNotRaw1},
      {1059, false, true, true, kNotRaw2},
      {1042, false, true, true}}},
};

TEST(ControlStates, EveryStateSetsTheControlsOfItsRowForEveryRawAndCropCombination) {
  for (const StateRow& row : kStateRows) {
    for (int combination = 0; combination < 16; ++combination) {
      // Each bit switches one condition: 1 the first source raw, 2 the second raw, 4 crop not
      // used, 8 no visualisation instead of mode 3. Combination 5 while paused therefore disables
      // 1064, 1018 and the crop controls, but leaves 1059 and 1042 enabled.
      const ControlConditions c{(combination & 1) != 0, (combination & 2) != 0, (combination & 4) != 0,
                                (combination & 8) != 0 ? 0 : 3};
      SCOPED_TRACE(testing::Message() << "state " << int(row.state) << " combination " << combination);
      std::map<std::pair<bool, int>, ControlSetting> expected;
      for (const Expected& e : row.controls)
        expected[{e.menu, e.id}] = {e.id, e.menu, e.enabled && Holds(e.when, c), e.shown};
      // A map keyed by menu and id makes the order of the settings irrelevant, while emplace
      // refuses a second setting for the same control.
      std::map<std::pair<bool, int>, ControlSetting> got;
      for (const ControlSetting& s : ControlsOfState(row.state, c))
        EXPECT_TRUE(got.emplace(std::pair{s.menu, s.id}, s).second) << "set twice: " << s.id;
      // Comparing whole maps also catches a control that is missing from the state or not listed
      // in its row.
      EXPECT_EQ(got, expected);
    }
  }
}

TEST(ControlStates, WhileAnIndexIsBuiltNothingIsEnabled) {
  for (TransportState state : {TransportState::kRunning, TransportState::kPaused, TransportState::kStopped}) {
    ControlConditions c;
    // With the crop in use, the crop controls would be enabled while paused or stopped, so it is
    // indexing alone that has to disable them.
    c.cropNotUsed = false;
    c.indexing = true;
    const auto settings = ControlsOfState(state, c);
    // An empty list would let the loop below pass without checking anything.
    EXPECT_FALSE(settings.empty());
    for (const ControlSetting& s : settings) EXPECT_FALSE(s.enabled) << s.id;
  }
}

TEST(ControlStates, StepsAndTheRewindSetTheStepBackButtonOnlyWithoutRawSources) {
  for (TransportCommand command :
       {TransportCommand::kStepFirst, TransportCommand::kStepSecond, TransportCommand::kBackward}) {
    for (bool raw : {false, true}) {
      const auto settings = ControlsOfCommand(command, {raw, false, true, 3});
      const auto back = std::find_if(settings.begin(), settings.end(), [](const ControlSetting& s) {
        // The id alone is not enough, since a menu entry could carry the same number.
        return !s.menu && s.id == control_id::kStepBack;
      });
      // Must stop the test here, because back is dereferenced next and may not be the end
      // iterator.
      ASSERT_NE(back, settings.end());
      EXPECT_EQ(back->enabled, !raw);
    }
  }
  // Step both keeps its own button disabled until its pair completes.
  const auto both = ControlsOfCommand(TransportCommand::kStepBoth, {});
  // The fields are id, menu, enabled and shown: the button is disabled but stays visible.
  EXPECT_NE(std::find(both.begin(), both.end(), ControlSetting{control_id::kStepBoth, false, false, true}), both.end());
}

}  // namespace
