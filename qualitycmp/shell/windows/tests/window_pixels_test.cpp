// What the windows show, pixel for pixel: each source's window against the
// channel conversion of its shown picture (with the crop outline), and the
// "Result" window of a session against the difference it must colour.

#include <gtest/gtest.h>


#include "qualitycmp/core/result_picture.h"
#include "qualitycmp/core/tests/session_fixture.h"
#include "qualitycmp/graph/source_graph.h"
#include "qualitycmp/graph/tests/graph_components.h"
#include "qualitycmp/graph/tests/source_events.h"
#include "qualitycmp/shell/windows/source_window_factory.h"
#include "qualitycmp/shell/windows/tests/window_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

using windows_test::FirstDifference;
using windows_test::Grabbed;
using windows_test::Spin;

// Four blocks of 16 across and three down, which the block arithmetic in the tests below relies
// on.
constexpr int kW = 64, kH = 48;

// With the defaults nothing is raised, so two calls give identical pictures. Otherwise the block
// at column bx, row by has its luma raised.
std::vector<uint8_t> Yv12Picture(int bx = -1, int by = -1, int raise = 0) {
  return windows_test::Yv12Picture(kW, kH, bx, by, raise);
}

using windows_test::WriteFile;

// Copies the bytes while the callback runs, so the result does not depend on the frame afterwards.
std::vector<uint8_t> Bytes(const CVideoFrame& picture) {
  return picture.With([](const uint8_t* b, int64_t size, int, int, int) { return std::vector<uint8_t>(b, b + size); });
}

// The picture as a window should show it for one channel, 4 bytes a pixel and 4 * 64 = 256 bytes a
// row. A failed conversion is recorded, but the buffer is still returned.
std::vector<uint8_t> Converted(const std::vector<uint8_t>& yv12, int channel) {
  std::vector<uint8_t> rgb(size_t(kW) * kH * 4);
  EXPECT_EQ(ConvertToRgb32(CVideoFrame::kYv12, kW, kH, yv12.data(), rgb.data(), 4 * kW, channel), S_OK);
  return rgb;
}

// Plays a source one picture at a time into a window made by the factory, so a test knows exactly
// which picture should be on the screen.
class SourceWindowPixels : public testing::Test {
 protected:
  // Source `number` playing `path` into its window; the window once it
  // shows the first picture.
  CSourceWindow* Play(CSourceGraph& source, int number, const std::string& path) {
    EXPECT_EQ(source.OpenRawFile(path, kW, kH, "YV12"), S_OK);
    // The whole picture compared, as the session sets it: no outline.
    if (outline_.mode == 0) source.SetOutline({0, 0, kW, kH, 0});
    source.Stop(1);
    // The window is looked for only after a first picture has come through. Outline and channel
    // therefore have to be set earlier if that picture is to carry them.
    Next(source);
    if (!Spin([&] { return factory.Window(number) != nullptr; })) return nullptr;
    CSourceWindow* window = factory.Window(number);
    window->show();
    return window;
  }
  // One more picture through.
  void Next(CSourceGraph& source) {
    // The count is taken before the release. Taken after it, a picture that arrived at once would
    // be counted as already seen, and the wait would miss it.
    const size_t seen = events.Count();
    source.Release();
    const auto event = events.Next(seen);
    // A failed assertion here leaves only this method: the test is marked as failed, but its
    // caller goes on.
    ASSERT_TRUE(event);
    ASSERT_EQ(event->kind, SourceEvent::Kind::kPicture);
  }
  // Waits until the window shows `expected`; the difference otherwise.
  std::string Shows(CSourceWindow& window, const std::vector<uint8_t>& expected) {
    // Each try overwrites the text, so an empty string means a match, and a wait that runs out
    // returns the last difference found.
    std::string difference;
    Spin([&] {
      QCoreApplication::processEvents();
      difference = FirstDifference(Grabbed(window), expected, kW, kH);
      return difference.empty();
    }, 5000);
    return difference;
  }

  // The sources are local to the tests and hold pointers into these members, so they are gone
  // before the members are destroyed.
  graph_test::RegisteredComponents components;
  test_support::TempDir dir;
  graph_test::SourceEvents events;
  SourceWindowFactory factory{nullptr};
  // A test that draws an outline also stores it here, to keep Play from replacing it with the
  // plain whole picture.
  SourceOutline outline_;
};

TEST_F(SourceWindowPixels, EveryChannelShowsItsConversionOfThePicture) {
  const std::string path = dir.File("first.yuv");
  const auto picture = Yv12Picture();
  WriteFile(path, picture, 8);
  CSourceGraph source(1, &events, factory.Surfaces());
  CSourceWindow* window = Play(source, 1, path);
  ASSERT_TRUE(window);
  EXPECT_EQ(window->pos(), QPoint(0, 0));
  // Establishes that the source delivers the file's bytes unchanged, so a later mismatch lies in
  // the conversion or the painting.
  ASSERT_EQ(Bytes(source.LatestPicture()), picture);
  for (int channel : {kChannelYuv, kChannelY, kChannelU, kChannelV}) {
    source.SetChannel(channel);
    // A new channel is checked on the next picture. Play takes one and the loop four, and the file
    // is written with enough for all five.
    Next(source);
    EXPECT_EQ(Shows(*window, Converted(picture, channel)), "") << "channel " << channel;
  }
}

TEST_F(SourceWindowPixels, ChannelUShowsThePlaneAfterLumaDoubledBothWays) {
  const std::string path = dir.File("first.yuv");
  const auto picture = Yv12Picture();
  WriteFile(path, picture, 2);
  CSourceGraph source(1, &events, factory.Surfaces());
  // Set before Play, so the first picture already shows this channel.
  source.SetChannel(kChannelU);
  CSourceWindow* window = Play(source, 1, path);
  ASSERT_TRUE(window);
  ASSERT_TRUE(Spin([&] { return FirstDifference(Grabbed(*window), Converted(picture, kChannelU), kW, kH).empty(); }));
  const QImage shown = Grabbed(*window);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      // The expected value is read straight from the file's bytes and not through the conversion,
      // which checks the conversion itself. Luma takes 64 * 48 = 3072 bytes, then come rows of 32
      // samples, each covering 2 by 2 pixels. For x = 5, y = 3 the index is 3072 + 1 * 32 + 2 =
      // 3106.
      const int sample = picture[size_t(kW) * kH + size_t(y / 2) * (kW / 2) + x / 2];
      ASSERT_EQ(shown.pixel(x, y) & 0xFFFFFF, qRgb(sample, sample, sample) & 0xFFFFFF) << x << "," << y;
    }
}

TEST_F(SourceWindowPixels, OutlineIsDrawnInBothSourceWindows) {
  const auto picture = Yv12Picture();
  WriteFile(dir.File("a.yuv"), picture, 4);
  WriteFile(dir.File("b.yuv"), picture, 4);
  CSourceGraph first(1, &events, factory.Surfaces());
  CSourceGraph second(2, &events, factory.Surfaces());
  const SourceOutline outline{8, 6, 40, 30, 1};
  // Without this, Play would set the whole picture with mode 0 and no outline would be drawn.
  outline_ = outline;
  for (CSourceGraph* source : {&first, &second}) {
    source->SetOutline(outline);
    source->SetChannel(kChannelY);
  }
  CSourceWindow* one = Play(first, 1, dir.File("a.yuv"));
  CSourceWindow* two = Play(second, 2, dir.File("b.yuv"));
  ASSERT_TRUE(one && two);
  EXPECT_EQ(two->pos(), QPoint(150, 0));
  // The outline: white luma just outside the left and top edges and on
  // the right and bottom ones.
  auto expected = picture;
  auto mark = [&](int x, int y) { expected[size_t(y) * kW + x] = 255; };
  // For the outline 8, 6, 40, 30 this marks columns 7 and 40 from row 6 to 30. The next loop marks
  // rows 5 and 30 from column 8 to 40, so the corner at (7, 5) stays unmarked.
  for (int y = outline.y1; y <= outline.y2; ++y) mark(outline.x1 - 1, y), mark(outline.x2, y);
  for (int x = outline.x1; x <= outline.x2; ++x) mark(x, outline.y1 - 1), mark(x, outline.y2);
  // The marks are made in the luma plane before the conversion, so the model goes through the same
  // steps as a picture with the outline drawn in.
  const auto rgb = Converted(expected, kChannelY);
  EXPECT_EQ(Shows(*one, rgb), "");
  EXPECT_EQ(Shows(*two, rgb), "");
  EXPECT_EQ(Grabbed(*one).pixel(outline.x1 - 1, 10) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(SourceWindowPixels, WindowGoesWithItsSource) {
  const std::string path = dir.File("first.yuv");
  WriteFile(path, Yv12Picture(), 2);
  // Held by pointer so that it can be destroyed in the middle of the test, while the factory lives
  // on to be asked about the window.
  auto source = std::make_unique<CSourceGraph>(1, &events, factory.Surfaces());
  ASSERT_TRUE(Play(*source, 1, path));
  source.reset();
  // The window is waited for, as it need not be gone the moment the source is.
  EXPECT_TRUE(Spin([&] { return factory.Window(1) == nullptr; }));
}

// The "Result" window over a session comparing two raw files.
class ResultWindowPixels : public testing::Test {
 protected:
  ResultWindowPixels() {
    // Stored before any session exists, since Compare makes its session load these settings.
    session_test::StoreRawSettings(kW, kH, "YV12", ";PSNR;");
    plugins.Load(QUALITYCMP_PLUGIN_DIR, [](const std::string& m) { ADD_FAILURE() << m; });
  }

  // The result of the first pair of `first` against `second`, shown in a
  // "Result" window; the grabbed window and the session's picture.
  std::pair<QImage, std::vector<uint8_t>> Compare(const std::vector<uint8_t>& first,
                                                   const std::vector<uint8_t>& second, int visualisation,
                                                   int cropMode = kCropNotUse, CropTexts crop = {}) {
    WriteFile(dir.File("first.yuv"), first, 3);
    WriteFile(dir.File("second.yuv"), second, 3);
    // Declared before the session, which keeps a pointer to it and must be destroyed first.
    session_test::RecordingPrompter prompter;
    SablemereSession session(&plugins, &prompter);
    session.LoadSettings(true);
    session.SetVisualisation(visualisation);
    session.OpenFirstSource(dir.File("first.yuv"), "yuv", true);
    session.OpenSecondSource(dir.File("second.yuv"), "yuv", true);
    // The crop comes after both sources are open and before the step, so the pair that the step
    // computes already has it.
    session.SetCrop(cropMode, crop);
    session.StepBoth();
    // The result is read only when the session is idle; earlier it could belong to no pair or to
    // an unfinished one.
    session_test::WaitIdle(session);
    const auto result = session.ResultPicture();
    EXPECT_EQ(result.size(), size_t(kW) * kH * 4);
    // The test makes this window itself and hands it the published result, so painting is checked
    // without the main dialog.
    CSourceWindow window(CSourceWindow::kResultNumber, kW, kH, nullptr);
    EXPECT_TRUE(window.Create("Result", 350));
    window.show();
    EXPECT_TRUE(window.ShowHeld(session.PublishedResult()));
    QImage shown;
    // A wait that runs out is not reported here. The last grab is returned either way, and the
    // callers compare it with the result themselves.
    Spin([&] {
      shown = Grabbed(window);
      return FirstDifference(shown, result, kW, kH).empty();
    }, 5000);
    EXPECT_TRUE(prompter.Messages().empty());
    return {shown, result};
  }

  MetricPluginHost plugins;
  test_support::TempDir dir;
};

// The match with the session's picture is not enough, as both could be wrong alike, so each pixel
// is also required to be black.
TEST_F(ResultWindowPixels, ComparisonOfIdenticalSourcesIsBlack) {
  const auto [shown, result] = Compare(Yv12Picture(), Yv12Picture(), SablemereSession::kComparison);
  EXPECT_EQ(FirstDifference(shown, result, kW, kH), "");
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) ASSERT_EQ(shown.pixel(x, y) & 0xFFFFFF, 0u) << x << "," << y;
}

TEST_F(ResultWindowPixels, ComparisonColoursExactlyTheChangedLumaBlock) {
  const auto [shown, result] = Compare(Yv12Picture(), Yv12Picture(2, 1, 40), SablemereSession::kComparison);
  EXPECT_EQ(FirstDifference(shown, result, kW, kH), "");
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      // Block column 2, row 1 covers x 32 to 47 and y 16 to 31. Each pixel in it must be coloured,
      // and a single coloured pixel outside it fails the test.
      const bool inBlock = x / 16 == 2 && y / 16 == 1;
      const QRgb pixel = shown.pixel(x, y) & 0xFFFFFF;
      if (inBlock)
        ASSERT_NE(pixel, 0u) << x << "," << y;
      else
        ASSERT_EQ(pixel, 0u) << x << "," << y;
    }
}

// The crop mode and the side it blanks: true when the inside of the crop goes black, false when
// the outside does.
struct CropCase {
  const char* name;
  int mode;
  bool blankInside;
};

// The fixture is already a testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class ResultCropPixels : public ResultWindowPixels, public testing::WithParamInterface<CropCase> {};

TEST_P(ResultCropPixels, BlanksTheSideOfTheCropItsModeNames) {
  // Every pixel differs, so every pixel not blanked shows.
  auto second = Yv12Picture();
  // Only luma is changed. The sum wraps at 256, so 230 becomes 24, but adding 50 can never give
  // the old value back.
  for (size_t i = 0; i < size_t(kW) * kH; ++i) second[i] = uint8_t(second[i] + 50);
  const auto [shown, result] =
      Compare(Yv12Picture(), second, SablemereSession::kSubtraction, GetParam().mode, CropTexts{"16", "8", "48", "40"});
  EXPECT_EQ(FirstDifference(shown, result, kW, kH), "");
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      // The right and bottom edges are not part of the crop: 16 to 48 means columns 16 to 47, and
      // 8 to 40 means rows 8 to 39.
      const bool inside = x >= 16 && x < 48 && y >= 8 && y < 40;
      const bool blank = (shown.pixel(x, y) & 0xFFFFFF) == 0;
      // With blankInside false, a pixel inside gives false and must show, and one outside gives
      // true and must be black. With blankInside true the two sides change places.
      ASSERT_EQ(blank, inside == GetParam().blankInside) << x << "," << y;
    }
}

// Both modes run over the same pair and the same crop, so their black areas must be exact
// opposites.
INSTANTIATE_TEST_SUITE_P(Modes, ResultCropPixels,
                         testing::Values(CropCase{"NormalBlanksOutside", kCropNormal, false},
                                         CropCase{"InverseBlanksInside", kCropInverse, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
