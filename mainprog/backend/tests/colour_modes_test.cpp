/*
 * Compares ConvertPicture with an independent per-pixel model of the conversion, written out in
 * the R, G and B helpers. A real CIF picture is fed in as YV12 and as UYVY through the four modes,
 * and its full-colour result is also compared with what the yuv2rgb kernel gives when called
 * directly. Small and odd sizes use a generated byte pattern, with the test working out for itself
 * where a pixel's luma and chroma lie. Marker bytes in the output reveal writes outside the
 * pixels. Refused calls and the row reordering of SeparateFields come last.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "mainprog/backend/render/colour_modes.h"
#include "mainprog/backend/tests/cif_pictures.h"
#include "mainprog/backend/tests/video_types.h"
#include "yuv2rgb/yuv2rgb.h"

namespace {

using namespace pelisk_test;

// BT.601 studio range as the conversion is defined: floored shifts, then
// held to 0..255.
uint8_t Clamp(int sum) { return uint8_t(std::clamp(sum >> 8, 0, 255)); }
// The coefficients are scaled by 256, and the added 128 rounds to nearest. For y = 235 and v = 128
// the sum is 298 * 219 + 128 = 65390, which shifts down to 255; without the 128 it would give 254.
// For y = 16 the result is 0.
uint8_t R(int y, int, int v) { return Clamp(298 * (y - 16) + 409 * (v - 128) + 128); }
uint8_t G(int y, int u, int v) { return Clamp(298 * (y - 16) - 208 * (v - 128) - 100 * (u - 128) + 128); }
uint8_t B(int y, int u, int) { return Clamp(298 * (y - 16) + 516 * (u - 128) + 128); }

// Filled into the output before converting, so a byte that still holds it afterwards counts as not
// written.
constexpr uint8_t kUntouched = 0xEE;

struct ModeCase {
  const char* name;
  PictureFormat format;
  int32_t mode;
};

class ColourModeOnCif : public testing::TestWithParam<ModeCase> {};

TEST_P(ColourModeOnCif, EveryPixelFollowsTheModesRuleAndTheRowPaddingStaysAlone) {
  const ModeCase& c = GetParam();
  const CifPicture cif = LoadCifPicture();
  // LoadCifPicture returns empty planes when the file is too short, and reading pixels from them
  // would run out of bounds.
  ASSERT_FALSE(cif.y.empty());
  CQuorvelVideoSample sample;
  FillSample(sample, c.format, kCifWidth, kCifHeight, c.format == PictureFormat::kYv12 ? cif.Yv12() : cif.Uyvy());
  // A row holds 352 * 4 = 1408 bytes of pixels and 12 of padding, so a converter that ignores the
  // pitch and packs its rows goes wrong from the second row on.
  const ptrdiff_t pitch = kCifWidth * 4 + 12;
  std::vector<uint8_t> out(size_t(pitch) * kCifHeight, kUntouched);
  ASSERT_EQ(ConvertPicture(sample, c.mode, out.data(), pitch), S_OK);
  for (int r = 0; r < kCifHeight; ++r) {
    for (int x = 0; x < kCifWidth; ++x) {
      const uint8_t* p = &out[size_t(r * pitch + x * 4)];
      const int y = cif.Y(x, r), u = cif.U(x, r), v = cif.V(x, r);
      // Expected bytes in memory order: blue, green, red, then the fourth byte. Full colour writes
      // 0 there, while the single-plane modes must leave it as it was.
      uint8_t want[4];
      switch (c.mode) {
        case 0: want[0] = B(y, u, v), want[1] = G(y, u, v), want[2] = R(y, u, v), want[3] = 0; break;
        case 1: want[0] = want[1] = want[2] = uint8_t(y), want[3] = kUntouched; break;
        case 2: want[0] = want[1] = want[2] = uint8_t(u), want[3] = kUntouched; break;
        default: want[0] = want[1] = want[2] = uint8_t(v), want[3] = kUntouched; break;
      }
      // ASSERT stops at the first wrong pixel; one systematic error could otherwise print up to
      // 101376 messages.
      ASSERT_TRUE(std::equal(want, want + 4, p)) << "pixel " << x << "," << r;
    }
    for (ptrdiff_t i = kCifWidth * 4; i < pitch; ++i) ASSERT_EQ(out[size_t(r * pitch + i)], kUntouched);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, ColourModeOnCif,
                         testing::Values(ModeCase{"Yv12FullColour", PictureFormat::kYv12, 0},
                                         ModeCase{"Yv12Luma", PictureFormat::kYv12, 1},
                                         ModeCase{"Yv12U", PictureFormat::kYv12, 2},
                                         ModeCase{"Yv12V", PictureFormat::kYv12, 3},
                                         ModeCase{"UyvyFullColour", PictureFormat::kUyvy, 0},
                                         ModeCase{"UyvyLuma", PictureFormat::kUyvy, 1},
                                         ModeCase{"UyvyU", PictureFormat::kUyvy, 2},
                                         ModeCase{"UyvyV", PictureFormat::kUyvy, 3}),
                         [](const testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

TEST(ColourModes, FullColourIsTheKernelsPictureByteForByte) {
  const CifPicture cif = LoadCifPicture();
  ASSERT_FALSE(cif.y.empty());
  const std::vector<uint8_t> yv12 = cif.Yv12();
  CQuorvelVideoSample sample;
  FillSample(sample, PictureFormat::kYv12, kCifWidth, kCifHeight, yv12);
  std::vector<uint8_t> ours(size_t(kCifWidth) * 4 * kCifHeight), kernel(ours.size());
  ASSERT_EQ(ConvertPicture(sample, 0, ours.data(), kCifWidth * 4), S_OK);
  // In YV12 the V plane follows the luma, here at byte 101376, and U follows a quarter of the luma
  // size later, at 126720. Swapping the two pointers would exchange the chroma planes.
  const uint8_t* v = yv12.data() + kCifWidth * kCifHeight;
  Yv12ToRgb32(yv12.data(), kernel.data(), v, v + kCifWidth * kCifHeight / 4, kCifWidth, kCifHeight, kCifWidth * 4,
              kCifWidth, 0);
  EXPECT_EQ(ours, kernel);
}

struct SmallCase {
  const char* name;
  PictureFormat format;
  int width, height;
};

class ColourModesOnSmallPictures : public testing::TestWithParam<SmallCase> {};

TEST_P(ColourModesOnSmallPictures, SizesOutsideTheKernelsLimitsConvertPixelByPixel) {
  const SmallCase& c = GetParam();
  // Odd sizes need the chroma size rounded up: the last pixel of a 9 by 5 picture reads chroma
  // column 4 and row 2, so its planes must be 5 by 3.
  const int cw = CQuorvelVideoSample::ChromaWidth(c.width), ch = CQuorvelVideoSample::ChromaHeight(c.height);
  std::vector<uint8_t> packed(size_t(CQuorvelVideoSample::ByteSizeOf(c.format, c.width, c.height)));
  // Values run from 16 to 235 and repeat only after 220 bytes, because 37 and 220 share no factor.
  // Neighbouring bytes thus differ, and a read from the wrong position shows up.
  for (size_t i = 0; i < packed.size(); ++i) packed[i] = uint8_t(16 + (i * 37) % 220);
  CQuorvelVideoSample sample;
  FillSample(sample, c.format, c.width, c.height, packed);
  ASSERT_EQ(sample.Width(), c.width);
  auto yuv = [&](int x, int r, int* y, int* u, int* v) {
    if (c.format == PictureFormat::kYv12) {
      *y = packed[size_t(r * c.width + x)];
      *v = packed[size_t(c.width * c.height + (r / 2) * cw + x / 2)];
      *u = packed[size_t(c.width * c.height + cw * ch + (r / 2) * cw + x / 2)];
    } else {
      // Four bytes, U Y V Y, serve two pixels. In a 3 by 1 picture, x = 2 falls in the second
      // group, so g is 4 and its luma is byte 5; an odd x takes the luma two bytes further on.
      const size_t g = size_t((r * cw + x / 2) * 4);
      *u = packed[g], *y = packed[g + 1 + 2 * (x & 1)], *v = packed[g + 2];
    }
  };
  // A guard row after the picture must stay as it is.
  const ptrdiff_t pitch = c.width * 4;
  std::vector<uint8_t> out(size_t(pitch) * (c.height + 1), kUntouched);
  ASSERT_EQ(ConvertPicture(sample, 0, out.data(), pitch), S_OK);
  for (int r = 0; r < c.height; ++r)
    for (int x = 0; x < c.width; ++x) {
      int y, u, v;
      yuv(x, r, &y, &u, &v);
      const uint8_t* p = &out[size_t(r * pitch + x * 4)];
      EXPECT_EQ(p[0], B(y, u, v)) << x << "," << r;
      EXPECT_EQ(p[1], G(y, u, v)) << x << "," << r;
      EXPECT_EQ(p[2], R(y, u, v)) << x << "," << r;
    }
  EXPECT_TRUE(std::all_of(out.end() - pitch, out.end(), [](uint8_t b) { return b == kUntouched; }));
}

INSTANTIATE_TEST_SUITE_P(Sizes, ColourModesOnSmallPictures,
                         testing::Values(SmallCase{"Yv12SixByTwo", PictureFormat::kYv12, 6, 2},
                                         SmallCase{"Yv12NineByFive", PictureFormat::kYv12, 9, 5},
                                         SmallCase{"Yv12OnePixel", PictureFormat::kYv12, 1, 1},
                                         SmallCase{"UyvyThreeByOne", PictureFormat::kUyvy, 3, 1},
                                         SmallCase{"UyvyElevenByThree", PictureFormat::kUyvy, 11, 3}),
                         [](const testing::TestParamInfo<SmallCase>& info) { return std::string(info.param.name); });

// Tells the refusals apart by result code: a sample without a picture, modes on either side of 0
// to 3, and a null output. The 2 by 2 UYVY sample needs 2 * 2 * 2 = 8 bytes.
TEST(ColourModes, UnknownModeFailsAndAnEmptyPictureIsNotImplemented) {
  CQuorvelVideoSample empty;
  std::vector<uint8_t> out(64);
  EXPECT_EQ(ConvertPicture(empty, 0, out.data(), 16), E_NOTIMPL);
  CQuorvelVideoSample sample;
  FillSample(sample, PictureFormat::kUyvy, 2, 2, std::vector<uint8_t>(8, 128));
  EXPECT_EQ(ConvertPicture(sample, 4, out.data(), 8), E_FAIL);
  EXPECT_EQ(ConvertPicture(sample, -1, out.data(), 8), E_FAIL);
  EXPECT_EQ(ConvertPicture(sample, 0, nullptr, 8), E_POINTER);
}

TEST(SeparateFields, PutsTheEvenRowsAboveTheOddRows) {
  // Six rows of two pixels plus two bytes of padding, each row its number.
  const ptrdiff_t pitch = 10;
  // Since a row is filled with its own number over the full pitch, the check at the end also
  // requires the padding to move along with its pixels.
  std::vector<uint8_t> bits;
  for (uint8_t r = 0; r < 6; ++r) bits.insert(bits.end(), size_t(pitch), r);
  SeparateFields(bits.data(), pitch, 6);
  const uint8_t order[] = {0, 2, 4, 1, 3, 5};
  for (int r = 0; r < 6; ++r)
    EXPECT_TRUE(std::all_of(bits.begin() + r * pitch, bits.begin() + (r + 1) * pitch,
                            [&](uint8_t b) { return b == order[r]; }))
        << r;
}

}  // namespace
