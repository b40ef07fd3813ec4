#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <thread>

#include "mainprog/backend/qt/tests/picture_helpers.h"
#include "mainprog/backend/qt/tests/test_prompter.h"
#include "mainprog/backend/qt/video_window.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace pelisk_test;

constexpr int kPictures = 2000;
// Every 500th picture takes this long to draw: a window that waited for the
// streaming thread would stand still as long.
constexpr int kSlowDrawInterval = 500;
constexpr int kSlowDrawMs = 1500;
// What a busy machine (a sanitizer build among parallel tests) may add to a
// 10 ms timer without the window waiting for anyone: well apart from a wait
// for a slow draw, so that the check tells the two apart.
constexpr int kLongestGapMs = 750;
constexpr int kW = 64, kH = 48;

// Picture i is one colour that names i: red and green hold its bytes.
uint32_t ColourOf(int i) { return uint32_t(i & 0xFF) << 16 | uint32_t((i >> 8) & 0xFF) << 8 | 0x80; }

// True when every pixel outside `skip` has the same colour, one of the
// published pictures'.
bool IsOnePublishedPicture(const QImage& image, const QRect& skip) {
  const QPoint probe = skip.contains(0, 0) ? QPoint(image.width() - 1, image.height() - 1) : QPoint(0, 0);
  const QRgb first = image.pixel(probe) & 0xFFFFFF;
  const int index = qGreen(first) << 8 | qRed(first);
  if (qBlue(first) != 0x80 || index >= kPictures) return false;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (!skip.contains(x, y) && (image.pixel(x, y) & 0xFFFFFF) != first) return false;
  return true;
}

// Answers at once with the macroblock under the point.
class ImmediateQuery : public MbRectQuery {
 public:
  void QueryMbRect(int x, int y, std::function<void(RECT)> answer) override {
    answer(RECT{x / 16 * 16, y / 16 * 16, x / 16 * 16 + 16, y / 16 * 16 + 16});
  }
};

TEST(VideoWindowThreads, PicturesPublishedWhileTheWindowPaintsMovesAndSavesAreShownWholeAndTheWindowNeverStalls) {
  RenderSurface surface;
  ASSERT_EQ(surface.Create(kW, kH), S_OK);
  TestPrompter prompter;
  ImmediateQuery query;
  VideoWindow window(&surface, &query, &prompter);
  window.SetPictureSize(kW, kH);
  window.UpdateWindowSize(kW, kH, 3);
  window.show();
  QApplication::processEvents();

  std::atomic<bool> done{false};
  std::thread streaming([&] {
    for (int i = 0; i < kPictures; ++i) {
      PublishPicture(surface, [i](int x, int y) {
        if (i % kSlowDrawInterval == 0 && x == 0 && y == 0) std::this_thread::sleep_for(std::chrono::milliseconds(kSlowDrawMs));
        return ColourOf(i);
      });
      window.PicturePublished();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    done = true;
  });

  // A 10 ms timer measures how long the user interface is kept away.
  QElapsedTimer clock;
  clock.start();
  qint64 last = clock.elapsed(), longest = 0;
  QTimer ticker;
  ticker.setInterval(10);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    longest = std::max(longest, now - last);
    last = now;
  });
  ticker.start();

  test_support::TempDir dir;
  int grabbed = 0, saved = 0, step = 0;
  while (!done) {
    QApplication::processEvents();
    // The outline of the macroblock under the mouse is not part of the
    // picture's colour.
    const RECT& r = window.Model().Selection().GetRect();
    const QRect outline(QPoint(r.left, r.top), QPoint(r.right, r.bottom));
    switch (step++ % 3) {
      case 0: {
        const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (window.Shown()) {
          EXPECT_TRUE(IsOnePublishedPicture(shot, outline)) << "grab " << grabbed;
          ++grabbed;
        }
        break;
      }
      case 1:
        QTest::mouseMove(&window, QPoint(step % kW, step % kH));
        break;
      default: {
        const std::string path = dir.Path() + "/shot.bmp";
        if (SUCCEEDED(window.SaveBitmap(path))) {
          const QImage back(QString::fromStdString(path));
          EXPECT_TRUE(IsOnePublishedPicture(back.convertToFormat(QImage::Format_RGB32), outline)) << "save " << saved;
          ++saved;
        }
        break;
      }
    }
  }
  streaming.join();
  ticker.stop();
  EXPECT_GT(grabbed, 0);
  EXPECT_GT(saved, 0);
  EXPECT_LE(longest, kLongestGapMs) << "the user interface was held up for " << longest << " ms";
}

}  // namespace
