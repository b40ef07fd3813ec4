// Properties of the deinterlacing and chroma-interpolating slots that tie
// them to the progressive conversion, and through it to libswscale:
// - on a picture whose every column is constant, the two- and four-row
//   filters give back their input, so both deinterlacers must write exactly
//   the progressive conversion, within libswscale's bounds;
// - on the same picture the six-tap filter gives every chroma sample plus
//   one (its rounding term; 255 stays 255);
// - field interpolation leaves the kept field of a real interlaced picture
//   exactly as the field-sited conversion writes it.
// Every output type, every converter level.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "mpeg4dec/colorconv/color_converter.h"
#include "mpeg4dec/colorconv/tests/engine_job.h"
#include "mpeg4dec/colorconv/tests/swscale_reference.h"
#include "tests/support/test_data.h"

namespace {

using colorconv_test::EngineJob;
using colorconv_test::FirstDifference;
using colorconv_test::Format;
using colorconv_test::kFormats;
using colorconv_test::OutputSize;
using colorconv_test::Planes420;
using colorconv_test::Swscale;
using T = ConverterOutputType;

// Each call builds its own converter, so nothing carries over from one level or flag set to the
// next. The buffer starts as 0x5A throughout, so bytes a conversion leaves alone hold a known
// value. Configure is checked with EXPECT because a gtest ASSERT cannot be used in a function that
// returns a value.
std::vector<uint8_t> Convert(const Planes420& p, T type, int level, uint32_t flags, int keptField = 0) {
  ColorConverter converter;
  EXPECT_TRUE(converter.Configure(ChromaLayout::Chroma420, type, static_cast<ConverterCpuLevel>(level)));
  std::vector<uint8_t> out(OutputSize(type, p.width, p.height), 0x5A);
  ColorConvertJob job = EngineJob(p, type, out.data(), false);
  job.flags = flags, job.keptField = keptField;
  converter.Convert(job);
  return out;
}

// Every column constant in all three planes, the columns running through
// many values of each.
Planes420 ColumnConstantPicture(int chromaBump = 0) {
  Planes420 p;
  // A width of 512 gives 256 chroma columns. 13 and 29 are odd, so k * 13 and k * 29 + 5 modulo
  // 256 each run through all 256 byte values once per row; luma x * 7 takes each value twice.
  p.width = 512, p.height = 48;
  const int cw = p.width / 2, ch = p.height / 2;
  p.y.resize(static_cast<size_t>(p.width) * p.height);
  p.u.resize(static_cast<size_t>(cw) * ch);
  p.v.resize(p.u.size());
  for (int r = 0; r < p.height; ++r)
    for (int x = 0; x < p.width; ++x) p.y[static_cast<size_t>(r) * p.width + x] = static_cast<uint8_t>(x * 7);
  for (int r = 0; r < ch; ++r)
    for (int k = 0; k < cw; ++k) {
      // The bump is added after the wrap and capped at 255, so it models a saturating plus one.
      // With a bump of 1, U column 20 holds 260 % 256 + 1 = 5, and column 59, already 255, stays
      // 255.
      p.u[static_cast<size_t>(r) * cw + k] = static_cast<uint8_t>(std::min(255, (k * 13) % 256 + chromaBump));
      p.v[static_cast<size_t>(r) * cw + k] = static_cast<uint8_t>(std::min(255, (k * 29 + 5) % 256 + chromaBump));
    }
  return p;
}

struct SlotFlags {
  const char* name;
  uint32_t flags;
  int keptField;
};

// Field interpolation is listed twice because either field can be the kept one.
const SlotFlags kDeinterlacers[] = {
    {"vertical filter", ConvertFlagVerticalFilter, 0},
    {"field interpolation, top field", ConvertFlagFieldInterpolation, 0},
    {"field interpolation, bottom field", ConvertFlagFieldInterpolation, 1},
};

const SlotFlags kChromaUpsamplers[] = {
    {"six-tap, frame", ConvertFlagChromaUpsample, 0},
    {"six-tap, field", ConvertFlagChromaUpsample | ConvertFlagInterlaced, 0},
};

// `ours` within libswscale's bounds of picture `reference`, row by row.
std::string WithinSwscaleBounds(const Format& f, const Planes420& reference, const std::vector<uint8_t>& ours) {
  // One row size steps through both pictures, so neither may have padding between rows. An empty
  // result means that no row is out of bounds; otherwise the text names the first failing row and
  // later rows are not compared.
  const std::vector<uint8_t> theirs = Swscale(reference, f.sws, BytesPerPixel(f.type));
  const size_t rowBytes = static_cast<size_t>(reference.width) * BytesPerPixel(f.type);
  for (int row = 0; row < reference.height; ++row) {
    const std::string d =
        FirstDifference(f.type, ours.data() + row * rowBytes, theirs.data() + row * rowBytes, reference.width);
    if (!d.empty()) return "row " + std::to_string(row) + " " + d;
  }
  return "";
}

TEST(DeinterlacingOnColumnConstantPicture, WritesTheProgressiveConversionWithinSwscaleBounds) {
  const Planes420 p = ColumnConstantPicture();
  for (const Format& f : kFormats)
    for (int level = 0; level < kConverterCpuLevels; ++level) {
      // The progressive picture is checked against libswscale first. The deinterlacers then only
      // have to match it byte for byte, and equality carries the bounds over to them.
      const std::vector<uint8_t> progressive = Convert(p, f.type, level, 0);
      ASSERT_EQ(WithinSwscaleBounds(f, p, progressive), "") << f.name << " level " << level;
      for (const SlotFlags& s : kDeinterlacers)
        EXPECT_TRUE(Convert(p, f.type, level, s.flags, s.keptField) == progressive)
            << f.name << " level " << level << " " << s.name;
    }
  // Planar output gets the equality check alone, with the conversion without flags as its
  // reference.
  for (T type : {T::Yv12, T::I420})
    for (int level = 0; level < kConverterCpuLevels; ++level)
      for (const SlotFlags& s : kDeinterlacers)
        EXPECT_TRUE(Convert(p, type, level, s.flags, s.keptField) == Convert(p, type, level, 0))
            << (type == T::Yv12 ? "yv12" : "i420") << " level " << level << " " << s.name;
}

TEST(ChromaUpsamplingOnColumnConstantPicture, ConvertsEveryChromaSamplePlusOne) {
  const Planes420 p = ColumnConstantPicture(), bumped = ColumnConstantPicture(1);
  for (const Format& f : kFormats)
    for (int level = 0; level < kConverterCpuLevels; ++level) {
      // The filter gets the plain chroma, while the expected picture is the progressive conversion
      // of chroma already raised by one. This checks the filter's rounding through the colour
      // conversion without a second six-tap filter in the test.
      const std::vector<uint8_t> expected = Convert(bumped, f.type, level, 0);
      ASSERT_EQ(WithinSwscaleBounds(f, bumped, expected), "") << f.name << " level " << level;
      for (const SlotFlags& s : kChromaUpsamplers)
        EXPECT_TRUE(Convert(p, f.type, level, s.flags) == expected) << f.name << " level " << level << " " << s.name;
    }
}

class InterlacedPicture : public testing::TestWithParam<int> {};

TEST_P(InterlacedPicture, FieldInterpolationKeepsTheKeptFieldAsTheFieldSitedConversionWritesIt) {
  const std::vector<uint8_t> file = test_support::ReadTestData("colorconv/es_mpeg4_interlaced_2pics.yuv");
  // Two 4:2:0 pictures of 352 x 288 take 2 * 152064 = 304128 bytes. The size is asserted before a
  // picture is cut out, so picture 1 is never taken from a short file.
  ASSERT_EQ(file.size(), 2 * 352 * 288 * 3 / 2);
  const Planes420 p = colorconv_test::PictureOfRawFile(file, 352, 288, GetParam());
  // Row 0 has to match whichever field is kept: with keptField 1 the compared rows are 0, 1, 3, 5
  // and so on, with keptField 0 they are 0, 2, 4.
  auto isKept = [](int row, int keptField) { return row % 2 == keptField || row == 0; };
  for (int keptField : {0, 1}) {
    for (const Format& f : kFormats)
      for (int level = 0; level < kConverterCpuLevels; ++level) {
        const std::vector<uint8_t> fieldSited = Convert(p, f.type, level, ConvertFlagInterlaced);
        const std::vector<uint8_t> ours = Convert(p, f.type, level, ConvertFlagFieldInterpolation, keptField);
        const size_t rowBytes = static_cast<size_t>(p.width) * BytesPerPixel(f.type);
        for (int row = 0; row < p.height; ++row) {
          if (!isKept(row, keptField)) continue;
          ASSERT_EQ(std::memcmp(ours.data() + row * rowBytes, fieldSited.data() + row * rowBytes, rowBytes), 0)
              << f.name << " level " << level << " kept field " << keptField << " row " << row;
        }
      }
    // Planar output: the kept rows of every plane are the source rows.
    for (int level = 0; level < kConverterCpuLevels; ++level) {
      const std::vector<uint8_t> ours = Convert(p, T::Yv12, level, ConvertFlagFieldInterpolation, keptField);
      const int cw = p.width / 2;
      // Yv12 output holds luma, then V, then U, with no gaps. At 352 x 288, V starts at byte
      // 101376 and U at 101376 + 25344 = 126720.
      const uint8_t* secondPlane = ours.data() + p.y.size();
      const uint8_t* thirdPlane = secondPlane + p.v.size();
      for (int row = 0; row < p.height; ++row) {
        if (!isKept(row, keptField)) continue;
        ASSERT_EQ(std::memcmp(ours.data() + row * p.width, p.y.data() + row * p.width, p.width), 0)
            << "luma level " << level << " kept field " << keptField << " row " << row;
      }
      // Chroma rows alternate between the fields by their own row number, not by that of the luma
      // rows they cover: chroma row 1 is compared for keptField 1 but not for 0.
      for (int row = 0; row < p.height / 2; ++row)
        if (isKept(row, keptField)) {
          ASSERT_EQ(std::memcmp(secondPlane + row * cw, p.v.data() + row * cw, cw), 0)
              << "V level " << level << " kept field " << keptField << " row " << row;
          ASSERT_EQ(std::memcmp(thirdPlane + row * cw, p.u.data() + row * cw, cw), 0)
              << "U level " << level << " kept field " << keptField << " row " << row;
        }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EsMpeg4Interlaced, InterlacedPicture, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int>& i) { return "picture" + std::to_string(i.param); });

}  // namespace
