/*
 * Checks how the chart's model turns a first picture, a zoom level and scroll messages into the
 * pictures in view. Apart from the null check, the tests build a Chart, which joins a model to a
 * fake stream and a real scroll bar, then drive it and read back its first picture, its visible
 * end or the picture under a pixel. The fake's fields are shared state: a test changes the current
 * picture or closes the stream in place, and the model reads the new values through the pointer it
 * was given.
 */
#include "mainprog/shell/chart/chart_model.h"

#include <gtest/gtest.h>

#include <climits>

#include "mainprog/shell/chart/scaled_scroll_bar.h"
#include "mainprog/shell/chart/tests/fake_chart_source.h"

namespace {

// The model keeps the addresses of source and bar, so both are declared before it and outlive it
// on destruction.
struct Chart {
  explicit Chart(int32_t count, int zoom = 0) : source(FakeChartSource::OfSize(count, 100, 100)) {
    model.SetRedraw([this] { ++redraws; });
    EXPECT_EQ(model.Attach(&source, &bar), S_OK);
    model.SetZoom(zoom);
  }
  FakeChartSource source;
  CScaledScrollBar bar;
  ChartModel model;
  int redraws = 0;
};

TEST(ChartModel, AttachRefusesNullPartsAndStoresNothing) {
  FakeChartSource source = FakeChartSource::OfSize(10, 1, 1);
  CScaledScrollBar bar;
  ChartModel model;
  EXPECT_EQ(model.Attach(nullptr, &bar), E_POINTER);
  EXPECT_EQ(model.Attach(&source, nullptr), E_POINTER);
  EXPECT_FALSE(model.IndexAt(0));
}

TEST(ChartModel, VisibleEndIsOnePageOrTheStreamEnd) {
  // A page is 40, 80, 160, 320 or 640 pictures: 1000 is more than each of them, 10 is fewer.
  for (int zoom = 0; zoom < 5; ++zoom) {
    Chart big(1000, zoom);
    EXPECT_EQ(big.model.GetVisibleEnd(), 40 << zoom);
    Chart small(10, zoom);
    EXPECT_EQ(small.model.GetVisibleEnd(), 10);
  }
}

TEST(ChartModel, ZoomOutsideTheLevelsIsIgnored) {
  Chart c(1000, 2);
  c.model.SetZoom(5);
  c.model.SetZoom(-1);
  EXPECT_EQ(c.model.Zoom(), 2);
}

struct RefreshCase {
  int32_t count;
  int32_t first;
  int32_t current;
  bool ensureVisible;
  bool center;
  int32_t expectedFirst;
};

TEST(ChartModel, RefreshBringsTheCurrentPictureIntoView) {
  // With 40 pictures on a page, following to the right puts the current one in the last column,
  // 500 - 39 = 461, and centring puts 20 before it, 500 - 20 = 480. The last page starts at 1000 -
  // 40 = 960, which cuts 990 - 20 = 970 back. With 10 pictures that limit is 10 - 40 = -30, and it
  // wins over the stop at 0.
  const RefreshCase cases[] = {
      {1000, 0, 10, true, false, 0},       // already shown
      {1000, 0, 40, true, false, 1},       // just past the page: last column
      {1000, 0, 500, true, false, 461},    //
      {1000, 600, 500, true, false, 500},  // left of the page: first column
      {1000, 0, 500, false, false, 0},     // not asked to follow
      {1000, 0, 500, true, true, 480},     // centred
      {1000, 0, 30, true, true, 0},        // already shown, not moved
      {1000, 600, 5, true, true, 0},       // centring stops at the start
      {1000, 0, 990, true, true, 960},     // the last half page: the last page
      {10, 500, 5, true, true, -30},       // shorter than a page: left columns empty
  };
  for (const auto& c : cases) {
    Chart chart(c.count);
    chart.model.ScrollTo(c.first);
    chart.source.current = c.current;
    chart.model.Refresh(c.ensureVisible, c.center);
    EXPECT_EQ(chart.model.First(), c.expectedFirst) << c.count << " " << c.first << " " << c.current;
    if (c.expectedFirst != c.first) {
      EXPECT_EQ(chart.bar.GetLogicalPos(), c.expectedFirst);
    }
  }
}

TEST(ChartModel, RefreshAlwaysRedraws) {
  Chart c(1000);
  const int before = c.redraws;
  c.model.Refresh(false, false);
  c.model.Refresh(true, false);
  EXPECT_EQ(c.redraws, before + 2);
}

struct ScrollCase {
  int code;
  int32_t start;
  int32_t thumb;
  int32_t expected;
};

TEST(ChartModel, EachScrollCodeMovesTheFirstPicture) {
  // 1000 pictures, 40 a page, unscaled.
  const ScrollCase cases[] = {
      {SB_LINELEFT, 10, 0, 9},       {SB_LINELEFT, 0, 0, 0},
      {SB_LINERIGHT, 10, 0, 11},     {SB_LINERIGHT, 960, 0, 960},
      {SB_PAGELEFT, 100, 0, 60},     {SB_PAGELEFT, 30, 0, 0},
      {SB_PAGERIGHT, 100, 0, 140},   {SB_PAGERIGHT, 980, 0, 1000},
      {SB_LEFT, 500, 0, 0},          {SB_RIGHT, 500, 0, 1000},
      {SB_THUMBTRACK, 0, 300, 300},  {SB_THUMBPOSITION, 0, 400, 400},
      {SB_THUMBTRACK, 0, -5, 0},     {SB_THUMBTRACK, 0, 5000, 1000},
      {SB_ENDSCROLL, 123, 0, 123},
  };
  for (const auto& c : cases) {
    Chart chart(1000);
    // The start is given to the bar, not to the model: OnHScroll works from the bar's position, so
    // SB_ENDSCROLL at 123 makes First 123.
    chart.bar.SetLogicalPos(c.start);
    chart.model.OnHScroll(c.code, c.thumb);
    EXPECT_EQ(chart.model.First(), c.expected) << "code " << c.code << " from " << c.start;
    EXPECT_EQ(chart.bar.GetLogicalPos(), c.expected);
  }
}

TEST(ChartModel, LongStreamsScrollScaled) {
  Chart chart(100'000);
  EXPECT_EQ(chart.bar.minimum(), 0);
  EXPECT_EQ(chart.bar.maximum(), 32000);
  EXPECT_EQ(chart.bar.pageStep(), 1);
  EXPECT_DOUBLE_EQ(chart.bar.Factor(), 32000.0 / 99'999);
  // The division gives 49'999.5, cut to 49'999. The other way, 50'000 times the factor is
  // 16000.16, cut to 16000.
  chart.model.OnHScroll(SB_THUMBTRACK, 16000);
  EXPECT_EQ(chart.model.First(), 49'999);  // 16000 / 0.32000…
  chart.bar.SetLogicalPos(50'000);
  EXPECT_EQ(chart.bar.value(), 16000);

  // A shorter stream afterwards is not scaled any more.
  chart.source = FakeChartSource::OfSize(1000, 100, 100);
  // The stream was replaced in place, so the model's pointer still holds, and Reset makes the bar
  // take its range from the new count. A factor of 0 stands for "not scaled".
  chart.model.Reset();
  EXPECT_EQ(chart.bar.Factor(), 0);
  EXPECT_EQ(chart.bar.maximum(), 1000 - 40);
  EXPECT_EQ(chart.bar.pageStep(), 40);
  chart.model.OnHScroll(SB_THUMBTRACK, 300);
  EXPECT_EQ(chart.model.First(), 300);
  EXPECT_EQ(chart.bar.value(), 300);
}

TEST(ChartModel, ClicksFindThePictureUnderThePointer) {
  Chart chart(100, 0);
  chart.model.ScrollTo(20);
  EXPECT_EQ(chart.model.IndexAt(0), 20);
  EXPECT_EQ(chart.model.IndexAt(15), 20);
  EXPECT_EQ(chart.model.IndexAt(16), 21);
  EXPECT_EQ(chart.model.IndexAt(639), 59);
  chart.model.SetZoom(4);
  chart.model.ScrollTo(0);
  EXPECT_EQ(chart.model.IndexAt(99), 99);
  EXPECT_FALSE(chart.model.IndexAt(100));  // right of the last picture
  EXPECT_FALSE(chart.model.IndexAt(-1));
}

TEST(ChartModel, ExtremeFirstPicturesDrawAndFollowSafely) {
  for (int32_t first : {INT32_MAX, INT32_MIN, -1}) {
    Chart chart(100);
    chart.model.ScrollTo(first);
    // Added in 64 bits, because INT32_MAX + 40 does not fit in 32. For -1 the end is 39.
    EXPECT_EQ(chart.model.GetVisibleEnd(), std::min<int64_t>(100, int64_t(first) + 40)) << first;
    EXPECT_FALSE(chart.model.IndexAt(0)) << first;
    chart.source.current = 50;
    chart.model.Refresh(true, false);
    EXPECT_GE(chart.model.First(), 0) << first;
    EXPECT_LE(chart.model.First(), 50) << first;
  }
}

TEST(ChartModel, NothingMovesWithoutAStream) {
  Chart chart(1000);
  chart.model.ScrollTo(100);
  chart.source.open = false;
  chart.model.ScrollTo(5);
  chart.model.OnHScroll(SB_LEFT, 0);
  chart.source.current = 900;
  chart.model.Refresh(true, true);
  EXPECT_EQ(chart.model.First(), 100);
  EXPECT_FALSE(chart.model.IndexAt(0));
}

}  // namespace
