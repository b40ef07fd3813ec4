// The program's window set as the dialog drives it: the "Result" window it
// asks for, crop drags that count only while crop by mouse is on.

#include "qualitycmp/shell/maindlg/sablemere_window_set.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

namespace {

TEST(SablemereWindowSet, TheResultWindowIsMadeHiddenAtItsPlaceAndGoesAgain) {
  SablemereWindowSet windows(nullptr);
  EXPECT_FALSE(windows.Exists(SablemereWindows::kResult));
  windows.CreateResult(64, 48);
  ASSERT_TRUE(windows.Exists(SablemereWindows::kResult));
  CSourceWindow* result = windows.Window(SablemereWindows::kResult);
  EXPECT_EQ(result->windowTitle(), "Result");
  EXPECT_EQ(result->pos(), QPoint(350, 0));
  EXPECT_TRUE(result->isHidden());
  windows.Scale(SablemereWindows::kResult, 2.0);
  EXPECT_EQ(result->size(), QSize(128, 96));
  // A picture shorter than the window's is not shown.
  windows.ShowResult(std::vector<uint8_t>(16), 64, 48);
  windows.DestroyResult();
  EXPECT_FALSE(windows.Exists(SablemereWindows::kResult));
  // The source windows come only with their graphs.
  EXPECT_FALSE(windows.Exists(SablemereWindows::kFirst));
  EXPECT_EQ(windows.CropStart(SablemereWindows::kFirst), QPoint(-1, -1));
}

TEST(SablemereWindowSet, CropPointsCountOnlyWhileCropByMouseIsOn) {
  SablemereWindowSet windows(nullptr);
  windows.CreateResult(64, 48);
  CSourceWindow* result = windows.Window(SablemereWindows::kResult);
  result->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(result));
  auto drag = [&] {
    QTest::mousePress(result, Qt::LeftButton, Qt::NoModifier, QPoint(10, 8));
    QMouseEvent move(QEvent::MouseMove, QPointF(30, 20), result->mapToGlobal(QPointF(30, 20)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(result, &move);
    QTest::mouseRelease(result, Qt::LeftButton, Qt::NoModifier, QPoint(30, 20));
  };
  drag();
  EXPECT_EQ(windows.CropStart(SablemereWindows::kResult), QPoint(-1, -1));
  windows.SetCropMode(SablemereWindows::kResult, true);
  drag();
  EXPECT_EQ(windows.CropStart(SablemereWindows::kResult), QPoint(10, 8));
  EXPECT_EQ(windows.CropEnd(SablemereWindows::kResult), QPoint(30, 20));
}

}  // namespace
