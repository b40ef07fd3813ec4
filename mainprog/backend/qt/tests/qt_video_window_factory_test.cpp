// The program's video windows behind the bridge, offscreen: the engine
// asks for a window on its own thread, the widget comes on the user
// interface's thread, shows the engine's pictures and goes with the
// stream, however the two sides' teardowns interleave.

#include "mainprog/backend/qt/qt_video_window_factory.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "mainprog/backend/graph/component_loader.h"
#include "mainprog/backend/qt/engine_bridge.h"
#include "mainprog/backend/qt/tests/event_loop.h"
#include "mainprog/backend/qt/tests/test_prompter.h"
#include "mainprog/backend/tests/fake_codec_view.h"
#include "tests/dshow/temp_registry.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace {

using pelisk_test::Spin;
using pelisk_test::SpinFor;

class FakeViews : public CodecViewFactory {
 public:
  std::unique_ptr<CodecView> Create(int) override { return std::make_unique<pelisk_test::FakeCodecView>(16, 16); }
};

// The Qt factory, counting the windows the engine asked for.
class CountingFactory : public VideoWindowFactory {
 public:
  explicit CountingFactory(VideoWindowFactory* real) : real_(real) {}
  std::unique_ptr<PlaybackWindow> Create(int width, int height, CodecView* view, HRESULT* hr) override {
    auto window = real_->Create(width, height, view, hr);
    made.fetch_add(1);
    return window;
  }
  std::atomic<int> made{0};

 private:
  VideoWindowFactory* real_;
};

// The widget's picture as a plain RGB32 image of the picture's size.
QImage PictureImage(const RgbPicture& picture) {
  QImage image(picture.width, picture.height, QImage::Format_RGB32);
  for (int y = 0; y < picture.height; ++y) std::memcpy(image.scanLine(y), picture.Row(y), size_t(picture.width) * 4);
  return image;
}

class QtVideoWindows : public ::testing::Test {
 protected:
  QtVideoWindows() { SetAppDirectoryForTesting(PELISK_PROGRAM_FOLDER); }
  ~QtVideoWindows() override {
    bridge.reset();
    QApplication::processEvents();
    SetAppDirectoryForTesting({});
  }

  // A bridge over the Qt windows, its answers recorded.
  void MakeBridge() {
    bridge = std::make_unique<EngineBridge>(&settings, &views, &counting);
    windows.SetMbRectQuery(bridge.get());
    windows.SetNotifier(bridge.get());
    QObject::connect(bridge.get(), &EngineBridge::opened, bridge.get(), [this](qint32 hr, qint32) { openResult = hr; });
    QObject::connect(bridge.get(), &EngineBridge::positioned, bridge.get(), [this](qint32, qint32 p) { position = p; });
    QObject::connect(bridge.get(), &EngineBridge::engineMessage, bridge.get(), [this](int message) {
      if (message == static_cast<int>(EngineMessage::kPictureShown)) ++pictures;
      if (message == static_cast<int>(EngineMessage::kEndOfStream)) ++ends;
    });
  }

  void OpenAndWait(const char* fixture) {
    openResult = 1;
    bridge->Open(dir.File("stream.vlmix"), test_support::TestDataPath(fixture), true);
    ASSERT_TRUE(Spin([&] { return openResult != 1; }, 30000));
    ASSERT_EQ(openResult, S_OK);
    ASSERT_TRUE(Spin([&] { return windows.Window() != nullptr; }, 5000));
  }

  dshow_test::TempRegistry registry;
  test_support::TempDir dir;
  SettingsStore settings;
  FakeViews views;
  pelisk_test::TestPrompter prompter;
  QtVideoWindowFactory windows{&settings, nullptr, &prompter};
  CountingFactory counting{&windows};
  std::unique_ptr<EngineBridge> bridge;
  int openResult = 1, position = -1, pictures = 0, ends = 0;
};

TEST_F(QtVideoWindows, EachOpenedStreamHasOneWidgetThatGoesWithIt) {
  MakeBridge();
  for (const char* fixture : {"ves_mpeg2.m2v", "ts_h264_aac.ts", "mp4_h264_aac.mp4", "ves_mpeg2.m2v"}) {
    SCOPED_TRACE(fixture);
    int created = 0;
    const auto connection =
        QObject::connect(&windows, &QtVideoWindowFactory::windowCreated, [&](VideoWindow*) { ++created; });
    OpenAndWait(fixture);
    VideoWindow* widget = windows.Window();
    EXPECT_TRUE(widget->isVisible());
    // Every stream here is CIF, shown at its own size.
    EXPECT_EQ(QSize(widget->Model().PictureWidth(), widget->Model().PictureHeight()), QSize(352, 288));
    EXPECT_EQ(widget->size(), QSize(352, 288));

    ends = 0;
    bridge->SetUseClock(false);
    bridge->PlayPause();
    ASSERT_TRUE(Spin([&] { return ends > 0; }, 30000));
    bridge->PauseAndWait(10);
    bridge->Close();
    ASSERT_TRUE(Spin([&] { return windows.Window() == nullptr; }, 10000));
    EXPECT_EQ(created, 1);
    QObject::disconnect(connection);
  }
}

TEST_F(QtVideoWindows, TheWidgetShowsTheEnginesPictureAsSaved) {
  MakeBridge();
  OpenAndWait("ves_mpeg2.m2v");
  const int32_t target = bridge->Navigator().GetFrameCount() / 2;
  bridge->GoToFrame(target, true);
  ASSERT_TRUE(Spin([&] { return position == target; }, 20000));
  const std::string saved = dir.File("shown.bmp");
  bridge->SavePicture(saved);
  bridge->Flush();

  VideoWindow* widget = windows.Window();
  ASSERT_NE(widget, nullptr);
  // The widget catches up with the last published picture.
  std::shared_ptr<const RgbPicture> published = bridge->Navigator().Player()->Window()->Surface().Published();
  ASSERT_NE(published, nullptr);
  ASSERT_TRUE(Spin([&] { return widget->Shown() == published; }, 5000));

  const QImage picture = PictureImage(*published);
  const QImage grabbed = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(grabbed.size(), picture.size()) << "the window is shown at the picture's own size";
  EXPECT_EQ(grabbed, picture);

  const QImage read(QString::fromStdString(saved));
  EXPECT_EQ(read.convertToFormat(QImage::Format_RGB32), picture);
}

// The engine has its window and the widget is still on its way when the
// bridge goes: nothing waits for the other side, and the widget that comes
// goes with the window.
TEST_F(QtVideoWindows, TheBridgeGoesWhileTheEngineMakesItsWindow) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    MakeBridge();
    const int before = counting.made.load();
    bridge->Open(dir.File("stream.vlmix"), test_support::TestDataPath("ves_mpeg2.m2v"), true);
    // Without turning the loop: the widget cannot be made yet.
    for (int i = 0; i < 3000 && counting.made.load() == before; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GT(counting.made.load(), before);
    std::this_thread::sleep_for(std::chrono::milliseconds(attempt * 3));
    bridge.reset();
    SpinFor(50);
    EXPECT_EQ(windows.Window(), nullptr);
  }
}

// The bridge goes, or the stream closes, while pictures keep coming.
TEST_F(QtVideoWindows, ClosingWhilePlayingLeavesNoWidget) {
  for (bool closeFirst : {true, false}) {
    SCOPED_TRACE(closeFirst ? "closed, then the bridge went" : "the bridge went while playing");
    MakeBridge();
    OpenAndWait("ves_mpeg2_interlaced.m2v");
    pictures = 0;
    bridge->SetUseClock(true);
    bridge->PlayPause();
    ASSERT_TRUE(Spin([&] { return pictures >= 3; }, 20000));
    if (closeFirst) {
      bridge->Close();
      ASSERT_TRUE(Spin([&] { return windows.Window() == nullptr; }, 10000));
    }
    bridge.reset();
    SpinFor(20);
    EXPECT_EQ(windows.Window(), nullptr);
  }
}

// The widget can go first (its owner closed it away): the engine keeps
// drawing into the surface it shares, and the stream closes cleanly.
TEST_F(QtVideoWindows, TheEngineOutlivesAWidgetDeletedUnderIt) {
  auto owner = std::make_unique<QWidget>();
  QtVideoWindowFactory owned(&settings, nullptr, &prompter, owner.get());
  // Declared after the factory it uses, so it goes first on every way out.
  auto engine = std::make_unique<EngineBridge>(&settings, &views, &owned);
  QObject::connect(engine.get(), &EngineBridge::opened, engine.get(), [this](qint32 hr, qint32) { openResult = hr; });
  QObject::connect(engine.get(), &EngineBridge::engineMessage, engine.get(), [this](int message) {
    if (message == static_cast<int>(EngineMessage::kPictureShown)) ++pictures;
    if (message == static_cast<int>(EngineMessage::kEndOfStream)) ++ends;
  });
  engine->Open(dir.File("stream.vlmix"), test_support::TestDataPath("ves_mpeg2.m2v"), true);
  ASSERT_TRUE(Spin([&] { return openResult != 1 && owned.Window() != nullptr; }, 30000));
  ASSERT_EQ(openResult, S_OK);
  engine->SetUseClock(false);
  engine->PlayPause();
  ASSERT_TRUE(Spin([&] { return pictures >= 2; }, 20000));
  owner.reset();  // deletes the widget with it
  EXPECT_EQ(owned.Window(), nullptr);
  ASSERT_TRUE(Spin([&] { return ends > 0; }, 30000));
  engine->Close();
  engine.reset();
  SpinFor(20);
}

}  // namespace
