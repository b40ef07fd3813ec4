// The index step asked for by another thread, as the engine asks for it:
// the dialog shows on the user interface's thread and its end is the answer.

#include "mainprog/shell/indexing/index_creating_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "mainprog/shell/indexing/tests/scripted_index_job.h"

namespace {

using indexing_test::Factory;
using indexing_test::JobLog;
using indexing_test::JobScript;
using indexing_test::RecordingPrompter;

// Turns the event loop until `done`; false after ten seconds.
template <class Done>
bool Spin(Done done) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > 10'000) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    // Deletions wait for the event loop, which a test does not return to.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

struct Asked {
  explicit Asked(JobScript script) : view(&prompter, &owner, Factory(std::move(script), &log)), call(&owner, &view) {}
  // The engine's request, on a thread of its own.
  void Ask(int32_t kind) {
    engine = std::thread([this, kind] { answer = call.Run(kind, "/media/a.mpg", "/tmp/vlx2"); });
  }
  ~Asked() {
    call.Abandon();
    if (engine.joinable()) engine.join();
  }
  QWidget owner;
  RecordingPrompter prompter;
  JobLog log;
  IndexCreatingView view;
  IndexCreationCall call;
  std::thread engine;
  std::atomic<int> answer{0};
};

TEST(IndexCreatingView, TheWaitingThreadGetsIdOkWhenTheBuildCompletes) {
  JobScript script;
  script.polls = {0, 1};
  Asked asked(script);
  asked.Ask(1);
  ASSERT_TRUE(Spin([&] { return asked.view.Dialog() && asked.view.Dialog()->isVisible(); }));
  EXPECT_TRUE(asked.view.Dialog()->isModal());
  EXPECT_EQ(asked.answer.load(), 0);
  ASSERT_TRUE(Spin([&] { return asked.answer.load() != 0; }));
  EXPECT_EQ(asked.answer.load(), IDOK);
  EXPECT_TRUE(asked.log.deleted);
  EXPECT_EQ(asked.log.indexFile, "/tmp/vlx2");
}

TEST(IndexCreatingView, TheWaitingThreadGetsIdCancelWhenTheUserCancels) {
  Asked asked(JobScript{});
  asked.Ask(1);
  ASSERT_TRUE(Spin([&] { return asked.view.Dialog() != nullptr; }));
  asked.view.Dialog()->reject();
  ASSERT_TRUE(Spin([&] { return asked.answer.load() != 0; }));
  EXPECT_EQ(asked.answer.load(), IDCANCEL);
  EXPECT_EQ(asked.log.cancels, 0);
  ASSERT_TRUE(Spin([&] { return asked.view.Dialog() == nullptr; }));
}

TEST(IndexCreatingView, AKindWithoutAnIndexAnswersIdOkWithoutAWindow) {
  Asked asked(JobScript{});
  asked.Ask(3);
  ASSERT_TRUE(Spin([&] { return asked.answer.load() != 0; }));
  EXPECT_EQ(asked.answer.load(), IDOK);
  EXPECT_EQ(asked.log.made, 0);
}

TEST(IndexCreatingView, AbandoningEndsTheWaitWhileTheDialogIsUp) {
  Asked asked(JobScript{});
  asked.Ask(1);
  ASSERT_TRUE(Spin([&] { return asked.view.Dialog() != nullptr; }));
  asked.call.Abandon();
  ASSERT_TRUE(Spin([&] { return asked.answer.load() != 0; }));
  EXPECT_EQ(asked.answer.load(), IDCANCEL);
  // A later request is refused until the call is re-armed.
  EXPECT_EQ(asked.call.Run(1, "/media/a.mpg", "/tmp/vlx2"), IDCANCEL);
}

}  // namespace
