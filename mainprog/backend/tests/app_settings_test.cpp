/*
 * Checks how AppSettings travels through the registry: defaults when nothing is stored, the names
 * and order Save writes, and what Load accepts back. The tests that touch the registry open a
 * ScopedRegistry before their first access, so values planted by one are not meant to reach the
 * next. Round trips go through Save and Load, while odd input is planted with WriteRaw so that
 * Load meets data Save would not produce. Two tests stand apart: one looks at the raw words of a
 * new FrameStatistics, the other at the snapshots SettingsStore hands to readers.
 */
#include "mainprog/backend/app_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mainprog/backend/frame_records.h"
#include "mainprog/backend/registry_values.h"
#include "mainprog/backend/settings_store.h"
#include "tests/support/temp_dir.h"

namespace {

// Reads the first 22 32-bit words of the record by position, so the test also pins the layout: the
// 64 has to sit in word 20, and a field inserted before it would move it and fail here.
TEST(FrameRecords, FreshStatisticsAreZeroButTheSmallestQuantiser) {
  const FrameStatistics fresh;
  const auto* words = reinterpret_cast<const int32_t*>(&fresh);
  for (int i = 0; i < 22; ++i) EXPECT_EQ(words[i], i == 20 ? 64 : 0) << "word " << i;
}

TEST(AppSettings, FirstRunStartsWithTheDefaults) {
  test_support::ScopedRegistry registry;
  AppSettings s;
  s.Load();
  EXPECT_EQ(s.m_dlgInfoPos, (SettingsPoint{0, 0}));
  EXPECT_EQ(s.m_dlgInfoSize, (SettingsSize{401, 473}));
  EXPECT_EQ(s.m_eScaleMode, 0);
  EXPECT_EQ(s.m_bRememberScaleMode, 1);
  EXPECT_EQ(s.m_eNavigationMode, 0);
  EXPECT_EQ(s.m_eStatDelimeter, 0);
  EXPECT_EQ(s.m_dwStatFlags, 0xFFFFu);
  EXPECT_EQ(s.m_nVideoScale, 3);
  // One sum covers eight flags, as a single flag set to 1 already makes it differ from 0.
  EXPECT_EQ(s.m_bMbTypesVisible + s.m_bMbQuantVisible + s.m_bMbMVectorsVisible + s.m_bMbPartitionVisible +
                s.m_bMbSliceBndVisible + s.m_bMbSizeVisible + s.m_bFirstRefIDVisible + s.m_bNumbersOnQuantizer,
            0);
  EXPECT_EQ(s.m_bDisplayChBarDelimiter, 1);
  EXPECT_EQ(s.m_chartBarColors.m_clrPFrame, 0xFF3200u);
  EXPECT_EQ(s.m_mpeg4Colors.m_clrInterSkipBlk, 0x40FFFFu);
}

// Every stored value under its name, in the order it is saved.
std::vector<std::string> StoredNames() {
  ScopedKey key(HKEY_CURRENT_USER, kPeliskSettingsKey);
  std::vector<std::string> names;
  std::string name;
  DWORD type = 0, size = 0;
  for (DWORD i = 0; RegEnumValue(key.get(), i, &name, &type, nullptr, &size) == 0; ++i) names.push_back(name);
  return names;
}

TEST(AppSettings, SavesEveryValueUnderItsNameInOrder) {
  test_support::ScopedRegistry registry;
  AppSettings().Save();
  const std::vector<std::string> names = StoredNames();
  // The terms follow the groups of saved values and come to 76. This is an ASSERT because the code
  // below takes the first 14 names and the last one, which needs a list at least that long.
  ASSERT_EQ(names.size(), 6u + 4 + 1 + 2 + 5 + 5 + 17 + 1 + 9 + 12 + 7 + 7);
  const std::vector<std::string> head = {"m_dlgMainPos.x", "m_dlgMainPos.y", "m_dlgInfoPos.x", "m_dlgInfoPos.y",
                                         "m_dlgInfoSize.cx", "m_dlgInfoSize.cy", "m_nDlgInfoPage", "m_eScaleMode",
                                         "m_bRememberScaleMode", "m_bUseCustomTmpDir", "m_strCustomTmpDir",
                                         "m_eNavigationMode", "m_bRememberNavMode", "m_strRecentFile[0]"};
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + static_cast<long>(head.size())), head);
  // Gives the index of a name, or names.size() when it is absent. The loop at the end relies on
  // that second result to show that a name was not saved.
  const auto position = [&](const std::string& n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
  EXPECT_LT(position("m_bFirstRefIDVisible"), position("m_bDisplayChBarDelimiter"));
  EXPECT_LT(position("m_eInterlaceView"), position("m_dwRegister"));
  EXPECT_LT(position("m_dwRegister"), position("ChartBar::m_clrIFrame"));
  EXPECT_EQ(names.back(), "Mpeg4::m_clrMVBackward");
  for (const char* gone : {"ChartBar::m_clrIPredSize", "m_nVideoScale", "m_bInternalMode", "m_bAddAudioDecoding"})
    EXPECT_EQ(position(gone), static_cast<long>(names.size())) << gone;
}

// The stored choices lie inside the ranges Load enforces, some at the upper end (4 for the scale
// mode, 5 for the navigation mode), so a changed value means a fault in saving or loading and not
// clamping.
TEST(AppSettings, EveryStoredValueSurvivesASaveAndALoad) {
  test_support::ScopedRegistry registry;
  AppSettings s;
  // A negative coordinate has to come back with its sign, although numbers are stored as unsigned
  // 32-bit values.
  s.m_dlgMainPos = {-20, 35};
  s.m_dlgInfoPos = {700, 12};
  s.m_dlgInfoSize = {500, 600};
  s.m_nDlgInfoPage = 2;
  s.m_bRememberScaleMode = 0;
  s.m_eScaleMode = 4;
  s.m_bUseCustomTmpDir = 1;
  s.m_strCustomTmpDir = "/tmp/vlx ü";
  // The mode returns only while m_bRememberNavMode is set. This test leaves that flag at its
  // default, so it also depends on the default being on.
  s.m_eNavigationMode = 5;
  // The empty third entry must keep its place; closing the gap on loading would shift the two
  // names after it.
  s.m_strRecentFile = {"a.ts", "b.mp4", "", "d.avi", "e.m2v"};
  s.m_eFindSelect = 3;
  s.m_eVPresentMode = 2;
  s.m_bRememberVPresentMode = 1;
  s.m_eStatDelimeter = 1;
  s.m_dwStatFlags = 0x15;
  s.m_bCBMVVisible = 1;
  s.m_bMbQuantVisible = 1;
  s.m_bDisplayChBarDelimiter = 0;
  s.m_eInterlaceView = 1;
  s.m_dwRegister = 0x1F;
  s.m_avcColors.m_clrInterBlk = 0x010203;
  s.m_avcColors.m_clrDirectBlk = 0x040506;
  s.m_avcColors.m_clrInterSkipBlk = 0x070809;
  s.m_mpeg2Colors.m_clrDMVBotField = 0x123456;
  s.m_chartBarColors.m_clrBRCur = 0x654321;
  s.Save();
  AppSettings loaded;
  loaded.Load();
  EXPECT_EQ(loaded.m_dlgMainPos, s.m_dlgMainPos);
  EXPECT_EQ(loaded.m_dlgInfoPos, s.m_dlgInfoPos);
  EXPECT_EQ(loaded.m_dlgInfoSize, s.m_dlgInfoSize);
  EXPECT_EQ(loaded.m_nDlgInfoPage, 2);
  EXPECT_EQ(loaded.m_bRememberScaleMode, 0);
  EXPECT_EQ(loaded.m_eScaleMode, 4);
  EXPECT_EQ(loaded.m_strCustomTmpDir, s.m_strCustomTmpDir);
  EXPECT_EQ(loaded.m_eNavigationMode, 5);
  EXPECT_EQ(loaded.m_strRecentFile, s.m_strRecentFile);
  EXPECT_EQ(loaded.m_eFindSelect, 3);
  EXPECT_EQ(loaded.m_eVPresentMode, 2);
  EXPECT_EQ(loaded.m_bRememberVPresentMode, 1);
  EXPECT_EQ(loaded.m_eStatDelimeter, 1);
  EXPECT_EQ(loaded.m_dwStatFlags, 0x15u);
  EXPECT_EQ(loaded.m_bCBMVVisible, 1);
  EXPECT_EQ(loaded.m_bMbQuantVisible, 1);
  EXPECT_EQ(loaded.m_bDisplayChBarDelimiter, 0);
  EXPECT_EQ(loaded.m_eInterlaceView, 1);
  EXPECT_EQ(loaded.m_dwRegister, 0x1Fu);
  EXPECT_EQ(loaded.m_avcColors.m_clrInterBlk, 0x010203u);
  EXPECT_EQ(loaded.m_avcColors.m_clrDirectBlk, 0x040506u);
  EXPECT_EQ(loaded.m_avcColors.m_clrInterSkipBlk, 0x070809u);
  EXPECT_EQ(loaded.m_mpeg2Colors.m_clrDMVBotField, 0x123456u);
  EXPECT_EQ(loaded.m_chartBarColors.m_clrBRCur, 0x654321u);
}

// Plants one value directly under the settings key, without AppSettings. `size` counts bytes, and
// for REG_SZ it includes the terminating zero, hence 2 for "3".
void WriteRaw(const char* name, DWORD type, const void* data, DWORD size) {
  ScopedKey key(HKEY_CURRENT_USER, kPeliskSettingsKey);
  RegSetValueEx(key.get(), name, type, static_cast<const BYTE*>(data), size);
}

// Tries the mismatch both ways, text for a number and a number for text. The text "3" would be a
// valid scale mode, so the 0 shows that it was not converted.
TEST(AppSettings, AValueOfTheWrongTypeIsIgnored) {
  test_support::ScopedRegistry registry;
  WriteRaw("m_eScaleMode", REG_SZ, "3", 2);
  const uint32_t number = 7;
  WriteRaw("m_strCustomTmpDir", REG_DWORD, &number, sizeof number);
  AppSettings s;
  s.Load();
  EXPECT_EQ(s.m_eScaleMode, 0);
  EXPECT_EQ(s.m_strCustomTmpDir, "");
}

// The stored 3 is within the permitted range, so the 0 after loading comes from the cleared
// remember flag and not from clamping.
TEST(AppSettings, NavigationModeIsForgottenUnlessRemembered) {
  test_support::ScopedRegistry registry;
  const uint32_t three = 3, zero = 0;
  WriteRaw("m_eNavigationMode", REG_DWORD, &three, 4);
  WriteRaw("m_bRememberNavMode", REG_DWORD, &zero, 4);
  AppSettings s;
  s.Load();
  EXPECT_EQ(s.m_eNavigationMode, 0);
}

struct ClampCase {
  const char* name;
  int32_t stored;
  // A pointer to member lets one test body read whichever field the case names.
  int32_t AppSettings::*field;
  int32_t loaded;
};

class AppSettingsClamp : public ::testing::TestWithParam<ClampCase> {};

TEST_P(AppSettingsClamp, ChoicesOutsideTheirRangeAreBroughtIntoIt) {
  test_support::ScopedRegistry registry;
  // -1 is stored as 0xFFFFFFFF. Load has to take it as signed to arrive at 0; read as unsigned it
  // would end at the upper limit.
  const uint32_t value = static_cast<uint32_t>(GetParam().stored);
  WriteRaw(GetParam().name, REG_DWORD, &value, 4);
  AppSettings s;
  s.Load();
  EXPECT_EQ(s.*GetParam().field, GetParam().loaded);
}

// The last case is already in range and must stay 2. The test name drops "m_" and adds the index,
// which keeps the two m_eFindSelect cases apart as eFindSelect5 and eFindSelect6.
INSTANTIATE_TEST_SUITE_P(
    Fields, AppSettingsClamp,
    ::testing::Values(ClampCase{"m_eScaleMode", 9, &AppSettings::m_eScaleMode, 4},
                      ClampCase{"m_eVPresentMode", -1, &AppSettings::m_eVPresentMode, 0},
                      ClampCase{"m_eNavigationMode", 6, &AppSettings::m_eNavigationMode, 5},
                      ClampCase{"m_nDlgInfoPage", 4, &AppSettings::m_nDlgInfoPage, 3},
                      ClampCase{"m_eInterlaceView", 2, &AppSettings::m_eInterlaceView, 1},
                      ClampCase{"m_eFindSelect", 1000, &AppSettings::m_eFindSelect, 3},
                      ClampCase{"m_eFindSelect", 2, &AppSettings::m_eFindSelect, 2}),
    [](const auto& info) { return std::string(info.param.name + 2) + std::to_string(info.index); });

// Neither the planted registry value nor the colour set in memory may survive: Load itself has to
// put the fixed colour back, as SetDefaults does.
TEST(AppSettings, IntraPredictionColourIsAlwaysTheFixedOne) {
  test_support::ScopedRegistry registry;
  const uint32_t red = 0x0000FF;
  WriteRaw("ChartBar::m_clrIPredSize", REG_DWORD, &red, 4);
  AppSettings s;
  s.m_chartBarColors.m_clrIPredSize = 0x123456;
  s.Load();
  EXPECT_EQ(s.m_chartBarColors.m_clrIPredSize, 0x00006Fu);
  s.m_chartBarColors.SetDefaults();
  EXPECT_EQ(s.m_chartBarColors.m_clrIPredSize, 0x00006Fu);
}

// Publish must put a new copy in place and not write into the current one. The held copy therefore
// still reads 1 after 3 is published, and later changes to `s` do not reach it.
TEST(SettingsStore, ReadersKeepTheCopyTheyTookWhileANewOneIsPublished) {
  SettingsStore store;
  AppSettings s;
  s.m_eVPresentMode = 1;
  store.Publish(s);
  const auto held = store.Current();
  s.m_eVPresentMode = 3;
  store.Publish(s);
  EXPECT_EQ(held->m_eVPresentMode, 1);
  EXPECT_EQ(store.Current()->m_eVPresentMode, 3);
}

}  // namespace
