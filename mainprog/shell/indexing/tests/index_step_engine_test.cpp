// The index step of a real opening, run by the index-creating dialog: the
// engine waits for it while the user interface turns, and the progress
// window follows the frame-list passes.

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "mainprog/backend/graph/component_loader.h"
#include "mainprog/backend/qt/engine_bridge.h"
#include "mainprog/backend/qt/tests/event_loop.h"
#include "mainprog/backend/tests/fake_codec_view.h"
#include "mainprog/backend/video/headless_playback_window.h"
#include "mainprog/shell/indexing/index_creating_view.h"
#include "mainprog/shell/indexing/progress_dlg.h"
#include "mainprog/shell/indexing/tests/scripted_index_job.h"
#include "tests/dshow/temp_registry.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace {

using pelisk_test::Spin;

using indexing_test::RecordingPrompter;

class FakeViews : public CodecViewFactory {
 public:
  std::unique_ptr<CodecView> Create(int) override { return std::make_unique<pelisk_test::FakeCodecView>(16, 16); }
};

// A progress display that remembers what it was told, then shows it.
class WatchedProgress : public ProgressSink {
 public:
  explicit WatchedProgress(ProgressSink* shown) : shown_(shown) {}
  void Begin(const std::string& text, const std::string& caption) override {
    texts.push_back(caption + ": " + text);
    shown_->Begin(text, caption);
  }
  void SetPos(int percent) override { shown_->SetPos(percent); }
  void End() override { shown_->End(); }
  std::vector<std::string> texts;  // the engine's thread only until it is flushed

 private:
  ProgressSink* shown_;
};

class IndexStep : public ::testing::Test {
 protected:
  IndexStep() { SetAppDirectoryForTesting(PELISK_PROGRAM_FOLDER); }
  ~IndexStep() override { SetAppDirectoryForTesting({}); }

  // Opens the MPEG-2 stream with its index made now; the answer of opened().
  int Open(EngineBridge& bridge) {
    int result = 1;
    QObject::connect(&bridge, &EngineBridge::opened, &bridge, [&result](qint32 hr, qint32) { result = hr; });
    bridge.Open(dir.File("stream.vlmix"), test_support::TestDataPath("ves_mpeg2.m2v"), true);
    return Spin([&] { return result != 1; }, 60000) ? result : 1;
  }

  dshow_test::TempRegistry registry;
  test_support::TempDir dir;
  SettingsStore settings;
  FakeViews views;
  HeadlessWindowFactory windows;
  QWidget owner;
  RecordingPrompter prompter;
  indexing_test::JobLog log;
  ProgressDialogSink progressWindow{&owner};
  WatchedProgress progress{&progressWindow};
  IndexCreatingView view{&prompter, &owner};
};

TEST_F(IndexStep, TheDialogBuildsTheIndexAndTheStreamOpens) {
  EngineBridge bridge(&settings, &views, &windows, nullptr, &progress);
  bridge.SetIndexCreationView(&view);
  bool dialogSeen = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] { dialogSeen = dialogSeen || view.Dialog(); });
  watch.start(1);
  ASSERT_EQ(Open(bridge), S_OK);
  EXPECT_TRUE(dialogSeen);
  EXPECT_GT(bridge.Navigator().GetFrameCount(), 10);
  EXPECT_TRUE(std::filesystem::file_size(dir.File("stream.vlmix")) > 0);
  bridge.Flush();
  EXPECT_FALSE(progress.texts.empty());
  EXPECT_EQ(progress.texts.front(), "progress...: please wait, while compiling index.");
  EXPECT_TRUE(prompter.messages.empty());
  EXPECT_TRUE(Spin([&] { return progressWindow.Dialog() == nullptr; }, 5000));
}

TEST_F(IndexStep, CancellingTheDialogCancelsTheOpening) {
  EngineBridge bridge(&settings, &views, &windows, nullptr, &progress);
  bridge.SetIndexCreationView(&view);
  std::vector<std::string> messages;
  QObject::connect(&bridge, &EngineBridge::message, &bridge,
                   [&](const QString& text, const QString&, int) { messages.push_back(text.toStdString()); });
  // The user cancels as soon as the dialog is there.
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (view.Dialog()) view.Dialog()->reject();
  });
  watch.start(0);
  const int result = Open(bridge);
  ASSERT_NE(result, 1);
  EXPECT_TRUE(FAILED(result));
  EXPECT_FALSE(bridge.Navigator().IsOpen());
  EXPECT_TRUE(Spin([&] { return !messages.empty(); }, 5000));
  EXPECT_EQ(messages, std::vector<std::string>{"Index creating canceled."});
}

TEST_F(IndexStep, DestroyingTheBridgeWhileTheDialogIsUpEndsTheWait) {
  auto bridge = std::make_unique<EngineBridge>(&settings, &views, &windows, nullptr, &progress);
  // A job that never completes keeps the dialog up.
  IndexCreatingView stuck(&prompter, &owner, indexing_test::Factory(indexing_test::JobScript{}, &log));
  bridge->SetIndexCreationView(&stuck);
  bridge->Open(dir.File("stream.vlmix"), test_support::TestDataPath("ves_mpeg2.m2v"), true);
  ASSERT_TRUE(Spin([&] { return stuck.Dialog() != nullptr; }, 20000));
  bridge.reset();  // returns: the engine stopped waiting
  SUCCEED();
}

}  // namespace
