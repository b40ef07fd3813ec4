// The navigator's progress window, driven from another thread.

#include "mainprog/shell/indexing/progress_dlg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Processes this thread's events until `done` holds, because calls handed over from another thread
// take effect when this thread's event loop runs. Gives up with false after 10 seconds, so a lost
// hand-over fails the test instead of hanging it.
template <class Done>
bool Spin(Done done) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > 10'000) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// Steps of a worker that waits for the test between them.
class Steps {
 public:
  void Allow(int step) {
    std::lock_guard<std::mutex> lock(mutex_);
    allowed_ = step;
    changed_.notify_all();
  }
  // The test is `>=` on a stored number, so an Allow(1) that ran before the wait lets it through
  // at once, and a spurious wake-up goes back to sleep.
  void WaitFor(int step) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return allowed_ >= step; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int allowed_ = 0;
};

// The worker stops at step 1 after position 42, which keeps the window open while this thread
// inspects it; End comes after Allow(1).
TEST(ProgressDialogSink, ShowsMovesAndClosesTheWindowForAnotherThread) {
  QWidget owner;
  ProgressDialogSink sink(&owner);
  Steps steps;
  std::thread worker([&] {
    sink.Begin("please wait, while compiling index.", "progress...");
    for (int percent = 0; percent <= 42; ++percent) sink.SetPos(percent);
    steps.WaitFor(1);
    sink.End();
  });
  ASSERT_TRUE(Spin([&] {
    // Dialog() is tested first because it is null until Begin has taken effect.
    return sink.Dialog() && sink.Dialog()->findChild<QProgressBar*>("id_1071")->value() == 42;
  }));
  CDlgProgress* dialog = sink.Dialog();
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(dialog->isModal());
  EXPECT_EQ(dialog->windowTitle(), "progress...");
  EXPECT_EQ(dialog->findChild<QLabel*>("id_1072")->text(), "please wait, while compiling index.");
  steps.Allow(1);
  ASSERT_TRUE(Spin([&] { return sink.Dialog() == nullptr; }));
  worker.join();
}

TEST(CDlgProgress, AnEmptyCaptionKeepsTheOldOne) {
  CDlgProgress dialog;
  dialog.SetTexts("please wait, while compiling index.", "progress...");
  dialog.SetTexts("please wait, while compiling sub indexes.", "");
  EXPECT_EQ(dialog.windowTitle(), "progress...");
  EXPECT_EQ(dialog.findChild<QLabel*>("id_1072")->text(), "please wait, while compiling sub indexes.");
}

// Begin, SetPos and End run on the test's own thread and are checked without Spin, so their effect
// must be visible on return. The bar goes from 100 back to 0 at the second Begin.
TEST(ProgressDialogSink, ASecondPassReusesTheWindowFromZero) {
  ProgressDialogSink sink;
  sink.Begin("please wait, while compiling index.", "progress...");
  sink.SetPos(100);
  sink.Begin("please wait, while compiling sub indexes.", "progress...");
  ASSERT_NE(sink.Dialog(), nullptr);
  EXPECT_EQ(sink.Dialog()->findChild<QProgressBar*>("id_1071")->value(), 0);
  sink.End();
  EXPECT_EQ(sink.Dialog(), nullptr);
}

}  // namespace
