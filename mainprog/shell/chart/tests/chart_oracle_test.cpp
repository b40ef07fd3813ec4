// The chart drawn from a real navigator over two fixtures' ffprobe oracles:
// each bar is as high as its packet and coloured by its picture type.

#include <gtest/gtest.h>

#include "mainprog/backend/navigator.h"
#include "mainprog/backend/tests/oracle_source.h"
#include "mainprog/shell/chart/chart_painter.h"
#include "mainprog/shell/chart/navigator_chart_source.h"
#include "mainprog/shell/chart/tests/chart_pixels.h"

namespace {

// Answers each request with S_OK and does nothing, so the navigator can open a picture list
// without any playback.
class IdlePlayer : public NavigatorPlayer {
 public:
  HRESULT SeekToFrame(int32_t, bool) override { return S_OK; }
  HRESULT GetFileInfoText(StreamDescription*) override { return S_OK; }
};

class ChartAgainstFfprobe : public testing::TestWithParam<const char*> {};

TEST_P(ChartAgainstFfprobe, BarsHaveThePacketSizesAndPictureTypes) {
  const OraclePictures oracle = ReadOraclePictures(GetParam());
  ASSERT_GE(oracle.pictures.size(), 40u);
  SettingsStore store;
  IdlePlayer player;
  CMNavigator navigator(&store, nullptr, nullptr);
  auto table = std::make_unique<TableSource>(oracle.pictures);
  table->Open("fixture", 1'000'000);
  ASSERT_EQ(navigator.OpenFrameList(std::move(table), &player, kStreamMpeg, "fixture", 1'000'000), S_OK);
  NavigatorChartSource source(&navigator);

  // The largest size is worked out from the oracle itself, so the scale used for the expected
  // heights does not depend on the navigator under test.
  int64_t largest = 0;
  for (const auto& p : oracle.pictures) largest = std::max(largest, p.size);
  ASSERT_EQ(source.ChartMaximum(), largest);

  AppSettings settings;
  settings.m_bDisplayChBarDelimiter = 0;  // solid bars: every column is the type's colour
  const ChartBarColors& colours = settings.m_chartBarColors;
  // Indexed by the picture type, so the order must stay I, P, B, and the fixtures may hold only
  // these three types.
  const COLORREF byType[] = {colours.m_clrIFrame, colours.m_clrPFrame, colours.m_clrBFrame};
  // Each step paints one full chart at zoom 0, 40 bars of 16 pixels; the last chart may be partly
  // empty.
  for (int32_t first = 0; first < static_cast<int32_t>(oracle.pictures.size()); first += 40) {
    const QImage image = ChartPainter(source, settings).Paint(first, 0);
    for (int32_t i = first; i < first + 40 && i < static_cast<int32_t>(oracle.pictures.size()); ++i) {
      const TablePicture& p = oracle.pictures[static_cast<size_t>(i)];
      const int x = 16 * (i - first) + 1;  // off the cursor in the middle
      // The division cuts off fractions: half the largest size gives 60 pixels, and anything below
      // 1/120 of it gives 0. Such a bar has no pixel to compare, so its colour is skipped.
      const int height = static_cast<int>(p.size * 120 / largest);
      EXPECT_EQ(DrawnHeight(image, x, colours.m_clrBkGround), height) << "picture " << i;
      if (height > 0) {
        EXPECT_EQ(PixelAt(image, x, 119), byType[p.type]) << "picture " << i;
      }
    }
  }
}

TEST(NavigatorChartSource, TheUsersMaximumReplacesTheLargestPicture) {
  SettingsStore store;
  IdlePlayer player;
  CMNavigator navigator(&store, nullptr, nullptr);
  // Built before a stream is open: the source asks the navigator at each call, so the list opened
  // below shows up without a new source.
  NavigatorChartSource source(&navigator);
  EXPECT_FALSE(source.IsOpen());
  auto table = std::make_unique<TableSource>(PicturesOfTypes("IPBBPBB"));
  table->Open("media", 70'000);
  ASSERT_EQ(navigator.OpenFrameList(std::move(table), &player, kStreamMpeg, "media", 70'000), S_OK);
  EXPECT_EQ(source.FrameCount(), 7);
  EXPECT_EQ(source.LargestSize(), 1006u);
  // The stream's 70'000 bytes over 7 pictures, not the mean of the picture sizes, which are at
  // most 1006.
  EXPECT_EQ(source.AverageSize(), 10'000);
  EXPECT_EQ(source.ChartMaximum(), 1006u);
  // 0 is a maximum like any other; only ResetChartMaximum goes back to the largest picture.
  source.SetChartMaximum(0);
  EXPECT_EQ(source.ChartMaximum(), 0u);
  EXPECT_EQ(source.LargestSize(), 1006u);  // the lines keep their scale
  source.ResetChartMaximum();
  EXPECT_EQ(source.ChartMaximum(), 1006u);
  EXPECT_EQ(source.Frame(6)->type, kFrameB);
  EXPECT_FALSE(source.Frame(7));
}

// GoogleTest allows only letters, digits and underscores in these names, so the file names with
// their dots are mapped. The std::string makes the comparison one of text, not of pointers.
INSTANTIATE_TEST_SUITE_P(Fixtures, ChartAgainstFfprobe, testing::Values("ves_mpeg2.m2v", "es_h264.264"),
                         [](const auto& info) { return std::string(info.param == std::string("es_h264.264") ? "H264" : "Mpeg2"); });

}  // namespace
