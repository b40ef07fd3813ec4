// The stored settings of the comparison program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "qualitycmp/core/crop_region.h"
#include "qualitycmp/core/sablemere_settings.h"
#include "tests/support/temp_dir.h"

namespace {

// Checks how settings travel between the SablemereSettings struct and the registry, and how typed
// crop corners and picture offsets become a region. Each settings test creates a ScopedRegistry
// before it touches a key, writes through the save functions or raw registry calls, and loads into
// a fresh struct, so a value that was not read back shows up as its default. The crop tests only
// calculate and need no registry.
TEST(SablemereSettings, WithoutAKeyTheDefaultsHoldAndTheSettingsDialogShows) {
  test_support::ScopedRegistry registry;
  SablemereSettings s;
  EXPECT_FALSE(LoadSablemereSettings(&s));
  EXPECT_EQ(s.separator, ",");
  EXPECT_EQ(s.mediaType, "YV12");
  EXPECT_EQ(s.top, 300);
  EXPECT_EQ(s.left, 300);
  EXPECT_FALSE(s.indexingMpeg);
  EXPECT_TRUE(FirstLoadShowsSettingsDialog(false, s));
}

TEST(SablemereSettings, SettingsDialogValuesRoundTripAndShowAtStartIsHonoured) {
  test_support::ScopedRegistry registry;
  SablemereSettings s;
  s.separator = ";";
  s.mediaType = "UYVY";
  s.metrics = ";PSNR;SSIM;";
  s.showSetWindow = true;
  s.indexingMpeg = true;
  ASSERT_TRUE(SaveSettings(s));
  SablemereSettings back;
  ASSERT_TRUE(LoadSablemereSettings(&back));
  EXPECT_EQ(back.separator, ";");
  EXPECT_EQ(back.mediaType, "UYVY");
  EXPECT_EQ(back.metrics, ";PSNR;SSIM;");
  EXPECT_TRUE(back.indexingMpeg);
  EXPECT_TRUE(FirstLoadShowsSettingsDialog(true, back));
  back.showSetWindow = false;
  EXPECT_FALSE(FirstLoadShowsSettingsDialog(true, back));
}

// Values longer than four characters are stored whole.
TEST(SablemereSettings, LongNumbersAndPathsAreStoredWhole) {
  test_support::ScopedRegistry registry;
  SablemereSettings s;
  s.left = -1920;
  s.top = 10000;
  s.visualisationMode = 2;
  // The path comes to 322 characters, past the 260 of MAX_PATH, so a fixed buffer of that size
  // would cut it.
  s.firstPathFolder = "/a/very/long/path/" + std::string(300, 'p') + ".yuv";
  // Two separate functions store parts of the settings, and one load has to bring back both parts.
  ASSERT_TRUE(SaveWindowState(s));
  ASSERT_TRUE(StoreRawSize(10000, 1080));
  SablemereSettings back;
  ASSERT_TRUE(LoadSablemereSettings(&back));
  EXPECT_EQ(back.left, -1920);
  EXPECT_EQ(back.top, 10000);
  EXPECT_EQ(back.visualisationMode, 2);
  EXPECT_EQ(back.firstPathFolder, s.firstPathFolder);
  EXPECT_EQ(back.rutWidth, 10000);
  EXPECT_EQ(back.rutHeight, 1080);
}

// The name becomes part of the test's name, where gtest takes only letters, digits and
// underscores; value is the name of the registry value to spoil.
struct BadValueCase {
  std::string name;
  std::string value;
  DWORD type;
  std::vector<uint8_t> data;
};

class SablemereBadValue : public testing::TestWithParam<BadValueCase> {};

TEST_P(SablemereBadValue, KeepsTheDefault) {
  test_support::ScopedRegistry registry;
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, kSablemereSettingsKey, &key), 0);
  const auto& p = GetParam();
  ASSERT_EQ(RegSetValueEx(key, p.value, p.type, p.data.data(), static_cast<DWORD>(p.data.size())), 0);
  RegCloseKey(key);
  SablemereSettings s;
  // Loading still succeeds, because the key exists: one bad value costs only its own setting.
  ASSERT_TRUE(LoadSablemereSettings(&s));
  const SablemereSettings defaults;
  EXPECT_EQ(s.left, defaults.left);
  EXPECT_EQ(s.rutWidth, defaults.rutWidth);
  EXPECT_EQ(s.separator, defaults.separator);
  EXPECT_EQ(s.mediaType, defaults.mediaType);
  EXPECT_EQ(s.visualisationMode, defaults.visualisationMode);
}

// Adds the terminating zero that a REG_SZ value normally carries: "12px" becomes five bytes.
// CutString bypasses this and stores no bytes at all.
std::vector<uint8_t> Sz(const std::string& text) {
  std::vector<uint8_t> data(text.begin(), text.end());
  data.push_back(0);
  return data;
}

INSTANTIATE_TEST_SUITE_P(
    Values, SablemereBadValue,
    testing::Values(BadValueCase{"BinaryLeft", "Left", REG_BINARY, {1, 2, 3, 4}},
                    BadValueCase{"DwordWidth", "RutWidth", REG_DWORD, {0x10, 0, 0, 0}},
                    BadValueCase{"WordsInANumber", "Left", REG_SZ, Sz("12px")},
                    BadValueCase{"NumberTooBig", "RutWidth", REG_SZ, Sz("99999999999999")},
                    BadValueCase{"UnknownSeparator", "Separator", REG_SZ, Sz("|")},
                    BadValueCase{"UnknownMediaType", "MediaType", REG_SZ, Sz("RGB24")},
                    BadValueCase{"ModeOutOfRange", "VisualizationMode", REG_SZ, Sz("7")},
                    BadValueCase{"CutString", "Separator", REG_SZ, {}},
                    BadValueCase{"HugeString", "MediaType", REG_SZ, Sz(std::string(1 << 20, 'Y'))}),
    [](const auto& info) { return info.param.name; });

// The texts are x1, y1, x2, y2, and each axis is sorted on its own: 100 and 20 give 20 to 100, 5
// and 1 give 1 to 5.
TEST(CropRegion, TypedCornersAreOrdered) {
  const MetricRegion r = CropRegion(MetricRegion::kInside, {"100", "5", "20", "1"}, 352, 288);
  EXPECT_EQ(r.x1, 20);
  EXPECT_EQ(r.x2, 100);
  EXPECT_EQ(r.y1, 1);
  EXPECT_EQ(r.y2, 5);
}

// Text that is no number counts as 0, and the far corner may equal the picture size: 99999 becomes
// 352, 400 becomes 288.
TEST(CropRegion, CornersOutsideThePictureAreClamped) {
  const MetricRegion r = CropRegion(MetricRegion::kOutside, {"-50", "abc", "99999", "400"}, 352, 288);
  EXPECT_EQ(r.mode, MetricRegion::kOutside);
  EXPECT_EQ(r.x1, 0);
  EXPECT_EQ(r.y1, 0);
  EXPECT_EQ(r.x2, 352);
  EXPECT_EQ(r.y2, 288);
}

TEST(CropRegion, NotUseMeasuresTheWholePicture) {
  const MetricRegion r = CropRegion(0, {"3", "4", "5", "6"}, 64, 48);
  EXPECT_EQ(r.mode, 0);
  EXPECT_EQ(r.x2, 64);
  EXPECT_EQ(r.y2, 48);
}

TEST(CropRegion, AnOffsetCropsToWhatBothPicturesCover) {
  const CropTexts t = OffsetCropTexts(4, -6, 352, 288);
  EXPECT_EQ(t.x1, "0");
  EXPECT_EQ(t.y1, "1");
  EXPECT_EQ(t.x2, "345");
  EXPECT_EQ(t.y2, "283");
}

// The vertical offset comes first. The limits are half the size, 176 across and 144 down, and -176
// and -144 themselves still pass. 170 would fail if it were held against the height.
TEST(CropRegion, HorizontalOffsetsAreBoundByTheWidth) {
  EXPECT_TRUE(OffsetInRange(0, 170, 352, 288));
  EXPECT_FALSE(OffsetInRange(0, 177, 352, 288));
  EXPECT_FALSE(OffsetInRange(145, 0, 352, 288));
  EXPECT_TRUE(OffsetInRange(-144, -176, 352, 288));
}

}  // namespace
