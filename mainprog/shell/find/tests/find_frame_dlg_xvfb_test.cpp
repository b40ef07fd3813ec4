// The find dialog as a window manager shows it: laid out, readable, and
// saved for review.

#include <QImage>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "mainprog/shell/find/find_frame_dlg.h"
#include "mainprog/shell/find/frame_lookup.h"
#include "mainprog/shell/find/tests/opened_table.h"
#include "mainprog/shell/tests/screenshot.h"

namespace {

TEST(CDlgFindFrameOnScreen, ShowsEveryControlWithTheCurrentPicture) {
  find_test::OpenedTable opened(PicturesOfTypes("IPBBPBBPBB", 4'004'000));
  opened.navigator.GoToFrame(7, false);
  opened.dialog.settings.m_eFindSelect = 3;
  NavigatorFrameLookup lookup(opened.navigator);
  CDlgFindFrame dlg(&opened.dialog, &lookup);
  const QImage shot = SaveWindowShot(dlg, QStringLiteral("find-frame"));
  ASSERT_FALSE(shot.isNull());

  for (int id : {1025, 1026, 1027, 1028, 1029, 1030, 1031, 1032, 1033}) {
    const QWidget* control = dlg.findChild<QWidget*>(QStringLiteral("id_%1").arg(id));
    ASSERT_NE(control, nullptr) << id;
    EXPECT_TRUE(control->isVisible()) << id;
    EXPECT_TRUE(dlg.rect().contains(control->geometry())) << id;
  }
  // The offset edit shows all 18 characters.
  const auto* offset = dlg.findChild<QLineEdit*>("id_1032");
  EXPECT_GE(offset->width(), offset->fontMetrics().horizontalAdvance(offset->text()));
}

}  // namespace
