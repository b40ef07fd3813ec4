// The index-creating dialog over scripted jobs: how and when it ends, what
// it shows, and what becomes of the job.

#include "mainprog/shell/indexing/index_creating_dlg.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

#include "mainprog/shell/indexing/tests/scripted_index_job.h"

namespace {

using indexing_test::Factory;
using indexing_test::JobLog;
using indexing_test::JobScript;
using indexing_test::RecordingPrompter;

// A row scripts the job's answer to each step and states the expected end. The result is IDOK or
// IDCANCEL and not 0, which the test reads as still running.
struct EndCase {
  const char* name;
  int32_t jobKind;
  JobScript script;
  bool begins;        // the timer runs after Begin
  int ticksToEnd;     // ticks after Begin until it ends (0 when Begin ended it)
  int result;
  bool message;       // "Unable to open the output file."
  bool jobMade;
};

// The polls are the GetProgress answers in tick order: {0, 0, 1} keeps the dialog up for two ticks
// and completes at the third.
JobScript Script(HRESULT open, HRESULT setIndexFile, HRESULT start, std::vector<HRESULT> polls) {
  JobScript s;
  s.open = open;
  s.setIndexFile = setIndexFile;
  s.start = start;
  s.polls = std::move(polls);
  return s;
}

// S_FALSE has two meanings across these rows: from Open it leaves no job, because Begin compares
// with S_OK, while from SetIndexFile it passes, because Begin tests FAILED. 0x80070070 has its top
// bit set, so as a signed HRESULT it is negative and Tick treats it as a failure.
const EndCase kEndCases[] = {
    {"DoneBeforeTheFirstTickEndsAtIt", 1, Script(S_OK, S_OK, S_OK, {1}), true, 1, IDOK, false, true},
    {"DoneAfterThreeTicks", 1, Script(S_OK, S_OK, S_OK, {0, 0, 1}), true, 3, IDOK, false, true},
    {"FailedBuildEndsAtTheTickThatSeesIt", 1, Script(S_OK, S_OK, S_OK, {0, E_FAIL}), true, 2, IDCANCEL, false, true},
    {"NegativeStatusAtOnce", 1, Script(S_OK, S_OK, S_OK, {static_cast<HRESULT>(0x80070070)}), true, 1, IDCANCEL,
     false, true},
    {"IndexFileNotWritable", 1, Script(S_OK, E_ACCESSDENIED, S_OK, {1}), false, 0, IDCANCEL, true, true},
    {"IndexFileWarningStillBuilds", 1, Script(S_OK, S_FALSE, S_OK, {1}), true, 1, IDOK, false, true},
    {"StartRefused", 1, Script(S_OK, S_OK, E_FAIL, {1}), false, 0, IDCANCEL, false, true},
    {"FileTheJobCannotIndex", 1, Script(S_FALSE, S_OK, S_OK, {1}), false, 0, IDOK, false, true},
    {"OpenFailed", 1, Script(E_FAIL, S_OK, S_OK, {1}), false, 0, IDOK, false, true},
    {"OtherJobKindHasNoJob", 3, Script(S_OK, S_OK, S_OK, {1}), false, 0, IDOK, false, false},
    {"NoJobKind", 0, Script(S_OK, S_OK, S_OK, {1}), false, 0, IDOK, false, false},
};

class IndexCreatingEnds : public testing::TestWithParam<EndCase> {};

// Calls Tick directly and turns no event loop, so the outcome depends on the script and not on the
// 300 ms timer.
TEST_P(IndexCreatingEnds, WithTheResultAndWithoutTheJob) {
  const EndCase& c = GetParam();
  RecordingPrompter prompter;
  JobLog log;
  CDlgIndexCreating dlg("/media/a.mpg", "/tmp/vlx1", c.jobKind, 7, &prompter, Factory(c.script, &log));
  int signalled = 0;
  QObject::connect(&dlg, &CDlgIndexCreating::ended, [&](int result) { signalled = result; });

  ASSERT_EQ(dlg.Begin(), c.begins);
  // Checking before each tick catches an end that comes too early; the checks after the loop catch
  // one that comes too late.
  for (int tick = 1; tick <= c.ticksToEnd; ++tick) {
    EXPECT_EQ(dlg.Ended(), 0) << "before tick " << tick;
    dlg.Tick();
  }
  EXPECT_EQ(dlg.Ended(), c.result);
  EXPECT_EQ(signalled, c.result);
  EXPECT_FALSE(dlg.HasJob());
  // Counts factory calls, not accepted jobs: a job whose Open is refused was still made, and must
  // still be deleted.
  EXPECT_EQ(log.made, c.jobMade ? 1 : 0);
  if (c.jobMade) {
    EXPECT_TRUE(log.deleted);
  }
  EXPECT_EQ(log.cancels, 0);
  if (c.message) {
    // A fatal check, since the lines below index the first message.
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].first, "Unable to open the output file.");
    EXPECT_EQ(prompter.messages[0].second, "Error");
    EXPECT_EQ(prompter.icons, std::vector<MessageIcon>{MessageIcon::kError});
  } else {
    EXPECT_TRUE(prompter.messages.empty());
  }
}

// The row name becomes part of the test name, so names must be unique and hold only characters
// that GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(Table, IndexCreatingEnds, testing::ValuesIn(kEndCases),
                         [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

TEST(CDlgIndexCreating, ShowsTheJobAndItsProgressWithGroupedDigits) {
  RecordingPrompter prompter;
  JobLog log;
  JobScript script;
  script.progress = {2, 12345, 40};
  CDlgIndexCreating dlg("/media/a.mpg", "/tmp/vlx1", 1, 7, &prompter, Factory(script, &log));
  ASSERT_TRUE(dlg.Begin());
  EXPECT_EQ(log.indexFile, "/tmp/vlx1");
  // Begin fills in only the media file and the type; the counts and the bar need one poll. The
  // scripted {2, 12345, 40} shows up as 2 streams, "12 345" frames and 40 percent.
  dlg.Tick();
  EXPECT_EQ(dlg.windowTitle(), "Index Creating...");
  EXPECT_EQ(dlg.findChild<QLineEdit*>("id_1022")->text(), "/media/a.mpg");
  EXPECT_EQ(dlg.findChild<QLineEdit*>("id_1023")->text(), "MPEG-2 Program Stream");
  EXPECT_EQ(dlg.findChild<QLineEdit*>("id_1024")->text(), "2");
  EXPECT_EQ(dlg.findChild<QLineEdit*>("id_1025")->text(), "12 345");
  EXPECT_EQ(dlg.findChild<QProgressBar*>("id_1021")->value(), 40);
}

// The click goes through the button box's rejected signal to reject() and End, which drops the job
// without calling its Cancel.
TEST(CDlgIndexCreating, CancelDeletesTheJobWithoutCancellingIt) {
  RecordingPrompter prompter;
  JobLog log;
  CDlgIndexCreating dlg("/media/a.mpg", "/tmp/vlx1", 1, 7, &prompter, Factory(JobScript{}, &log));
  ASSERT_TRUE(dlg.Begin());
  dlg.show();
  dlg.Tick();
  QTest::mouseClick(dlg.findChild<QPushButton*>("id_2"), Qt::LeftButton);
  EXPECT_EQ(dlg.Ended(), IDCANCEL);
  EXPECT_TRUE(log.deleted);
  EXPECT_EQ(log.cancels, 0);
  const int polls = log.polls;
  dlg.Tick();  // a tick already queued finds no job
  EXPECT_EQ(log.polls, polls);
}

// QDialog answers Escape by calling the virtual reject(), so the key takes the same path through
// End as the button.
TEST(CDlgIndexCreating, EscapeIsCancel) {
  RecordingPrompter prompter;
  JobLog log;
  CDlgIndexCreating dlg("/media/a.mpg", "/tmp/vlx1", 1, 7, &prompter, Factory(JobScript{}, &log));
  ASSERT_TRUE(dlg.Begin());
  dlg.show();
  QTest::keyClick(&dlg, Qt::Key_Escape);
  EXPECT_EQ(dlg.Ended(), IDCANCEL);
  EXPECT_TRUE(log.deleted);
}

// The log and the signalled value live outside the inner block because the dialog's destructor
// still writes to them, and they are checked after it.
TEST(CDlgIndexCreating, DestroyedUnfinishedItAnswersCancel) {
  RecordingPrompter prompter;
  JobLog log;
  int signalled = 0;
  {
    CDlgIndexCreating dlg("/media/a.mpg", "/tmp/vlx1", 1, 7, &prompter, Factory(JobScript{}, &log));
    QObject::connect(&dlg, &CDlgIndexCreating::ended, [&](int result) { signalled = result; });
    ASSERT_TRUE(dlg.Begin());
  }
  EXPECT_EQ(signalled, IDCANCEL);
  EXPECT_TRUE(log.deleted);
}

// Here exec() turns the event loop, so the real timer does the polling: the first poll answers 0,
// the second answers 1 and ends the modal run, after about 600 ms.
TEST(CDlgIndexCreating, RunPollsOnItsTimerUntilTheJobIsDone) {
  RecordingPrompter prompter;
  JobLog log;
  CDlgIndexCreating dlg("/media/a.mpg", "/tmp/vlx1", 1, 7, &prompter,
                        Factory(Script(S_OK, S_OK, S_OK, {0, 1}), &log));
  EXPECT_EQ(dlg.Run(), IDOK);
  EXPECT_EQ(log.polls, 2);
  EXPECT_TRUE(log.deleted);
}

// Kind 3 is not kJobIndexBuilder, so Begin ends with IDOK without calling the factory and Run
// returns before exec().
TEST(CDlgIndexCreating, RunEndsBeforeShowingWithoutAJob) {
  RecordingPrompter prompter;
  JobLog log;
  CDlgIndexCreating dlg("/media/a.avi", "/tmp/vlx1", 3, 7, &prompter, Factory(JobScript{}, &log));
  EXPECT_EQ(dlg.Run(), IDOK);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(log.made, 0);
}

}  // namespace
