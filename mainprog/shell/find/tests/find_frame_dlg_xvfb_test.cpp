// The find dialog as a window manager shows it: laid out, readable, and the
// picture kept when VELORAN_SHOT_DIR names a folder.

#include <QImage>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

#include "mainprog/shell/find/find_frame_dlg.h"
#include "mainprog/shell/find/frame_lookup.h"
#include "mainprog/shell/find/tests/opened_table.h"

namespace {

TEST(CDlgFindFrameOnScreen, ShowsEveryControlWithTheCurrentPicture) {
  find_test::OpenedTable opened(PicturesOfTypes("IPBBPBBPBB", 4'004'000));
  opened.navigator.GoToFrame(7, false);
  opened.dialog.settings.m_eFindSelect = 3;
  NavigatorFrameLookup lookup(opened.navigator);
  CDlgFindFrame dlg(&opened.dialog, &lookup);
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));

  for (int id : {1025, 1026, 1027, 1028, 1029, 1030, 1031, 1032, 1033}) {
    const QWidget* control = dlg.findChild<QWidget*>(QStringLiteral("id_%1").arg(id));
    ASSERT_NE(control, nullptr) << id;
    EXPECT_TRUE(control->isVisible()) << id;
    EXPECT_TRUE(dlg.rect().contains(control->geometry())) << id;
  }
  // The offset edit shows all 18 characters.
  const auto* offset = dlg.findChild<QLineEdit*>("id_1032");
  EXPECT_GE(offset->width(), offset->fontMetrics().horizontalAdvance(offset->text()));

  const QImage shot = dlg.grab().toImage();
  EXPECT_FALSE(shot.isNull());
  if (const char* folder = std::getenv("VELORAN_SHOT_DIR")) shot.save(QString::fromLocal8Bit(folder) + "/find-frame.png");
}

}  // namespace
