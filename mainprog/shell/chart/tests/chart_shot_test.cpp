// The chart bar and its scroll bar in a real window, with stacked parts and
// all three bitrate lines, saved for review.

#include <gtest/gtest.h>

#include <QVBoxLayout>

#include "mainprog/shell/chart/chart_bar_ctrl.h"
#include "mainprog/shell/chart/scaled_scroll_bar.h"
#include "mainprog/shell/chart/tests/chart_pixels.h"
#include "mainprog/shell/chart/tests/fake_chart_source.h"
#include "mainprog/shell/tests/fake_main_dialog_port.h"
#include "mainprog/shell/tests/screenshot.h"

namespace {

TEST(ChartShot, PartsAndLinesOnScreen) {
  FakeMainDialogPort port;
  AppSettings& s = port.settings;
  s.m_bCBTCoeffVisible = s.m_bCBMVVisible = s.m_bCBIPredVisible = 1;
  s.m_bBRLinesAvgVisible = s.m_bBRLinesCurVisible = s.m_bBRLinesMomVisible = 1;
  FakeChartSource source;
  for (int32_t i = 0; i < 300; ++i) {
    FrameRecord r;
    r.index = r.number = i;
    // Gives the repeating pattern I B B P B B P B B P B B, twelve pictures long.
    r.type = i % 12 == 0 ? kFrameI : i % 3 == 0 ? kFrameP : kFrameB;
    r.size = r.type == kFrameI ? 40'000 + (i * 37) % 5000 : r.type == kFrameP ? 15'000 + (i * 53) % 6000 : 6000 + (i * 71) % 4000;
    // The three parts make up 55, 15 and 10 percent of the picture, so a fifth of each bar keeps
    // the type's colour.
    r.stats.coefficientBits = r.size * 8 * 55 / 100;
    r.stats.mvBits = r.size * 8 * 15 / 100;
    r.stats.intraPredBits = r.size * 8 * 10 / 100;
    r.runningAverage = 14'000 + (i * 13) % 800;
    r.windowAverage = 10'000 + (i * 997) % 12'000;
    source.frames.push_back(r);
  }
  source.maximum = source.largest = 46'000;
  source.average = 13'500;
  source.current = 17;

  QWidget window;
  window.setWindowTitle("chart");
  auto* layout = new QVBoxLayout(&window);
  // Created without a parent: the layout hands both widgets to the window, which deletes them. The
  // window is declared after port and source and so goes first.
  auto* chart = new CChartBarCtrl(&port);
  auto* scroll = new CScaledScrollBar;
  layout->addWidget(chart);
  layout->addWidget(scroll);
  ASSERT_EQ(chart->Attach(&source, scroll), S_OK);
  QObject::connect(scroll, &CScaledScrollBar::HScroll, chart, &CChartBarCtrl::OnHScroll);

  const QImage shot = SaveWindowShot(window, "pelisk_chart_zoom0");
  ASSERT_FALSE(shot.isNull());
  // Picture 0 has 22'000 bytes of coefficients, 22'000 * 120 / 46'000 = 57 pixels, so row 118 is
  // inside that part.
  const QPoint origin = chart->mapTo(&window, QPoint(1, 1));
  // The I bar at the left edge, its coefficient part, and the cursor on 17.
  EXPECT_EQ(PixelAt(shot, origin.x() + 5, origin.y() + 118), s.m_chartBarColors.m_clrTCoeffSize);
  EXPECT_EQ(PixelAt(shot, origin.x() + 16 * 17 + 8, origin.y() + 2), 0u);
  chart->Model().SetZoom(2);
  ASSERT_FALSE(SaveWindowShot(window, "pelisk_chart_zoom2").isNull());
}

}  // namespace
