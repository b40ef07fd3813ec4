// The index-creating dialog as a window manager shows it, in the middle of
// a build, saved for review.

#include <QImage>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "mainprog/shell/indexing/index_creating_dlg.h"
#include "mainprog/shell/indexing/tests/scripted_index_job.h"
#include "mainprog/shell/tests/screenshot.h"

namespace {

TEST(CDlgIndexCreatingOnScreen, ShowsTheFileAndTheProgress) {
  indexing_test::RecordingPrompter prompter;
  indexing_test::JobLog log;
  indexing_test::JobScript script;
  script.progress = {1, 12345, 63};
  CDlgIndexCreating dlg("/home/user/videos/concert_1080i.mpg", "/tmp/vlxA1b2C3", 1, 0, &prompter,
                        indexing_test::Factory(script, &log));
  ASSERT_TRUE(dlg.Begin());
  dlg.Tick();
  const QImage shot = SaveWindowShot(dlg, QStringLiteral("index-creating"));
  ASSERT_FALSE(shot.isNull());
  const auto* media = dlg.findChild<QLineEdit*>("id_1022");
  EXPECT_GE(media->width(), media->fontMetrics().horizontalAdvance(media->text()));
}

}  // namespace
