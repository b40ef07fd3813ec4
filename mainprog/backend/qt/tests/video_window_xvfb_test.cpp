#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <algorithm>

#include "mainprog/backend/qt/qt_video_window_factory.h"
#include "mainprog/backend/qt/tests/test_prompter.h"
#include "mainprog/backend/qt/video_window.h"
#include "mainprog/backend/render/render_frame.h"
#include "mainprog/backend/settings_store.h"
#include "mainprog/backend/tests/video_types.h"

namespace {

using namespace pelisk_test;

constexpr int kBarWidth = 16, kBars = 8, kW = kBarWidth * kBars, kH = 64;
constexpr int kWaitMs = 5000;

// 75 % colour bars: white, yellow, cyan, green, magenta, red, blue, black.
struct Yuv {
  int y, u, v;
};
constexpr Yuv kBarsYuv[kBars] = {{180, 128, 128}, {162, 44, 142}, {131, 156, 44}, {112, 72, 58},
                                 {84, 184, 198},  {65, 100, 212}, {35, 212, 114}, {16, 128, 128}};

// The studio-range BT.601 equations, floored and held to 0..255.
QRgb Expected(const Yuv& c) {
  auto clamp = [](int sum) { return std::clamp(sum >> 8, 0, 255); };
  const int y = c.y - 16, u = c.u - 128, v = c.v - 128;
  return qRgb(clamp(298 * y + 409 * v + 128), clamp(298 * y - 208 * v - 100 * u + 128), clamp(298 * y + 516 * u + 128));
}

class ImmediateQuery : public MbRectQuery {
 public:
  void QueryMbRect(int x, int y, std::function<void(RECT)> answer) override {
    answer(RECT{x / 16 * 16, y / 16 * 16, x / 16 * 16 + 16, y / 16 * 16 + 16});
  }
};

class VideoWindowOnXServer : public testing::TestWithParam<int> {};

TEST_P(VideoWindowOnXServer, ColourBarsAndTheOutlineReachTheScreen) {
  const int mode = GetParam(), factor = mode == 4 ? 2 : 1;
  // The bars as the decoder delivers them, converted and published by the
  // per-picture path.
  std::vector<uint8_t> yv12(size_t(kW) * kH * 3 / 2);
  for (int r = 0; r < kH; ++r)
    for (int x = 0; x < kW; ++x) yv12[size_t(r * kW + x)] = uint8_t(kBarsYuv[x / kBarWidth].y);
  for (int r = 0; r < kH / 2; ++r)
    for (int x = 0; x < kW / 2; ++x) {
      const Yuv& c = kBarsYuv[2 * x / kBarWidth];
      yv12[size_t(kW * kH + r * kW / 2 + x)] = uint8_t(c.v);
      yv12[size_t(kW * kH * 5 / 4 + r * kW / 2 + x)] = uint8_t(c.u);
    }
  CQuorvelVideoSample sample;
  FillSample(sample, PictureFormat::kYv12, kW, kH, yv12);
  RenderSurface surface;
  ASSERT_EQ(surface.Create(kW, kH), S_OK);
  ASSERT_EQ(RenderFrame(surface, sample, nullptr, AppSettings(), nullptr), S_OK);

  ImmediateQuery query;
  TestPrompter prompter;
  VideoWindow window(&surface, &query, &prompter);
  window.SetPictureSize(kW, kH);
  window.UpdateWindowSize(kW, kH, mode);
  window.PicturePublished();
  // The window moves into the work area and shows itself as a queued call.
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.isVisible(); }, kWaitMs));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kWaitMs));
  ASSERT_EQ(window.size(), QSize(kW * factor, kH * factor));
  // Over the third bar's first macroblock row: outline (32, 16)-(48, 32).
  QTest::mouseMove(&window, QPoint(40 * factor, 20 * factor));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.Model().Selection().GetRect().left == 32; }, kWaitMs));

  const QRgb cyan = Expected(kBarsYuv[2]);
  const QRgb inverted = qRgb(255 - qRed(cyan), 255 - qGreen(cyan), 255 - qBlue(cyan));
  QImage shot;
  QScreen* screen = window.screen();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        shot = screen->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        return shot.size() == window.size() && (shot.pixel(32 * factor, 16 * factor) & 0xFFFFFF) == (inverted & 0xFFFFFF);
      },
      kWaitMs));
  for (int b = 0; b < kBars; ++b)
    for (int y : {2, 40, 62})
      EXPECT_EQ(shot.pixel((b * kBarWidth + 8) * factor, y * factor) & 0xFFFFFF, Expected(kBarsYuv[b]) & 0xFFFFFF)
          << "bar " << b << " row " << y;
  // The outline's four sides, each at the picture's scale; the right side
  // lies on the next bar.
  for (QPoint p : {QPoint(40, 16), QPoint(48, 24), QPoint(40, 32), QPoint(32, 24)}) {
    const QRgb under = Expected(kBarsYuv[p.x() / kBarWidth]);
    for (int d = 0; d < factor; ++d)
      EXPECT_EQ(shot.pixel(p.x() * factor + d, p.y() * factor + d) & 0xFFFFFF, ~under & 0xFFFFFF)
          << p.x() << "," << p.y();
  }
  // Just inside the outline the bar is untouched.
  EXPECT_EQ(shot.pixel(33 * factor, 17 * factor) & 0xFFFFFF, cyan & 0xFFFFFF);
}

// A new window at a scale too large for the 1920 x 1200 screen opens at
// the largest scale that fits, not squeezed to some size between scales:
// 720 x 576 at 400 % (2880 x 2304) opens at 200 %.
TEST(NewVideoWindowOnXServer, OpensAtTheLargestScaleThatFitsTheScreen) {
  AppSettings settings;
  settings.m_nVideoScale = 5;
  SettingsStore store;
  store.Publish(settings);
  TestPrompter prompter;
  QWidget owner;
  owner.resize(700, 500);
  owner.show();
  QtVideoWindowFactory factory(&store, nullptr, &prompter, &owner);
  HRESULT hr = E_FAIL;
  std::unique_ptr<PlaybackWindow> window = factory.Create(720, 576, nullptr, &hr);
  ASSERT_EQ(hr, S_OK);
  ASSERT_TRUE(QTest::qWaitFor([&] { return factory.Window() && factory.Window()->isVisible(); }, kWaitMs));
  QApplication::processEvents();
  VideoWindow* shown = factory.Window();
  EXPECT_EQ(shown->size(), QSize(1440, 1152));
  EXPECT_TRUE(shown->screen()->availableGeometry().contains(shown->frameGeometry())) << "off the screen";
  window.reset();
  QApplication::processEvents();
}

INSTANTIATE_TEST_SUITE_P(Scales, VideoWindowOnXServer, testing::Values(3, 4),
                         [](const testing::TestParamInfo<int>& info) {
                           return info.param == 3 ? std::string("Percent100") : std::string("Percent200");
                         });

}  // namespace
