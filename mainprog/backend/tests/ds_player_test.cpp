/*
 * Runs a CDSPlayer over a scripted graph and checks how commands, graph events and failures come
 * back to the caller. Test threads give Run, Pause and Stop; the player's own thread carries them
 * out on the graph, reads its events and calls the override points, which ScriptedPlayer records.
 * Because those records are filled on another thread, the tests wait on an event or poll a counter
 * before reading them. The later tests need no player thread: they cover the state codes, the
 * build steps of a custom graph and the text an error record produces.
 */
#include "mainprog/backend/graph/ds_player.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "mainprog/backend/tests/scripted_graph.h"
#include "platform/dshow/errors.h"
#include "tests/dshow/bounded_wait.h"

namespace {

using Clock = std::chrono::steady_clock;
using dshow_test::BoundedWait;

int64_t MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The three lists run in parallel: index i of each belongs to the same message. There is no lock,
// so it suits tests that read it on the thread that caused the message.
class RecordingNotifier : public Notifier {
 public:
  void Message(const std::string& text, const std::string& caption, MessageIcon icon) override {
    texts.push_back(text);
    captions.push_back(caption);
    icons.push_back(icon);
  }
  std::vector<std::string> texts, captions;
  std::vector<MessageIcon> icons;
};

// A player over a ScriptedGraph, recording what its override points see.
class ScriptedPlayer : public CDSPlayer {
 public:
  explicit ScriptedPlayer(ScriptedGraph* graph) : graph_(graph) {}
  // The thread has to end here, while this class's members and overrides still exist. Left to the
  // base destructor, it could call OnStateChange or OnThreadExit after mutex_, changes_ and
  // threadExited are gone.
  ~ScriptedPlayer() override { StopPlayerThread(); }

  HRESULT CreateFilters() override { return S_OK; }
  HRESULT BuildGraph() override { return S_OK; }
  // Lets a test take the graph away while the player thread is still working with it.
  void DropGraph() { ReleaseGraph(); }

  // Hands out a copy made under the lock, since the player thread may append to the list at the
  // same moment.
  std::vector<std::pair<int, int>> Changes() {
    std::lock_guard lock(mutex_);
    return changes_;
  }

  Event completed{true, false};
  std::atomic<int> completes = 0;
  std::atomic<int> errors = 0;
  Event threadExited{true, false};
  // Not atomic: it is written before completed is set, so read it only after a successful wait on
  // completed.
  Clock::time_point completedAt;

 protected:
  HRESULT CreateGraph() override { return S_OK; }
  // Takes both interfaces from the scripted graph in place of a real one. The graph lock is held
  // so that the player thread can't see one pointer set and the other not.
  HRESULT QueryInterfaces() override {
    CAutoLock lock(&graphLock_);
    control_ = static_cast<IMediaControl*>(graph_.Get());
    events_ = static_cast<IMediaEventEx*>(graph_.Get());
    return S_OK;
  }
  HRESULT OnComplete() override {
    // The base version goes first because it stops the graph. By the time completed is set, the
    // stop has been counted and the time taken, so a test woken by the event can check both.
    const HRESULT hr = CDSPlayer::OnComplete();
    completedAt = Clock::now();
    ++completes;
    completed.Set();
    return hr;
  }
  // Keeps each change as an (old, new) pair in the order reported, so the last entry tells how the
  // thread left its loop.
  HRESULT OnStateChange(int* oldState, int* newState) override {
    std::lock_guard lock(mutex_);
    changes_.emplace_back(*oldState, *newState);
    return S_OK;
  }
  HRESULT OnError(CErrorRecord&) override {
    ++errors;
    return S_OK;
  }
  void OnThreadExit() override { threadExited.Set(); }

 private:
  ComPtr<ScriptedGraph> graph_;
  std::mutex mutex_;
  std::vector<std::pair<int, int>> changes_;
};

class PlayerWithScriptedGraph : public ::testing::Test {
 protected:
  void SetUp() override {
    // Attach takes over the reference that came with new, so the graph isn't counted once too
    // often.
    graph.Attach(new ScriptedGraph);
    player = std::make_unique<ScriptedPlayer>(graph.Get());
    ASSERT_EQ(player->Init(), S_OK);
  }

  ComPtr<ScriptedGraph> graph;
  // Declared after graph and so destroyed before it: the player thread has ended before the
  // fixture lets go of its graph.
  std::unique_ptr<ScriptedPlayer> player;
};

// With false a command returns only after the player thread has carried it out, which is why the
// counters can be read straight away without polling.
TEST_F(PlayerWithScriptedGraph, CommandsAreAcknowledgedWellWithinASecond) {
  const auto start = Clock::now();
  EXPECT_EQ(player->Run(false), S_OK);
  EXPECT_EQ(player->Pause(false), S_OK);
  EXPECT_EQ(player->Stop(false), S_OK);
  EXPECT_LT(MsSince(start), 1000);
  EXPECT_EQ(graph->runs, 1);
  EXPECT_EQ(graph->pauses, 1);
  EXPECT_EQ(graph->stops, 1);
}

// Commands given with true return at once and overwrite one another while the thread is busy. Here
// Pause and Run are given during the hanging Run and both give way to Stop, so the totals are one
// run, the one pause from before, and one stop.
TEST_F(PlayerWithScriptedGraph, OnlyTheLatestCommandIsCarriedOut) {
  ASSERT_EQ(player->Pause(false), S_OK);
  graph->gate.Reset();  // the next Run hangs in the graph
  ASSERT_EQ(player->Run(true), S_OK);
  // The thread must already be inside Run before more commands are given. Otherwise they could
  // replace that Run while it was still waiting, and runs would end at 0.
  ASSERT_TRUE(BoundedWait([&] { return graph->runsEntered == 1; }, 1000));
  EXPECT_EQ(player->Pause(true), S_OK);
  EXPECT_EQ(player->Run(true), S_OK);
  EXPECT_EQ(player->Stop(true), S_OK);
  graph->gate.Set();
  ASSERT_TRUE(BoundedWait([&] { return graph->stops == 1; }, 1000));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // room for a wrong extra command
  EXPECT_EQ(graph->runs, 1);
  EXPECT_EQ(graph->pauses, 1);
  EXPECT_EQ(graph->stops, 1);
}

// EC_GRAPH_CHANGED goes in first to show that the loop gets past an event that doesn't end play.
// The 300 ms limit is measured up to completedAt, so a slow wake-up of the test thread doesn't
// count.
TEST_F(PlayerWithScriptedGraph, EndOfStreamReachesOnCompleteWhichStopsTheGraph) {
  ASSERT_EQ(player->Run(false), S_OK);
  graph->Push(EC_GRAPH_CHANGED);
  const auto pushed = Clock::now();
  graph->Push(EC_COMPLETE);
  ASSERT_TRUE(player->completed.Wait(1000));
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(player->completedAt - pushed).count(), 300);
  EXPECT_EQ(graph->stops, 1) << "the default OnComplete stops the graph without waiting for itself";
  EXPECT_EQ(player->completes, 1);
}

// The first parameter of EC_ERRORABORT is the failing HRESULT, and it becomes the code of the
// record, under the event's name as text. OnComplete is then reached as for a normal end, hence
// the single stop.
TEST_F(PlayerWithScriptedGraph, AFilterGivingUpIsRecordedAndEndsPlayLikeTheEnd) {
  ASSERT_EQ(player->Run(false), S_OK);
  graph->Push(EC_ERRORABORT, E_OUTOFMEMORY);
  ASSERT_TRUE(player->completed.Wait(1000));
  EXPECT_EQ(player->Error().GetText(), "EC_ERRORABORT");
  EXPECT_EQ(player->Error().GetCode(), E_OUTOFMEMORY);
  EXPECT_EQ(graph->stops, 1);
  EXPECT_EQ(player->Pause(false), S_OK) << "the player goes on after the abort";
}

TEST_F(PlayerWithScriptedGraph, LosingTheGraphReportsNoGraphAndEndsTheLoop) {
  ASSERT_EQ(player->Run(false), S_OK);
  player->DropGraph();
  EXPECT_EQ(player->GetState(0), kPlayerNoGraph);
  // Once the thread has left, LastState and the list of changes are final and can be compared
  // without a race.
  ASSERT_TRUE(player->threadExited.Wait(1000));
  EXPECT_EQ(player->LastState(), kPlayerNoGraph);
  const auto changes = player->Changes();
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(changes.back(), std::make_pair(int(kPlayerRunning), int(kPlayerNoGraph)));
  // A vanished graph is an ordinary way out of the loop: it shows as a change from running to no
  // graph and doesn't go through OnError.
  EXPECT_EQ(player->errors, 0);
}

TEST(PlayerWithoutGraph, ReportsNoGraphAndItsThreadEndsAtOnce) {
  // Init isn't called, so the player has no interfaces at all.
  ScriptedPlayer player(nullptr);
  EXPECT_EQ(player.GetState(0), kPlayerNoGraph);
  EXPECT_EQ(player.WaitForStableState(), S_OK);
  const auto start = Clock::now();
  EXPECT_EQ(player.Run(false), -1) << "not ready: the thread fails the command and nothing is recorded";
  // A command that times out also returns -1, but only after a second. The time limit tells the
  // two apart: here the thread itself turns the command down.
  EXPECT_LT(MsSince(start), 1000);
  EXPECT_TRUE(player.threadExited.Wait(1000));
  EXPECT_EQ(player.ThreadResult(), E_FAIL);
}

// One failure shows up in four places: the return value of Run, the error record, the thread's
// result and a single OnError call. The thread ends after it, so the next command has to start
// another one.
TEST_F(PlayerWithScriptedGraph, AFailedRunIsRecordedAndReturnedToTheCaller) {
  graph->runAnswer = E_UNEXPECTED;
  EXPECT_EQ(player->Run(false), E_UNEXPECTED);
  EXPECT_EQ(player->Error().GetText(), "CDSPlayer::OnStart()");
  EXPECT_EQ(player->Error().GetCode(), E_UNEXPECTED);
  ASSERT_TRUE(player->threadExited.Wait(1000));
  EXPECT_EQ(player->LastState(), kPlayerFailed);
  EXPECT_EQ(player->ThreadResult(), E_UNEXPECTED);
  EXPECT_EQ(player->errors, 1);
  // Changed only after threadExited was seen, so no thread is reading the answer meanwhile.
  graph->runAnswer = S_OK;
  EXPECT_EQ(player->Run(false), S_OK) << "a new thread takes the next command";
}

// The record holds one error at a time, so the text for Pause is checked before Stop replaces it.
TEST_F(PlayerWithScriptedGraph, AFailedPauseAndStopAreRecordedUnderTheirOwnNames) {
  graph->pauseAnswer = E_ACCESSDENIED;
  EXPECT_EQ(player->Pause(false), E_ACCESSDENIED);
  EXPECT_EQ(player->Error().GetText(), "CDSPlayer::OnPause()");
  graph->stopAnswer = E_ABORT;
  EXPECT_EQ(player->Stop(false), E_ABORT);
  EXPECT_EQ(player->Error().GetText(), "CDSPlayer::OnStop()");
}

TEST_F(PlayerWithScriptedGraph, PauseOnAStuckGraphGivesUpAfterASecondAndTheDestructorStaysBounded) {
  // The numbers build on each other. Pause gives up at about 1000 ms, and staying under 1400 shows
  // it didn't simply sit out the 1500 ms hang. About 500 ms of the hang are then left for the
  // destructor, which fits its limit of 1000.
  graph->hangLimitMs = 1500;
  graph->gate.Reset();
  auto start = Clock::now();
  EXPECT_EQ(player->Pause(false), -1);
  const int64_t waited = MsSince(start);
  EXPECT_GE(waited, 1000);
  EXPECT_LT(waited, 1400);
  start = Clock::now();
  player.reset();
  EXPECT_LT(MsSince(start), 1000);
}

// VFW_S_STATE_INTERMEDIATE is a success code, so a FAILED check would miss it. The caller has to
// compare with S_OK to know that the graph has settled.
TEST_F(PlayerWithScriptedGraph, WaitForStableStateGivesUpOnAGraphThatNeverSettles) {
  graph->stateAnswer = VFW_S_STATE_INTERMEDIATE;
  const auto start = Clock::now();
  EXPECT_EQ(player->WaitForStableState(300), VFW_S_STATE_INTERMEDIATE);
  EXPECT_LT(MsSince(start), 1000);
  graph->stateAnswer = S_OK;
  EXPECT_EQ(player->WaitForStableState(300), S_OK);
}

TEST_F(PlayerWithScriptedGraph, WaitForEventSkipsOtherEventsAndTimesOut) {
  // Both start at 7 so that the 0 expected after the timeout must have been written by the call.
  LONG_PTR p1 = 7, p2 = 7;
  graph->Push(EC_GRAPH_CHANGED, 1, 2);
  graph->Push(EC_COMPLETE, 3, 4);
  EXPECT_EQ(player->WaitForEvent(EC_COMPLETE, 0, &p1, &p2), S_OK);
  EXPECT_EQ(p1, 3);
  EXPECT_EQ(p2, 4);
  // The first call used up both queued events, so with a timeout of 0 this one finds nothing and
  // gives E_ABORT. Without a graph the answer is E_FAIL instead.
  EXPECT_EQ(player->WaitForEvent(EC_COMPLETE, 0, &p1, &p2), E_ABORT);
  EXPECT_EQ(p1, 0);
  player->DropGraph();
  EXPECT_EQ(player->WaitForEvent(EC_COMPLETE, 0), E_FAIL);
}

struct StateCase {
  const char* name;
  HRESULT answer;
  OAFilterState state;
  int expected;
};

// The base fixture is already a Test, so only the parameter interface is added; TestWithParam
// would bring in Test a second time.
class PlayerStateCodes : public PlayerWithScriptedGraph, public ::testing::WithParamInterface<StateCase> {};

TEST_P(PlayerStateCodes, MapTheGraphsAnswer) {
  graph->stateAnswer = GetParam().answer;
  graph->state = GetParam().state;
  EXPECT_EQ(player->GetState(0), GetParam().expected);
}

// With S_OK the result is the filter state itself, 0 to 2. With another answer the state is
// ignored: the failure case passes State_Running and still expects 64, and so does S_FALSE, a
// success code with no meaning of its own here. The expected values are plain numbers, so
// renumbering the player's constants makes these cases fail.
INSTANTIATE_TEST_SUITE_P(Player, PlayerStateCodes,
                         ::testing::Values(StateCase{"Stopped", S_OK, State_Stopped, 0},
                                           StateCase{"Paused", S_OK, State_Paused, 1},
                                           StateCase{"Running", S_OK, State_Running, 2},
                                           StateCase{"CantCue", VFW_S_CANT_CUE, State_Paused, 16},
                                           StateCase{"Intermediate", VFW_S_STATE_INTERMEDIATE, State_Paused, 32},
                                           StateCase{"Failure", E_FAIL, State_Running, 64},
                                           StateCase{"OtherSuccess", S_FALSE, State_Running, 64}),
                         [](const auto& info) { return std::string(info.param.name); });

struct InitCase {
  const char* name;
  int failingStep;  // 0 create, 1 CreateFilters, 2 BuildGraph, 3 QueryInterfaces
  const char* text;
};

// A custom graph whose build steps fail as told.
class FailingCustomGraph : public CDSCustomGraph {
 public:
  FailingCustomGraph(Notifier* notifier, int failingStep) : CDSCustomGraph(notifier), failingStep_(failingStep) {}
  HRESULT CreateFilters() override { return failingStep_ == 1 ? E_OUTOFMEMORY : S_OK; }
  HRESULT BuildGraph() override { return failingStep_ == 2 ? E_OUTOFMEMORY : S_OK; }

 protected:
  // No graph is made even when this returns S_OK. Init can still succeed because the other steps
  // are overridden too and touch no interface.
  HRESULT CreateGraph() override { return failingStep_ == 0 ? E_OUTOFMEMORY : S_OK; }
  HRESULT QueryInterfaces() override { return failingStep_ == 3 ? E_OUTOFMEMORY : S_OK; }

 private:
  int failingStep_;
};

class CustomGraphInit : public ::testing::TestWithParam<InitCase> {};

// Init stops at the first failing step, so there is exactly one message, naming that step, and the
// step's own HRESULT is returned.
TEST_P(CustomGraphInit, ShowsWhichStepFailedAndReturnsItsResult) {
  RecordingNotifier notifier;
  FailingCustomGraph graph(&notifier, GetParam().failingStep);
  EXPECT_EQ(graph.Init(), E_OUTOFMEMORY);
  EXPECT_FALSE(graph.IsReady());
  ASSERT_EQ(notifier.texts.size(), 1u);
  EXPECT_EQ(notifier.texts[0], GetParam().text);
  EXPECT_EQ(notifier.captions[0], "");
  EXPECT_EQ(notifier.icons[0], MessageIcon::kNone);
}

INSTANTIATE_TEST_SUITE_P(
    Player, CustomGraphInit,
    ::testing::Values(InitCase{"CreateGraph", 0, "CDSCustomGraph::Init CoCreateInstance failed"},
                      InitCase{"CreateFilters", 1, "CDSCustomGraph::Init CreateFilters failed"},
                      InitCase{"BuildGraph", 2, "CDSCustomGraph::Init BuildGraph failed"},
                      InitCase{"QueryInterfaces", 3, "CDSCustomGraph::Init QueryInterfaces failed"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CustomGraphInitSteps, AllStepsSucceedingLeaveTheGraphReadyAndSayNothing) {
  RecordingNotifier notifier;
  // No step has the number -1, so all four succeed.
  FailingCustomGraph graph(&notifier, -1);
  EXPECT_EQ(graph.Init(), S_OK);
  EXPECT_TRUE(graph.IsReady());
  EXPECT_TRUE(notifier.texts.empty());
}

// The size is what Format is told, and expected is compared only where written is true.
struct FormatCase {
  const char* name;
  const char* text;
  HRESULT code;
  size_t size;
  bool written;
  const char* expected;
};

class ErrorRecordFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ErrorRecordFormat, WritesTextAndSystemMessageAsTheBufferAllows) {
  const CErrorRecord record(GetParam().text, GetParam().code);
  // One byte more than Format is told about. For size 8 the buffer has 9 bytes, and index 8 must
  // still hold '#' afterwards, whether or not Format succeeded.
  std::vector<char> buffer(GetParam().size + 1, '#');
  EXPECT_EQ(record.Format(buffer.data(), GetParam().size), GetParam().written);
  if (GetParam().written) {
    EXPECT_STREQ(buffer.data(), GetParam().expected);
  }
  EXPECT_EQ(buffer[GetParam().size], '#') << "nothing written past the buffer";
}

// A code with a system message adds a second line with the message and the code in hex; a code
// without one leaves the bare text. Cut results keep room for the terminator: size 8 gives the 7
// characters "CDSPlay", size 4 gives "EC_". One byte less is refused in either case, so the
// smallest accepted size is 8 with a system message and 4 without.
INSTANTIATE_TEST_SUITE_P(
    Player, ErrorRecordFormat,
    ::testing::Values(
        FormatCase{"WithSystemMessage", "CDSPlayer::OnStart()", E_FAIL, 256, true,
                   "CDSPlayer::OnStart()\n(Unspecified error hr = 0x80004005)\n"},
        FormatCase{"Win32Error", "CDSPlayer::OnStop()", HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), 256, true,
                   "CDSPlayer::OnStop()\n(Access is denied. hr = 0x80070005)\n"},
        FormatCase{"NoSystemMessage", "EC_ERRORABORT", VFW_E_NOT_CONNECTED, 256, true, "EC_ERRORABORT"},
        FormatCase{"CutToTheBuffer", "CDSPlayer::OnStart()", E_FAIL, 8, true, "CDSPlay"},
        FormatCase{"TooSmallForTheMessage", "CDSPlayer::OnStart()", E_FAIL, 7, false, ""},
        FormatCase{"TextAloneCut", "EC_ERRORABORT", VFW_E_NOT_CONNECTED, 4, true, "EC_"},
        FormatCase{"TooSmallForTheText", "EC_ERRORABORT", VFW_E_NOT_CONNECTED, 3, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Show sends the same layout that Format writes, and Clear sets the code back to S_OK along with
// the text.
TEST(ErrorRecord, ShowsItselfCaptionedErrorAndClears) {
  RecordingNotifier notifier;
  CErrorRecord record;
  record.Set("CDSPlayer::OnPause()", E_POINTER);
  record.Show(&notifier);
  ASSERT_EQ(notifier.texts.size(), 1u);
  EXPECT_EQ(notifier.texts[0], "CDSPlayer::OnPause()\n(Invalid pointer hr = 0x80004003)\n");
  EXPECT_EQ(notifier.captions[0], "Error!");
  EXPECT_EQ(notifier.icons[0], MessageIcon::kError);
  record.Clear();
  EXPECT_EQ(record.GetText(), "");
  EXPECT_EQ(record.GetCode(), S_OK);
}

}  // namespace
