/*
 * Checks which view each codec kind gets, and that the overlay boxes reach the right settings. The
 * windows are built whole, with a store and a prompter of their own, but no stream is opened.
 */
#include <gtest/gtest.h>

#include <QCheckBox>

#include "mainprog/backend/qt/tests/test_prompter.h"
#include "mainprog/enginewindow/engine_test_window.h"
#include "mainprog/enginewindow/engine_views.h"
#include "mainprog/views/avc/avc_view.h"
#include "mainprog/views/mpeg2/mpeg2_view.h"
#include "mainprog/views/mpeg4/mpeg4_view.h"

namespace {

TEST(EngineViews, EachCodecGetsItsViewAndOtherKindsThePictureAlone) {
  EngineViews views;
  EXPECT_NE(dynamic_cast<AvcView*>(views.Create(kCodecAvc).get()), nullptr);
  EXPECT_NE(dynamic_cast<Mpeg4View*>(views.Create(kCodecMpeg4).get()), nullptr);
  EXPECT_NE(dynamic_cast<Mpeg2View*>(views.Create(kCodecMpeg2).get()), nullptr);
  EXPECT_NE(dynamic_cast<PictureOnlyView*>(views.Create(kCodecNone).get()), nullptr);
}

// A fresh store and window for each overlay keep one round's switch out of the next. The inner
// loop tells the overlay under test by its address in kOverlays: its setting must be 1 and the
// others 0, which also catches two entries sharing a setting.
TEST(EngineTestWindow, EachOverlaySwitchSetsItsOwnSettingAlone) {
  for (const EngineTestWindow::Overlay& overlay : EngineTestWindow::kOverlays) {
    SettingsStore settings;
    pelisk_test::TestPrompter prompter;
    EngineTestWindow window(&settings, &prompter);
    ASSERT_TRUE(window.ShowOverlay(QString::fromLatin1(overlay.name))) << overlay.name;
    const auto current = settings.Current();
    for (const EngineTestWindow::Overlay& other : EngineTestWindow::kOverlays)
      EXPECT_EQ((*current).*other.setting, &other == &overlay ? 1 : 0) << overlay.name << " " << other.name;
    // Unticking switches it off again.
    window.findChild<QCheckBox*>(QString::fromLatin1(overlay.name))->setChecked(false);
    // Current() is asked again because unticking publishes changed settings.
    EXPECT_EQ((*settings.Current()).*overlay.setting, 0) << overlay.name;
  }
}

TEST(EngineTestWindow, AnUnknownOverlayNameIsRefused) {
  SettingsStore settings;
  pelisk_test::TestPrompter prompter;
  EngineTestWindow window(&settings, &prompter);
  EXPECT_FALSE(window.ShowOverlay(QStringLiteral("statistics")));  // a widget, but no overlay
  EXPECT_FALSE(window.ShowOverlay(QStringLiteral("colours")));
}

}  // namespace
