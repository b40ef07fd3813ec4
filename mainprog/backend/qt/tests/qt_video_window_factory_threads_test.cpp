// The Qt video windows between an engine thread and the user interface's:
// the engine makes windows, draws, resizes, saves and lets them go while
// the widgets over their surfaces are made and deleted on the user
// interface's thread, some by their owner first. Nothing waits for the
// other side, and no surface goes while one of them still uses it.

#include <gtest/gtest.h>

#include <QApplication>
#include <atomic>
#include <thread>

#include "mainprog/backend/qt/qt_video_window_factory.h"
#include "mainprog/backend/qt/tests/event_loop.h"
#include "mainprog/backend/qt/tests/picture_helpers.h"
#include "mainprog/backend/qt/tests/test_prompter.h"
#include "tests/support/temp_dir.h"

namespace {

using pelisk_test::Spin;

TEST(QtVideoWindowFactory, AnEngineThreadDrawsWhileItsWidgetsComeAndGo) {
  SettingsStore settings;
  pelisk_test::TestPrompter prompter;
  test_support::TempDir dir;
  QtVideoWindowFactory factory(&settings, nullptr, &prompter);
  int created = 0, deleted = 0;
  QObject::connect(&factory, &QtVideoWindowFactory::windowCreated, [&](VideoWindow*) { ++created; });
  QObject::connect(&factory, &QtVideoWindowFactory::windowDeleted, [&] { ++deleted; });

  constexpr int kWindows = 12;
  std::atomic<bool> done{false};
  std::atomic<int> saved{0};
  std::thread engine([&] {
    for (int w = 0; w < kWindows; ++w) {
      HRESULT hr = E_FAIL;
      std::unique_ptr<PlaybackWindow> window = factory.Create(64, 48, nullptr, &hr);
      ASSERT_EQ(hr, S_OK);
      window->SetTitle("/streams/picture-" + std::to_string(w) + ".m2v");
      window->Show(5);
      for (int k = 0; k < 40; ++k) {
        // A size change now and then, as a stream that changes its pictures.
        const int width = (k / 10) % 2 ? 80 : 64;
        ASSERT_EQ(window->SetPictureSize(width, 48), S_OK);
        pelisk_test::PublishPicture(window->Surface(), [k](int x, int y) { return uint32_t(x * 3 + y * 5 + k); });
        window->PicturePublished();
        if (k % 13 == 0 && SUCCEEDED(window->SaveBitmap(dir.File("shot.bmp")))) ++saved;
        window->Selection();
        if (k % 7 == 0) std::this_thread::yield();
      }
      window.reset();
    }
    done = true;
  });

  // The owner deletes every other widget itself while the engine draws.
  int lastDeletedByOwner = -1;
  ASSERT_TRUE(Spin(
      [&] {
        if (created % 2 == 1 && created != lastDeletedByOwner) {
          delete factory.Window();
          lastDeletedByOwner = created;
        }
        return done.load();
      },
      60000));
  engine.join();
  ASSERT_TRUE(Spin([&] { return deleted == kWindows; }, 10000));
  EXPECT_EQ(created, kWindows);
  EXPECT_EQ(factory.Window(), nullptr);
  EXPECT_GT(saved.load(), 0);
}

// A factory that goes before its queued calls ran deletes the widgets it
// made: none is left behind by a deletion that never came.
TEST(QtVideoWindowFactory, AFactoryThatGoesTakesItsWidgetsWithIt) {
  SettingsStore settings;
  pelisk_test::TestPrompter prompter;
  QPointer<VideoWindow> widget;
  {
    QtVideoWindowFactory factory(&settings, nullptr, &prompter);
    HRESULT hr = E_FAIL;
    std::unique_ptr<PlaybackWindow> window = factory.Create(32, 32, nullptr, &hr);
    ASSERT_EQ(hr, S_OK);
    ASSERT_TRUE(Spin([&] { return factory.Window() != nullptr; }, 5000));
    widget = factory.Window();
    window.reset();  // its deletion waits in the queue
  }
  EXPECT_TRUE(widget.isNull());
}

}  // namespace
