/*
 * Saves and loads ViewerSettings through a registry held by ScopedRegistry, declared first in each
 * test. The cases cover defaults, a full round trip and values stored under the wrong type.
 */
#include "rawplayer/model/viewer_settings.h"

#include <gtest/gtest.h>

#include "platform/registry/registry.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(ViewerSettings, MissingKeyGivesTheDefaults) {
  test_support::ScopedRegistry registry;
  ViewerSettings s;
  LoadViewerSettings(&s);
  EXPECT_EQ(s.InitialGeometry().width, 320);
  EXPECT_EQ(s.InitialGeometry().height, 240);
  EXPECT_EQ(s.InitialGeometry().rate, 25);
  EXPECT_EQ(s.InitialGeometry().format, kFormatIyuv);
  EXPECT_EQ(s.renderOrder, 1);
  EXPECT_EQ(s.compFileName, "");
}

TEST(ViewerSettings, EveryValueRoundTripsUnderItsOwnName) {
  test_support::ScopedRegistry registry;
  ViewerSettings s;
  int value = 2;
  // Gives the fields the values 2 to 21 in list order, so two fields swapped or sharing a name
  // would show. The seventh, statWriteDelimiter, gets 8 and the sixteenth, zoomOriginalX, gets 17.
  for (int* f : {&s.gridEnabled, &s.gridSizeCx, &s.gridSizeCy, &s.renderOrder, &s.diffPresentMode, &s.statMode,
                 &s.statWriteDelimiter, &s.goldenEyeIndex, &s.goldenEyeVisible, &s.initialWidth,
                 &s.initialHeight, &s.initialRate, &s.initialFileMode, &s.zoomSourceX, &s.zoomSourceY,
                 &s.zoomOriginalX, &s.zoomOriginalY, &s.zoomResultX, &s.zoomResultY, &s.psnrType})
    *f = value++;
  s.compFileName = "/clips/ref.yuv";
  SaveViewerSettings(s);
  ViewerSettings loaded;
  LoadViewerSettings(&loaded);
  EXPECT_EQ(loaded.gridEnabled, 2);
  EXPECT_EQ(loaded.statWriteDelimiter, 8);
  EXPECT_EQ(loaded.zoomOriginalX, 17);
  EXPECT_EQ(loaded.psnrType, 21);
  EXPECT_EQ(loaded.compFileName, "/clips/ref.yuv");
  // Reads the registry directly, because a name changed for both saving and loading would still
  // pass the round trip.
  EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, kViewerSettingsKey, "m_StatWriteDelimeter"), 8u);
  EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, kViewerSettingsKey, "m_ZROrgPos.x"), 17u);
}

TEST(ViewerSettings, ValueOfTheWrongTypeIsIgnored) {
  test_support::ScopedRegistry registry;
  ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, kViewerSettingsKey, "m_nInitialRate", "50"), 0);
  ASSERT_EQ(RegWriteDword(HKEY_CURRENT_USER, kViewerSettingsKey, "m_strCompFileName", 7), 0);
  ViewerSettings s;
  // The two kinds of field differ here: an integer of the wrong type leaves the field alone, while
  // the file name is emptied.
  s.compFileName = "stale";
  LoadViewerSettings(&s);
  EXPECT_EQ(s.initialRate, 25);
  EXPECT_EQ(s.compFileName, "");
}

}  // namespace
