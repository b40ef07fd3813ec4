// The picture buffer, the picture offset, the result picture and the
// pictures' memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "qualitycmp/core/picture_memory.h"
#include "qualitycmp/core/picture_shift.h"
#include "qualitycmp/core/result_picture.h"
#include "qualitycmp/core/video_frame.h"

namespace {

// No call here succeeds, so Size must still be 0 at the end: a refused type must not leave half of
// its settings behind.
TEST(VideoFrame, RefusesUnknownFormatsAndSizesThatAreNotPositive) {
  CVideoFrame frame;
  EXPECT_FALSE(frame.SetType(3, 16, 16));
  EXPECT_FALSE(frame.SetType(CVideoFrame::kYv12, 0, 16));
  EXPECT_FALSE(frame.SetType(CVideoFrame::kUyvy, 16, -2));
  EXPECT_EQ(frame.Size(), 0);
}

TEST(VideoFrame, FillRefusesAShortPictureSoNoStaleBytesShow) {
  CVideoFrame frame;
  // 4 x 2 YV12 takes 8 luma bytes and two chroma planes of 2 bytes, 12 in all, so a length of 11
  // is one byte short.
  ASSERT_TRUE(frame.SetType(CVideoFrame::kYv12, 4, 2));
  std::vector<uint8_t> bytes(12, 7);
  EXPECT_FALSE(frame.Fill(bytes.data(), 11));
  EXPECT_FALSE(frame.Fill(nullptr, 12));
  EXPECT_TRUE(frame.Fill(bytes.data(), 12));
}

TEST(VideoFrame, AssignTakesSizeFormatAndBytes) {
  CVideoFrame from, to;
  // UYVY spends two bytes on each pixel, so 4 x 2 needs the 16 bytes below. Each byte holds its
  // own index, so a copy with shifted or swapped bytes would not match.
  ASSERT_TRUE(from.SetType(CVideoFrame::kUyvy, 4, 2));
  std::vector<uint8_t> bytes(16);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
  ASSERT_TRUE(from.Fill(bytes.data(), 16));
  to.Assign(from);
  EXPECT_EQ(to.Format(), CVideoFrame::kUyvy);
  EXPECT_EQ(to.Width(), 4);
  to.With([&](const uint8_t* b, int64_t size, int, int, int) {
    EXPECT_EQ(std::vector<uint8_t>(b, b + size), bytes);
    return 0;
  });
}

// A writer filling whole pictures of one value while a reader copies them:
// every copy is one picture, never a mix (run under the thread sanitizer).
TEST(VideoFrame, AssignNeverCopiesAHalfWrittenPicture) {
  CVideoFrame shared, copy;
  ASSERT_TRUE(shared.SetType(CVideoFrame::kYv12, 64, 48));
  std::thread writer([&] {
    std::vector<uint8_t> bytes(64 * 48 * 3 / 2);
    for (int k = 0; k < 300; ++k) {
      std::fill(bytes.begin(), bytes.end(), static_cast<uint8_t>(k));
      shared.Fill(bytes.data(), static_cast<int64_t>(bytes.size()));
    }
  });
  for (int k = 0; k < 300; ++k) {
    copy.Assign(shared);
    copy.With([&](const uint8_t* b, int64_t size, int, int, int) {
      // Every byte must equal the first, so a copy torn between pictures k and k + 1 fails. The
      // values wrap after 255, which does no harm because neighbouring pictures still differ.
      EXPECT_EQ(std::count(b, b + size, b[0]), size);
      return 0;
    });
  }
  writer.join();
}

// Samples that name their own place: luma row·16 + column, chroma 200 +
// row·8 + column (per plane, plus 0 or 100).
struct ShiftCase {
  std::string name;
  int format;
  int rows, columns;
};

class PictureShift : public testing::TestWithParam<ShiftCase> {};

// For the 16 x 8 picture luma runs from 1 to 1 + 7 * 16 + 15 = 128. No sample is 0, so a zero in
// the output can only stand for an uncovered place.
uint8_t LumaAt(int r, int c) { return static_cast<uint8_t>(1 + r * 16 + c); }
// The largest value is 130 + 60 + 7 * 8 + 7 = 253, for UYVY with its eight chroma rows, so nothing
// wraps round to 0.
uint8_t ChromaAt(int plane, int r, int c) { return static_cast<uint8_t>(130 + plane * 60 + r * 8 + c); }

TEST_P(PictureShift, MovesContentAndZeroesWhatItUncovers) {
  const auto& p = GetParam();
  const int w = 16, h = 8;
  const bool yv12 = p.format == CVideoFrame::kYv12;
  const int64_t size = CVideoFrame::ByteSize(p.format, w, h);
  // The output starts as 0xEE, so an uncovered sample that ShiftPicture forgets to clear shows up
  // instead of passing as zero.
  std::vector<uint8_t> in(static_cast<size_t>(size)), out(static_cast<size_t>(size), 0xEE);
  // Sample addresses of both formats.
  auto luma = [&](std::vector<uint8_t>& v, int r, int c) -> uint8_t& { return yv12 ? v[r * w + c] : v[2 * (r * w + c) + 1]; };
  // Both formats halve the chroma columns, but only YV12 halves the rows as well: 4 rows of 8
  // samples here against 8 rows of 8 for UYVY.
  const int ch = yv12 ? h / 2 : h, cw = w / 2;
  // In YV12 the planes follow the luma, so plane 1, row 1, column 3 is byte 128 + 32 + 8 + 3 =
  // 171. In UYVY a group of four bytes holds two pixels with chroma at bytes 0 and 2, and the same
  // sample is byte 2 * (16 + 6) + 2 = 46.
  auto chroma = [&](std::vector<uint8_t>& v, int plane, int r, int c) -> uint8_t& {
    return yv12 ? v[w * h + plane * cw * ch + r * cw + c] : v[2 * (r * w + 2 * c) + 2 * plane];
  };
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) luma(in, r, c) = LumaAt(r, c);
  for (int plane = 0; plane < 2; ++plane)
    for (int r = 0; r < ch; ++r)
      for (int c = 0; c < cw; ++c) chroma(in, plane, r, c) = ChromaAt(plane, r, c);
  ShiftPicture(p.format, w, h, in.data(), out.data(), p.rows, p.columns);
  // Positive rows move the content up, positive columns right.
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      // Works backwards from the output place to the input place. With two rows up, output row 0
      // takes input row 2, while output row 6 would need row 8, which does not exist, and so must
      // be zero.
      const int sr = r + p.rows, sc = c - p.columns;
      const uint8_t want = sr >= 0 && sr < h && sc >= 0 && sc < w ? LumaAt(sr, sc) : 0;
      ASSERT_EQ(luma(out, r, c), want) << "luma " << r << "," << c;
    }
  // The division rounds toward zero: three rows down and five columns right move YV12 chroma one
  // row down and two columns right. UYVY chroma has full height and moves all three rows.
  const int cr = yv12 ? p.rows / 2 : p.rows, cc = p.columns / 2;
  for (int plane = 0; plane < 2; ++plane)
    for (int r = 0; r < ch; ++r)
      for (int c = 0; c < cw; ++c) {
        const int sr = r + cr, sc = c - cc;
        const uint8_t want = sr >= 0 && sr < ch && sc >= 0 && sc < cw ? ChromaAt(plane, sr, sc) : 0;
        ASSERT_EQ(chroma(out, plane, r, c), want) << "chroma " << plane << " " << r << "," << c;
      }
}

// The odd offsets test the chroma rounding in both formats. The offset of 100 rows and -100
// columns leaves nothing of the picture, so the whole output must be zero and no sample may be
// read from outside the input.
INSTANTIATE_TEST_SUITE_P(
    Offsets, PictureShift,
    testing::Values(ShiftCase{"Yv12TwoRowsUp", CVideoFrame::kYv12, 2, 0},
                    ShiftCase{"Yv12FourColumnsLeft", CVideoFrame::kYv12, 0, -4},
                    ShiftCase{"Yv12ThreeDownFiveRight", CVideoFrame::kYv12, -3, 5},
                    ShiftCase{"UyvyTwoRowsUp", CVideoFrame::kUyvy, 2, 0},
                    ShiftCase{"UyvyFourColumnsLeft", CVideoFrame::kUyvy, 0, -4},
                    ShiftCase{"UyvyThreeDownFiveRight", CVideoFrame::kUyvy, -3, 5},
                    ShiftCase{"Yv12BeyondThePicture", CVideoFrame::kYv12, 100, -100},
                    ShiftCase{"UyvyNone", CVideoFrame::kUyvy, 0, 0}),
    [](const auto& info) { return info.param.name; });

// Checks the edge against fixed row numbers, without the source arithmetic of the test above. Of
// six luma rows 4 and 5 become zero and row 3 keeps its content; of three chroma rows only row 2
// becomes zero.
TEST(PictureShift, TwoRowsUpLeavesTheLastLumaRowsAndTheLastChromaRowZero) {
  const int w = 8, h = 6;
  std::vector<uint8_t> in(w * h * 3 / 2, 9), out(in.size(), 1);
  ShiftPicture(CVideoFrame::kYv12, w, h, in.data(), out.data(), 2, 0);
  for (int c = 0; c < w; ++c) {
    EXPECT_EQ(out[(h - 1) * w + c], 0);
    EXPECT_EQ(out[(h - 2) * w + c], 0);
    EXPECT_EQ(out[(h - 3) * w + c], 9);
  }
  for (int plane = 0; plane < 2; ++plane)
    for (int c = 0; c < w / 2; ++c) {
      // The chroma planes start at byte 48 and at byte 60, since each holds three rows of four
      // samples.
      const int base = w * h + plane * (w / 2) * (h / 2);
      EXPECT_EQ(out[base + (h / 2 - 1) * (w / 2) + c], 0);
      EXPECT_EQ(out[base + (h / 2 - 2) * (w / 2) + c], 9);
    }
}

TEST(ResultPicture, IdenticalPicturesCompareBlack) {
  const int w = 8, h = 4;
  std::vector<uint8_t> a(w * h * 3 / 2), b;
  for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<uint8_t>(i * 37);
  b = a;
  // The result goes over the first input, so this also demands that DifferencePicture can work in
  // place.
  DifferencePicture(a.data(), b.data(), a.data(), a.size());
  // Starting from 0x55 makes a pixel that is never written fail the check for black. The fourth
  // byte of each pixel is not checked.
  std::vector<uint8_t> bits(w * h * 4, 0x55);
  ASSERT_EQ(ConvertToRgb32(CVideoFrame::kYv12, w, h, a.data(), bits.data(), 4 * w, kChannelYuv), S_OK);
  ComparisonBands(bits.data(), 4 * w, w, h);
  for (int i = 0; i < w * h; ++i) {
    EXPECT_EQ(bits[4 * i], 0);
    EXPECT_EQ(bits[4 * i + 1], 0);
    EXPECT_EQ(bits[4 * i + 2], 0);
  }
}

// The expected colour is in memory order: blue, green, red.
struct BandCase {
  std::string name;
  int f;
  std::array<int, 3> bgr;
};

class ComparisonBand : public testing::TestWithParam<BandCase> {};

TEST_P(ComparisonBand, ColoursTheBandValue) {
  // None of the table's colours contains 1, 2 or 3, so a component left unwritten is noticed.
  uint8_t bgr[3] = {1, 2, 3};
  ComparisonBandColour(GetParam().f, bgr);
  EXPECT_EQ(bgr[0], GetParam().bgr[0]);
  EXPECT_EQ(bgr[1], GetParam().bgr[1]);
  EXPECT_EQ(bgr[2], GetParam().bgr[2]);
}

// 600 lies 88 above 512, so with full green its blue falls to 255 - 88 = 167. Values out of range
// are clamped rather than wrapped: a negative one is black, and 5000 gets the colour of 1024, not
// the red of 1279.
INSTANTIATE_TEST_SUITE_P(Bands, ComparisonBand,
                         testing::Values(BandCase{"Identical", 0, {0, 0, 0}},
                                         BandCase{"Blue", 200, {200, 0, 0}},
                                         BandCase{"F511HasNoGreen", 511, {255, 0, 0}},
                                         BandCase{"Cyan", 600, {255 - (600 & 255), 255, 0}},
                                         BandCase{"F767IsBand4", 767, {0, 255, 0}},
                                         BandCase{"F1024IsBand5", 1024, {0, 255, 255}},
                                         BandCase{"Red", 1279, {0, 0, 255}},
                                         BandCase{"NegativeIsBlack", -300, {0, 0, 0}},
                                         BandCase{"AboveTheTopIsTheTop", 5000, {0, 255, 255}}),
                         [](const auto& info) { return info.param.name; });

TEST(ResultPicture, BandsColourEveryGreenValueAsTheBandFormula) {
  const int w = 256, h = 2;
  std::vector<uint8_t> bits(w * h * 4);
  // Only green is set, and each row runs once through all 256 values. Blue and red stay 0, so the
  // bands have to take their value from green alone, and the second row shows that the pitch is
  // followed.
  for (int i = 0; i < w * h; ++i) bits[4 * i + 1] = static_cast<uint8_t>(i % w);
  ComparisonBands(bits.data(), 4 * w, w, h);
  for (int i = 0; i < w * h; ++i) {
    uint8_t bgr[3];
    ComparisonColour(i % w, bgr);
    ASSERT_EQ(bits[4 * i], bgr[0]) << i;
    ASSERT_EQ(bits[4 * i + 1], bgr[1]) << i;
    ASSERT_EQ(bits[4 * i + 2], bgr[2]) << i;
  }
}

TEST(ResultPicture, GreenBelowIdenticalDoesNotWrapIntoColours) {
  uint8_t bgr[3];
  ComparisonColour(20, bgr);
  // The OR is 0 only when all three components are 0.
  EXPECT_EQ(bgr[0] | bgr[1] | bgr[2], 0);
}

// The two flags say which side of the rectangle must come out zero. The default rectangle lies
// clear of every edge of the 10 x 6 picture.
struct CropCase {
  std::string name;
  int mode;
  bool blankInside, blankOutside;
  int x1 = 2, y1 = 1, x2 = 5, y2 = 4;
};

class CropBlanking : public testing::TestWithParam<CropCase> {};

TEST_P(CropBlanking, BlanksTheSideTheModeNames) {
  const int w = 10, h = 6;
  std::vector<uint8_t> bits(w * h * 4, 0x77);
  const CropCase& p = GetParam();
  BlankCrop(bits.data(), 4 * w, w, h, p.mode, p.x1, p.y1, p.x2, p.y2);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      // The right and bottom limits are exclusive: 2, 1, 5, 4 covers columns 2 to 4 and rows 1 to
      // 3. With x1 equal to x2 no pixel is inside, so every pixel follows the outside flag.
      const bool inside = c >= p.x1 && c < p.x2 && r >= p.y1 && r < p.y2;
      const bool blank = inside ? GetParam().blankInside : GetParam().blankOutside;
      // Blanking clears all four bytes of a pixel, the unused fourth one included.
      for (int k = 0; k < 4; ++k) ASSERT_EQ(bits[4 * (r * w + c) + k], blank ? 0 : 0x77) << r << "," << c;
    }
}

// The edge cases touch the picture's borders, where an inclusive limit would run past a row or
// past the last row. The empty cases share one rectangle without columns, so only the mode decides
// between blanking everything and nothing.
INSTANTIATE_TEST_SUITE_P(Modes, CropBlanking,
                         testing::Values(CropCase{"NotUse", kCropNotUse, false, false},
                                         CropCase{"Normal", kCropNormal, false, true},
                                         CropCase{"Inverse", kCropInverse, true, false},
                                         CropCase{"NormalAtTheEdges", kCropNormal, false, true, 0, 0, 10, 3},
                                         CropCase{"InverseAtTheEdges", kCropInverse, true, false, 7, 2, 10, 6},
                                         CropCase{"NormalEmptyBlanksAll", kCropNormal, false, true, 4, 2, 4, 5},
                                         CropCase{"InverseEmptyBlanksNone", kCropInverse, true, false, 4, 2, 4, 5}),
                         [](const auto& info) { return info.param.name; });

struct ConvertCase {
  std::string name;
  int format, width, channel;
  bool nullBits;
  HRESULT result;
};

class ConvertResult : public testing::TestWithParam<ConvertCase> {};

TEST_P(ConvertResult, AnswersTheErrorCodeOfItsArguments) {
  const auto& p = GetParam();
  // The picture has the 64 bytes that 8 x 4 UYVY needs, which also covers the 48 of YV12. The
  // pitch of 32 is 8 pixels of 4 bytes.
  std::vector<uint8_t> picture(8 * 4 * 2, 128), bits(8 * 4 * 4);
  EXPECT_EQ(ConvertToRgb32(p.format, p.width, 4, picture.data(), p.nullBits ? nullptr : bits.data(), 32, p.channel),
            p.result);
}

// Each failing row breaks one argument only, so the expected code does not depend on the order in
// which the arguments are checked.
INSTANTIATE_TEST_SUITE_P(
    Codes, ConvertResult,
    testing::Values(ConvertCase{"Yv12Colour", CVideoFrame::kYv12, 8, kChannelYuv, false, S_OK},
                    ConvertCase{"UyvyV", CVideoFrame::kUyvy, 8, kChannelV, false, S_OK},
                    ConvertCase{"ZeroWidth", CVideoFrame::kYv12, 0, kChannelY, false, E_FAIL},
                    ConvertCase{"NullBits", CVideoFrame::kUyvy, 8, kChannelY, true, E_POINTER},
                    ConvertCase{"OtherFormat", 0, 8, kChannelY, false, E_NOTIMPL},
                    ConvertCase{"OtherChannel", CVideoFrame::kYv12, 8, 4, false, E_FAIL}),
    [](const auto& info) { return info.param.name; });

// Grey channels: YV12's U channel is the plane right after Y (the V
// samples), UYVY's U channel is byte 2 of each group.
TEST(ResultPicture, GreyChannelsTakeTheirPlane) {
  const int w = 4, h = 2;
  std::vector<uint8_t> yv12 = {10, 11, 12, 13, 14, 15, 16, 17, /*second*/ 50, 51, /*third*/ 90, 91};
  std::vector<uint8_t> bits(w * h * 4);
  ASSERT_EQ(ConvertToRgb32(CVideoFrame::kYv12, w, h, yv12.data(), bits.data(), 4 * w, kChannelU), S_OK);
  // The three checks read blue, green and red at different pixels, since grey must fill all of
  // them. Chroma sample 51 covers columns 2 and 3 of both rows, so it appears at pixel 2 of row 0
  // and at pixel 3 of row 1.
  EXPECT_EQ(bits[0], 50);
  EXPECT_EQ(bits[4 * 2 + 1], 51);
  EXPECT_EQ(bits[4 * (w + 3) + 2], 51);
  std::vector<uint8_t> uyvy = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  ASSERT_EQ(ConvertToRgb32(CVideoFrame::kUyvy, w, h, uyvy.data(), bits.data(), 4 * w, kChannelU), S_OK);
  // Pixels 0 and 1 share the first group, whose byte 2 is 3; pixel 2 opens the second group, whose
  // byte 2 is 7.
  EXPECT_EQ(bits[0], 3);
  EXPECT_EQ(bits[4 * 2], 7);
  ASSERT_EQ(ConvertToRgb32(CVideoFrame::kUyvy, w, h, uyvy.data(), bits.data(), 4 * w, kChannelY), S_OK);
  // UYVY luma sits at the odd bytes: pixel 1 is byte 3 with value 4, and the first pixel of row 1
  // is byte 8 + 1 with value 10.
  EXPECT_EQ(bits[4 * 1], 4);
  EXPECT_EQ(bits[4 * (w + 0)], 10);
}

// The result drawn a strip at a time, in one part or several, against the
// four passes over the whole picture it replaces, on random, extreme and
// identical pairs.
struct DifferenceCase {
  std::string name;
  int format, width, height;
  std::vector<int> channels = {kChannelYuv, kChannelY, kChannelU, kChannelV};
};

class DrawnDifference : public testing::TestWithParam<DifferenceCase> {};

TEST_P(DrawnDifference, EqualsTheWholePicturePasses) {
  const DifferenceCase& p = GetParam();
  const size_t size = static_cast<size_t>(CVideoFrame::ByteSize(p.format, p.width, p.height));
  // The seed comes from the size alone, so a failing case fails again with the same pictures.
  std::mt19937 random(static_cast<unsigned>(p.width * 131 + p.height));
  std::vector<std::pair<std::vector<uint8_t>, std::vector<uint8_t>>> pairs;
  std::vector<uint8_t> a(size), b(size);
  for (auto& v : a) v = static_cast<uint8_t>(random());
  for (auto& v : b) v = static_cast<uint8_t>(random());
  pairs.emplace_back(a, b);
  // This pair and the next give the largest difference in both directions, where a sum or a clamp
  // that is off by one would show.
  pairs.emplace_back(std::vector<uint8_t>(size, 0), std::vector<uint8_t>(size, 255));
  pairs.emplace_back(std::vector<uint8_t>(size, 255), std::vector<uint8_t>(size, 0));
  pairs.emplace_back(a, a);
  // No crop, one across strips, one past the picture, one inside out.
  const std::array<std::array<int, 5>, 4> crops = {{{kCropNotUse, 0, 0, 0, 0},
                                                    {kCropNormal, 2, 3, p.width - 3, p.height - 1},
                                                    {kCropInverse, -4, 15, p.width + 9, p.height + 20},
                                                    {kCropNormal, 6, 17, 2, 5}}};
  // One scratch buffer serves every call, whatever the channel, crop or number of parts, so
  // DrawDifference must not rely on what an earlier call left in it.
  std::vector<uint8_t> difference(size), scratch;
  for (const int channel : p.channels)
    for (const bool comparison : {false, true})
      for (const auto& crop : crops)
        for (const int parts : {1, 2, 3})
          for (size_t k = 0; k < pairs.size(); ++k) {
            const auto& [first, second] = pairs[k];
            // With two parts each row gets 12 spare bytes, so a drawing that takes the pitch to be
            // 4 * width fails.
            const ptrdiff_t pitch = 4 * ptrdiff_t{p.width} + (parts == 2 ? 12 : 0);
            // Both buffers start with the same filler and are compared whole, so a stray write
            // into the spare bytes at a row's end is caught too.
            std::vector<uint8_t> expected(static_cast<size_t>(pitch) * p.height, 0x5A), drawn = expected;
            DifferencePicture(first.data(), second.data(), difference.data(), size);
            ASSERT_EQ(ConvertToRgb32(p.format, p.width, p.height, difference.data(), expected.data(), pitch, channel),
                      S_OK);
            if (comparison) ComparisonBands(expected.data(), pitch, p.width, p.height);
            BlankCrop(expected.data(), pitch, p.width, p.height, crop[0], crop[1], crop[2], crop[3], crop[4]);
            const ResultLook look{channel, comparison, crop[0], crop[1], crop[2], crop[3], crop[4]};
            // The parts run one after another and together must cover each row. A picture of one
            // row is also split in three, and every call must still answer S_OK.
            for (int part = 0; part < parts; ++part)
              ASSERT_EQ(DrawDifference(p.format, p.width, p.height, first.data(), second.data(), size, drawn.data(),
                                       pitch, look, part, parts, &scratch),
                        S_OK);
            ASSERT_EQ(drawn, expected) << "channel " << channel << " comparison " << comparison << " crop "
                                       << crop[0] << " parts " << parts << " pair " << k;
          }
}

// Heights of 16, 17, 18 and 33 end at a multiple of 16 or just past it, where a short last strip
// has to be handled. Widths of 10, 30 and 1922 are no multiples of 4, which leaves pixels over for
// code that takes several at once. The odd YV12 height is tested in full colour only.
INSTANTIATE_TEST_SUITE_P(
    Layouts, DrawnDifference,
    testing::Values(DifferenceCase{"Yv12TwoRows", CVideoFrame::kYv12, 8, 2},
                    DifferenceCase{"Yv12OneStrip", CVideoFrame::kYv12, 8, 16},
                    DifferenceCase{"Yv12StripAndTwoRows", CVideoFrame::kYv12, 10, 18},
                    DifferenceCase{"Yv12Ragged", CVideoFrame::kYv12, 30, 50},
                    DifferenceCase{"Yv12Wide", CVideoFrame::kYv12, 1922, 36},
                    DifferenceCase{"Yv12OddHeightWhole", CVideoFrame::kYv12, 16, 7, {kChannelYuv}},
                    DifferenceCase{"UyvyOneRow", CVideoFrame::kUyvy, 8, 1},
                    DifferenceCase{"UyvyStripAndOneRow", CVideoFrame::kUyvy, 16, 17},
                    DifferenceCase{"UyvyRagged", CVideoFrame::kUyvy, 40, 33}),
    [](const auto& info) { return info.param.name; });

// Pictures start black: the memory is zeroed whatever was there before,
// across the large pages and the small ones at either end.
TEST(PictureMemory, LargePictureBitsAreZeroedEachTime) {
  for (const size_t bytes : {size_t{1}, size_t{4096}, size_t{3} * 1024 * 1024 + 5, size_t{1920} * 1080 * 4,
                             size_t{20} * 1024 * 1024 + 12}) {
    // The first round fills its memory with 0xA5 before giving it back. If the second round gets
    // the same memory again, bytes that were not cleared are counted.
    for (int round = 0; round < 2; ++round) {
      PictureBits bits = AllocateLargePictureBits(bytes);
      ASSERT_NE(bits, nullptr) << bytes;
      size_t nonZero = 0;
      for (size_t i = 0; i < bytes; ++i) nonZero += bits[i] != 0;
      EXPECT_EQ(nonZero, 0u) << bytes << " round " << round;
      std::fill(bits.get(), bits.get() + bytes, uint8_t{0xA5});
    }
  }
  // A size that cannot be had is refused before any allocation is tried (a
  // sanitizer build would stop at an allocation that large).
  EXPECT_EQ(AllocateLargePictureBits(SIZE_MAX), nullptr);
}

}  // namespace
