#pragma once
// The main dialog on a real X server over the real engine and components,
// and what FFmpeg says each picture of a committed stream should show.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <memory>
#include <string>
#include <vector>

#include "mainprog/backend/graph/component_loader.h"
#include "mainprog/backend/qt/engine_bridge.h"
#include "mainprog/backend/qt/tests/event_loop.h"
#include "mainprog/backend/qt/video_window.h"
#include "mainprog/enginewindow/engine_views.h"
#include "mainprog/shell/mainwnd/vantopel_dlg.h"
#include "platform/gui/prompter.h"
#include "tests/dshow/temp_registry.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace pelisk_xvfb {

// The streams every end-to-end case runs on.
inline constexpr const char* kStreams[] = {"ves_mpeg2.m2v", "es_h264_slices8.264", "es_mpeg4.m4v"};

inline std::string StreamTestName(const testing::TestParamInfo<const char*>& info) {
  return test_support::FixtureTestName(info.param);
}

// One picture as FFmpeg reports it, found by its place in the stream.
struct ExpectedPicture {
  int32_t display = 0;  // place in display order
  int32_t gop = 0;      // I pictures before it, the first GOP being 0
  int32_t size = 0;
  int64_t offset = 0;
  int64_t time = 0;  // 100 ns
  std::string type;  // "I", "P", "B"
};

// FFmpeg's raw video demuxers count packet durations in 1/1,200,000 s.
inline constexpr int64_t kRawDemuxerClock = 1200000;

// The pictures of `fixture` in stream order, from its packets list (stream
// order: size, pos, duration) and its frames list (display order, each
// naming its coded picture number and type).
inline std::vector<ExpectedPicture> ExpectedPictures(const std::string& fixture) {
  const auto packets = test_support::ReadCsv(fixture + ".packets.csv");
  const auto frames = test_support::ReadCsv(fixture + ".frames.csv");
  const auto sizes = test_support::CsvColumn(packets, "size");
  const auto offsets = test_support::CsvColumn(packets, "pos");
  const auto durations = test_support::CsvColumn(packets, "duration");
  const auto coded = test_support::CsvColumn(frames, "coded_picture_number");
  const auto types = test_support::CsvColumn(frames, "pict_type");
  std::vector<ExpectedPicture> pictures(sizes.size());
  for (size_t i = 0; i < pictures.size(); ++i) {
    pictures[i].size = std::stoi(sizes[i]);
    pictures[i].offset = std::stoll(offsets[i]);
  }
  const int64_t frameTime = durations.empty() ? 0 : std::stoll(durations[0]) * 10000000 / kRawDemuxerClock;
  for (size_t d = 0; d < coded.size(); ++d) {
    const size_t i = std::stoul(coded[d]);
    if (i >= pictures.size()) continue;
    pictures[i].display = static_cast<int32_t>(d);
    pictures[i].type = types[d];
    pictures[i].time = static_cast<int64_t>(d) * frameTime;
  }
  int32_t gop = !pictures.empty() && pictures[0].type == "I" ? -1 : 0;
  for (ExpectedPicture& p : pictures) {
    if (p.type == "I") ++gop;
    p.gop = gop;
  }
  return pictures;
}

// The picture of frame-type bitmap `type`.
inline int TypePictureOf(const std::string& type) { return type == "I" ? 131 : type == "P" ? 132 : 133; }

// Answers the dialog's questions from the test and keeps its messages.
struct XvfbPrompter : Prompter {
  QString AskOpenFile(QWidget*, const QString&) override { return {}; }
  QString AskSaveFile(QWidget*, const QString&, const QString&, const QString&, const QString&) override {
    return saveAnswer;
  }
  void Message(QWidget*, const QString& text, const QString&, MessageIcon) override { messages << text; }
  QString saveAnswer;
  QStringList messages;
};

// The dialog over the stream a case names.
class MainDialogOnXBase : public testing::Test {
 protected:
  MainDialogOnXBase() { SetAppDirectoryForTesting(PELISK_PROGRAM_FOLDER); }
  ~MainDialogOnXBase() override {
    dialog_.reset();
    SetAppDirectoryForTesting({});
  }

  // The dialog shown with `settings` (the temporary folder added), the
  // fixture opened and its first picture on screen.
  ::testing::AssertionResult Open(AppSettings settings = {}) {
    settings.m_bUseCustomTmpDir = 1;
    settings.m_strCustomTmpDir = tmp_.Path();
    dialog_ = std::make_unique<CVantopelDlg>(settings, &store_, &views_, &prompter_);
    dialog_->show();
    dialog_->OpenMediaFile(test_support::TestDataPath(Stream()));
    if (!pelisk_test::Spin([&] { return !dialog_->Files().Opening(); }, 60000))
      return ::testing::AssertionFailure() << "still opening";
    if (!dialog_->Files().FileOpen())
      return ::testing::AssertionFailure() << prompter_.messages.join("|").toStdString();
    if (!pelisk_test::Spin([&] { return Field(1007) == "0" && VideoWindowShown(); }, 10000))
      return ::testing::AssertionFailure() << "the first picture never showed";
    return ::testing::AssertionSuccess();
  }

  virtual std::string Stream() const = 0;

  std::string Field(int id) const {
    return dialog_->findChild<QLineEdit*>(QStringLiteral("id_%1").arg(id))->text().toStdString();
  }
  int TypePicture() const { return dialog_->findChild<QLabel*>("id_1015")->property("picture").toInt(); }

  // The engine's video window (the only one while a file is open).
  static VideoWindow* Video() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* video = qobject_cast<VideoWindow*>(w)) return video;
    return nullptr;
  }
  static bool VideoWindowShown() {
    VideoWindow* video = Video();
    return video && video->isVisible() && video->Shown();
  }

  // Puts the dialog at the screen's corner, the video window and then the
  // information window to its right, so that none covers another (there
  // is no window manager); the rectangle they take.
  QRect SpreadWindows() {
    constexpr int kGap = 8;
    QWidget* video = Video();
    QWidget* info = dialog_->InfoWindow();
    dialog_->move(0, 0);
    video->move(dialog_->frameGeometry().right() + 1 + kGap, 0);
    info->move(video->frameGeometry().right() + 1 + kGap, 0);
    const QRect all = dialog_->frameGeometry().united(video->frameGeometry()).united(info->frameGeometry());
    pelisk_test::Spin([&] { return info->pos() == QPoint(all.width() - info->frameGeometry().width(), 0); }, 5000);
    return all;
  }

  dshow_test::TempRegistry registry_;
  test_support::TempDir tmp_;
  SettingsStore store_;
  EngineViews views_;
  XvfbPrompter prompter_;
  std::unique_ptr<CVantopelDlg> dialog_;
};

// The cases run on each of kStreams.
class MainDialogOnX : public testing::WithParamInterface<const char*>, public MainDialogOnXBase {
 protected:
  std::string Stream() const override { return GetParam(); }
};

}  // namespace pelisk_xvfb
