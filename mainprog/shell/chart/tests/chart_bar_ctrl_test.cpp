/*
 * Runs the chart control with a real scroll bar, a fake source and a fake owner that records the
 * requested pictures. The cases cover the state before Attach, the way from a click to a picture
 * index, the round trip between scroll bar and model, and the offset of the picture inside its
 * frame.
 */
#include "mainprog/shell/chart/chart_bar_ctrl.h"

#include <gtest/gtest.h>

#include <QTest>

#include "mainprog/shell/chart/scaled_scroll_bar.h"
#include "mainprog/shell/chart/tests/chart_pixels.h"
#include "mainprog/shell/chart/tests/fake_chart_source.h"
#include "mainprog/shell/tests/fake_main_dialog_port.h"

namespace {

struct Bar {
  Bar() : source(FakeChartSource::OfSize(100, 500, 1000)), chart(&port) {
    port.settings.m_chartBarColors.m_clrBkGround = 0x000000;
    // Makes the last picture current, which keeps the cursor off the first page of 40.
    source.current = 99;
  }
  FakeMainDialogPort port;
  FakeChartSource source;
  CScaledScrollBar scrollBar;
  // Declared last so that it is destroyed first, while the port, source and scroll bar it points
  // to still exist.
  CChartBarCtrl chart;
};

TEST(CChartBarCtrl, IsNamedAndSizedAroundItsPicture) {
  Bar b;
  EXPECT_EQ(b.chart.objectName(), "id_1001");
  EXPECT_EQ(b.scrollBar.objectName(), "id_1003");
  EXPECT_EQ(b.chart.size(), QSize(642, 122));
  EXPECT_EQ(b.chart.Attach(nullptr, &b.scrollBar), E_POINTER);
  EXPECT_EQ(b.chart.Attach(&b.source, nullptr), E_POINTER);
  EXPECT_EQ(b.chart.Picture().pixelColor(0, 0), QColor(0x80, 0x80, 0x80));  // nothing attached: closed
}

TEST(CChartBarCtrl, AClickGoesToThePictureUnderIt) {
  Bar b;
  ASSERT_EQ(b.chart.Attach(&b.source, &b.scrollBar), S_OK);
  b.chart.Model().ScrollTo(10);
  // Less the frame, x is 53, and 53 / 16 = 3 bars from picture 10 gives 13.
  QTest::mouseClick(&b.chart, Qt::LeftButton, {}, QPoint(1 + 16 * 3 + 5, 60));
  ASSERT_EQ(b.port.goTos.size(), 1u);
  EXPECT_EQ(b.port.goTos[0], (FakeMainDialogPort::GoTo{13, false, false}));
  b.chart.Model().ScrollTo(90);
  // Here x is 161 without the frame, so the index is 90 + 10 = 100, one past the end.
  QTest::mouseClick(&b.chart, Qt::LeftButton, {}, QPoint(1 + 16 * 10 + 1, 60));  // past picture 99
  QTest::mouseClick(&b.chart, Qt::RightButton, {}, QPoint(5, 60));
  EXPECT_EQ(b.port.goTos.size(), 1u);
}

TEST(CChartBarCtrl, ScrollBarActionsMoveTheChart) {
  Bar b;
  ASSERT_EQ(b.chart.Attach(&b.source, &b.scrollBar), S_OK);
  // Attach does not connect the signal, so without this line no action would reach the chart.
  QObject::connect(&b.scrollBar, &CScaledScrollBar::HScroll, &b.chart, &CChartBarCtrl::OnHScroll);
  b.scrollBar.triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(b.chart.Model().First(), 40);
  EXPECT_EQ(b.scrollBar.value(), 40);
  b.scrollBar.triggerAction(QAbstractSlider::SliderSingleStepSub);
  EXPECT_EQ(b.chart.Model().First(), 39);
  EXPECT_EQ(b.scrollBar.value(), 39);
}

TEST(CChartBarCtrl, PaintsThePictureInsideItsFrame) {
  Bar b;
  ASSERT_EQ(b.chart.Attach(&b.source, &b.scrollBar), S_OK);
  const QImage shown = b.chart.grab().toImage();
  const COLORREF i = b.port.settings.m_chartBarColors.m_clrIFrame;
  // Row 100 lies inside the bar of picture 0 and row 10 above it, on the black background; each +
  // 1 steps over the frame.
  EXPECT_EQ(PixelAt(shown, 1 + 5, 1 + 100), i);
  EXPECT_EQ(PixelAt(shown, 1 + 5, 1 + 10), 0u);
}

}  // namespace
