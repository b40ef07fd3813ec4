// The converter object: slot selection, the per-picture alignment fall-back,
// the slot a job's flags choose, and the jobs it refuses.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "mpeg4dec/colorconv/color_converter.h"
#include "mpeg4dec/colorconv/kernels/yuv_to_rgb_pixel.h"
#include "mpeg4dec/colorconv/tests/fake_kernels.h"

namespace {

using colorconv_test::RecordedCalls;
using colorconv_test::RecordingKernels;
using F = DriverFamily;
using T = ConverterOutputType;
using L = ConverterCpuLevel;

// One table serves all tests, so the kernel pointers in the expected cases are the very ones a
// converter built on it hands out.
const ColorConvKernels& Fakes() {
  static const ColorConvKernels k = RecordingKernels();
  return k;
}

// One configuration and what it must leave behind. The families are listed in slot order, one per
// slot, while the single kernel set is expected in every slot. The recorded type is separate
// because I420 is stored as Yv12.
struct SlotCase {
  const char* name;
  ChromaLayout layout;
  T type;
  L level;
  std::array<F, kRowDriverSlots> families;
  T recordedType;
  DriverKernels kernels;
};

// The first kernel index is the CPU level (0 Mmx, 1 MmxExt, 2 Sse2) and the second, for row
// kernels, the output type's column, such as 0 for Uyvy or 6 for Rgb565. Planar cases expect null
// row kernels and plane kernels chosen by level alone. The local statics are built on first call,
// so the list is ready when the suite is instantiated.
const std::vector<SlotCase>& SlotCases() {
  static const ColorConvKernels& k = Fakes();
  static const std::vector<SlotCase> cases = {
      {"rgb565_mmxext_420", ChromaLayout::Chroma420, T::Rgb565, L::MmxExt,
       {F::Rows420ChromaUpsample, F::Rows420ChromaUpsampleInterlaced, F::Rows420Progressive, F::Rows420Interlaced,
        F::Rows420SwapFields, F::Rows420VerticalFilter, F::Rows420FieldInterpolation},
       T::Rgb565, {k.yuvRow[1][6], nullptr, k.yuvRowAvg2[1][6], k.yuvRowInterp4[1][6],
        k.yuvRowChroma6[1][6]}},
      {"uyvy_mmx_420", ChromaLayout::Chroma420, T::Uyvy, L::Mmx,
       {F::Rows420ChromaUpsample, F::Rows420ChromaUpsampleInterlaced, F::Rows420Progressive, F::Rows420Interlaced,
        F::Rows420SwapFields, F::Rows420VerticalFilter, F::Rows420FieldInterpolation},
       T::Uyvy, {k.yuvRow[0][0], nullptr, k.yuvRowAvg2[0][0], k.yuvRowInterp4[0][0],
        k.yuvRowChroma6[0][0]}},
      {"i420_served_as_yv12", ChromaLayout::Chroma420, T::I420, L::Sse2,
       {F::Planes420Copy, F::Planes420Copy, F::Planes420Copy, F::Planes420Copy, F::Planes420SwapFields,
        F::Planes420VerticalFilter, F::Planes420FieldInterpolation},
       T::Yv12, {nullptr, k.planeRowAvg2[2], nullptr, nullptr, nullptr, k.planeRowInterp4[2]}},
      {"yuy2_sse2_422", ChromaLayout::Chroma422, T::Yuy2, L::Sse2,
       {F::Rows422Progressive, F::Rows422Progressive, F::Rows422Progressive, F::Rows422Progressive,
        F::Rows422SwapFields, F::Rows422VerticalFilter, F::Rows422FieldInterpolation},
       T::Yuy2, {k.yuvRow[2][1], nullptr, k.yuvRowAvg2[2][1], k.yuvRowInterp4[2][1],
        k.yuvRowChroma6[2][1]}},
      {"yv12_mmxext_422", ChromaLayout::Chroma422, T::Yv12, L::MmxExt,
       {F::Planes422To420, F::Planes422To420Interlaced, F::Planes422To420, F::Planes422To420Interlaced,
        F::Planes422To420Interlaced, F::Planes422To420Interlaced, F::Planes422To420Interlaced},
       T::Yv12, {nullptr, k.planeRowAvg2[1], nullptr, nullptr, nullptr, k.planeRowInterp4[1]}},
      {"yv12_mmx_422", ChromaLayout::Chroma422, T::Yv12, L::Mmx,
       {F::Planes422To420, F::Planes422To420Interlaced, F::Planes422To420, F::Planes422To420Interlaced,
        F::Planes422To420Interlaced, F::Planes422To420Interlaced, F::Planes422To420Interlaced},
       T::Yv12, {nullptr, k.planeRowAvg2[0], nullptr, nullptr, nullptr, k.planeRowInterp4[0]}},
      {"unknown_level_takes_mmx_drivers", ChromaLayout::Chroma420, T::Rgb24, static_cast<L>(9),
       {F::Rows420ChromaUpsample, F::Rows420ChromaUpsampleInterlaced, F::Rows420Progressive, F::Rows420Interlaced,
        F::Rows420SwapFields, F::Rows420VerticalFilter, F::Rows420FieldInterpolation},
       T::Rgb24, {k.yuvRow[0][5], nullptr, k.yuvRowAvg2[0][5], k.yuvRowInterp4[0][5],
        k.yuvRowChroma6[0][5]}},
  };
  return cases;
}

class SlotTable : public testing::TestWithParam<SlotCase> {};

TEST_P(SlotTable, ConfigureFillsTheSlotsOfLayoutTypeAndLevel) {
  const SlotCase& c = GetParam();
  ColorConverter converter(&Fakes());
  ASSERT_TRUE(converter.Configure(c.layout, c.type, c.level));
  EXPECT_EQ(converter.outputType(), c.recordedType);
  // The level is recorded as given, even the unknown 9, although the kernels expected for it are
  // those of level 0.
  EXPECT_EQ(converter.cpuLevel(), c.level);
  EXPECT_EQ(converter.chromaLayout(), c.layout);
  for (int s = 0; s < kRowDriverSlots; ++s) {
    const ConverterSlot& slot = converter.Slot(static_cast<RowDriverSlot>(s));
    EXPECT_EQ(slot.family, c.families[s]) << "slot " << s;
    EXPECT_TRUE(slot.kernels == c.kernels) << "slot " << s;
  }
}

// The case name becomes part of the test name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Selections, SlotTable, testing::ValuesIn(SlotCases()),
                         [](const testing::TestParamInfo<SlotCase>& i) { return std::string(i.param.name); });

struct FlagCase {
  uint32_t flags;
  RowDriverSlot slot;
};

class FlagsToSlot : public testing::TestWithParam<FlagCase> {};

// Checks the static mapping alone; no converter is configured and no picture is converted.
TEST_P(FlagsToSlot, ConvertRunsTheSlotTheFlagsChoose) {
  EXPECT_EQ(ColorConverter::SlotForFlags(GetParam().flags), GetParam().slot);
}

// The cases fix how bits combine. Adding 0x04 to 0x02 turns the vertical filter into field
// interpolation. 0x10 changes nothing by itself and swaps fields only together with 0x01, and 0x08
// wins over it: 0x19 still gives interlaced chroma upsampling.
INSTANTIATE_TEST_SUITE_P(Flags, FlagsToSlot,
                         testing::Values(FlagCase{0x00, RowDriverSlot::SlotProgressive},
                                         FlagCase{0x06, RowDriverSlot::SlotFieldInterpolation},
                                         FlagCase{0x02, RowDriverSlot::SlotVerticalFilter},
                                         FlagCase{0x09, RowDriverSlot::SlotChromaUpsampleInterlaced},
                                         FlagCase{0x08, RowDriverSlot::SlotChromaUpsample},
                                         FlagCase{0x10, RowDriverSlot::SlotProgressive},
                                         FlagCase{0x11, RowDriverSlot::SlotSwapFields},
                                         FlagCase{0x01, RowDriverSlot::SlotInterlaced},
                                         FlagCase{0x19, RowDriverSlot::SlotChromaUpsampleInterlaced}),
                         [](const testing::TestParamInfo<FlagCase>& i) { return "flags" + std::to_string(i.param.flags); });

// Planes and a destination for one picture, 16-byte aligned, with room for
// misaligning any pointer.
struct Picture {
  // The 64 spare bytes let a test shift a pointer by a few bytes and still stay inside the array
  // at full size.
  static constexpr int kMaxWidth = 128, kMaxHeight = 8;
  alignas(16) std::array<uint8_t, kMaxWidth * kMaxHeight + 64> y{}, u{}, v{};
  alignas(16) std::array<uint8_t, kMaxWidth * kMaxHeight * 4 + 64> dst{}, dstU{}, dstV{};

  // Strides come from the maximum width, not the picture's, so they stay multiples of 16 and only
  // the width or a pointer the test moves can break alignment. The job points into this object,
  // which must outlive it.
  ColorConvertJob Job(int width, int height, int bytesPerPixel) {
    ColorConvertJob job;
    job.srcY = y.data(), job.srcU = u.data(), job.srcV = v.data();
    job.dst = dst.data(), job.dstU = dstU.data(), job.dstV = dstV.data();
    job.width = width, job.height = height;
    job.srcYStride = kMaxWidth, job.srcUStride = job.srcVStride = kMaxWidth / 2;
    job.dstStride = ptrdiff_t{kMaxWidth} * bytesPerPixel;
    job.dstUStride = job.dstVStride = kMaxWidth / 2;
    return job;
  }
};

// The level of the row kernel the last conversion called.
int LevelOfLastConversion() {
  // EXPECT does not end the function, so the second test for emptiness keeps back() from being
  // called on an empty list. The -2 equals none of the levels the tests expect.
  EXPECT_FALSE(RecordedCalls().empty());
  return RecordedCalls().empty() ? -2 : RecordedCalls().back().level;
}

// 48 is a multiple of 16 but not of 32, and drops an Sse2 converter to level 1. The 64-wide
// picture that follows must return to level 2 without a new Configure.
TEST(ColorConverterAlignment, WidthOfSixteensOnlyConvertsAtMmxExtForThatPictureOnly) {
  ColorConverter converter(&Fakes());
  ASSERT_TRUE(converter.Configure(ChromaLayout::Chroma420, T::Rgb32, L::Sse2));
  Picture pic;
  RecordedCalls().clear();
  converter.Convert(pic.Job(48, 2, 4));
  EXPECT_EQ(LevelOfLastConversion(), 1);
  EXPECT_TRUE(converter.fallbackActive());
  EXPECT_EQ(converter.savedCpuLevel(), L::Sse2);
  // Cleared again so that the level read below can only come from the second conversion.
  RecordedCalls().clear();
  converter.Convert(pic.Job(64, 2, 4));
  EXPECT_EQ(LevelOfLastConversion(), 2);
  EXPECT_FALSE(converter.fallbackActive());
}

TEST(ColorConverterAlignment, MisalignedChromaPlaneConvertsAtMmxAndKeepsTheConfiguredLevel) {
  ColorConverter converter(&Fakes());
  ASSERT_TRUE(converter.Configure(ChromaLayout::Chroma420, T::Yuy2, L::Sse2));
  Picture pic;
  ColorConvertJob job = pic.Job(64, 2, 2);
  // The plane is still 8-byte aligned after this, yet the conversion must go down to level 0, not
  // stop at MmxExt.
  job.srcU += 8;
  RecordedCalls().clear();
  converter.Convert(job);
  EXPECT_EQ(LevelOfLastConversion(), 0);
  EXPECT_EQ(converter.savedCpuLevel(), L::Sse2);
}

// A width of 40 takes the level down two steps. The saved level must be the configured Sse2 and
// not the MmxExt in between, or the 64-wide picture afterwards could not get back to level 2.
TEST(ColorConverterAlignment, CascadeFromSse2ToMmxSavesSse2) {
  ColorConverter converter(&Fakes());
  ASSERT_TRUE(converter.Configure(ChromaLayout::Chroma420, T::Rgb24, L::Sse2));
  Picture pic;
  ColorConvertJob job = pic.Job(40, 2, 3);  // a multiple of 8 only
  RecordedCalls().clear();
  converter.Convert(job);
  EXPECT_EQ(LevelOfLastConversion(), 0);
  EXPECT_EQ(converter.savedCpuLevel(), L::Sse2);
  RecordedCalls().clear();
  converter.Convert(pic.Job(64, 2, 3));
  EXPECT_EQ(LevelOfLastConversion(), 2);
}

// The same job goes to both types. Planar output writes through dstV, so its shift by 4 lowers the
// level; Rgb32 has no use for that pointer and stays at Sse2.
TEST(ColorConverterAlignment, MisalignedSecondPlaneCountsForPlanarOutputOnly) {
  Picture pic;
  ColorConvertJob job = pic.Job(64, 4, 1);
  job.dstV += 4;
  for (T type : {T::Yv12, T::Rgb32}) {
    // A new converter for each type keeps the level lowered by one from showing up in the other.
    ColorConverter converter(&Fakes());
    ASSERT_TRUE(converter.Configure(ChromaLayout::Chroma420, type, L::Sse2));
    converter.Convert(job);
    // Read after Convert, because a lowered level stays in force until a later conversion restores
    // it.
    EXPECT_EQ(converter.cpuLevel(), type == T::Yv12 ? L::Mmx : L::Sse2) << static_cast<int>(type);
  }
}

TEST(ColorConverterAlignment, NegativeStrideCountsByItsLowBits) {
  ColorConverter converter(&Fakes());
  ASSERT_TRUE(converter.Configure(ChromaLayout::Chroma420, T::Rgb555, L::Sse2));
  Picture pic;
  ColorConvertJob job = pic.Job(64, 2, 2);
  // The pointer moves to the second row before the stride is negated; the other way round it would
  // land ahead of the buffer. The stride becomes -256, whose low four bits are still zero, so
  // level 2 must hold.
  job.dst += job.dstStride;
  job.dstStride = -job.dstStride;
  RecordedCalls().clear();
  converter.Convert(job);
  EXPECT_EQ(LevelOfLastConversion(), 2);
}

// An unknown layout is accepted and recorded along with the type, but the slots stay as they were.
// They then no longer belong to the recorded type, so Convert must not run them.
TEST(ColorConverterConfigure, OddLayoutIsRecordedWithoutTouchingTheSlotsAndConvertsNothing) {
  ColorConverter converter(&Fakes());
  ASSERT_TRUE(converter.Configure(ChromaLayout::Chroma420, T::Uyvy, L::Mmx));
  // Held by value, so the comparison below is against the state before the call.
  const ConverterSlot before = converter.Slot(RowDriverSlot::SlotProgressive);
  EXPECT_TRUE(converter.SelectRowDrivers(static_cast<ChromaLayout>(5), T::Rgb32, L::Sse2));
  EXPECT_EQ(static_cast<int>(converter.chromaLayout()), 5);
  EXPECT_EQ(converter.outputType(), T::Rgb32);
  EXPECT_EQ(converter.Slot(RowDriverSlot::SlotProgressive).family, before.family);
  EXPECT_TRUE(converter.Slot(RowDriverSlot::SlotProgressive).kernels == before.kernels);
  Picture pic;
  RecordedCalls().clear();
  converter.Convert(pic.Job(64, 2, 4));
  EXPECT_TRUE(RecordedCalls().empty());
}

// A type without drivers (the engine's YUYV) after a good configuration
// keeps the old slots on record but converts nothing: the old, larger rows
// must not land in a buffer sized for the new type.
TEST(ColorConverterConfigure, FailedConfigureLeavesTheConverterUnconfigured) {
  ColorConverter converter;  // the real kernels
  ASSERT_TRUE(converter.Configure(ChromaLayout::Chroma420, T::Rgb32, L::Sse2));
  const ConverterSlot before = converter.Slot(RowDriverSlot::SlotProgressive);
  EXPECT_FALSE(converter.Configure(ChromaLayout::Chroma420, kConverterTypeYuyv, L::Mmx));
  // A plain out-of-range number must be refused just like the named type without drivers.
  EXPECT_FALSE(converter.Configure(ChromaLayout::Chroma420, static_cast<T>(8), L::Mmx));
  EXPECT_FALSE(converter.IsConfigured());
  // Type, level and layout still describe the last good configuration, so IsConfigured() is what
  // tells that the converter cannot be used.
  EXPECT_EQ(converter.outputType(), T::Rgb32);
  EXPECT_EQ(converter.cpuLevel(), L::Sse2);
  EXPECT_EQ(converter.chromaLayout(), ChromaLayout::Chroma420);
  EXPECT_EQ(converter.Slot(RowDriverSlot::SlotProgressive).family, before.family);
  EXPECT_TRUE(converter.Slot(RowDriverSlot::SlotProgressive).kernels == before.kernels);

  const int width = 32, height = 4;
  // The destination is sized for 2 bytes per pixel, 32 * 4 * 2 = 256 bytes, while the old Rgb32
  // slots would write 512. The 0x77 fill shows any byte that was touched.
  std::vector<uint8_t> planes(width * height * 2, 100), yuyv(width * height * 2, 0x77);
  ColorConvertJob job;
  job.srcY = job.srcU = job.srcV = planes.data();
  job.dst = yuyv.data();
  job.width = width, job.height = height, job.srcYStride = width, job.srcUStride = job.srcVStride = width / 2;
  job.dstStride = width * 2;
  converter.Convert(job);
  EXPECT_EQ(yuyv, std::vector<uint8_t>(yuyv.size(), 0x77));
}

// The kernels are supplied at construction, so this shows that having them is not enough:
// Configure must have succeeded first.
TEST(ColorConverterConfigure, NeverConfiguredConverterConvertsNothing) {
  ColorConverter converter(&Fakes());
  Picture pic;
  RecordedCalls().clear();
  converter.Convert(pic.Job(64, 2, 4));
  EXPECT_TRUE(RecordedCalls().empty());
}

// Each case damages one field of a job that is otherwise good, so a refusal can be traced to that
// field. The spoiler is a plain function pointer, which only lambdas without captures convert to.
struct RefusedJob {
  const char* name;
  T type;
  void (*spoil)(ColorConvertJob&);
};

class RefusedJobs : public testing::TestWithParam<RefusedJob> {};

TEST_P(RefusedJobs, ConvertWritesNothing) {
  ColorConverter converter(&Fakes());
  ASSERT_TRUE(converter.Configure(ChromaLayout::Chroma420, GetParam().type, L::Mmx));
  Picture pic;
  ColorConvertJob job = pic.Job(32, 4, 4);
  GetParam().spoil(job);
  RecordedCalls().clear();
  // The source planes are all zero, so a luma copy would change the first byte from 0x33 to 0 and
  // be noticed even if no recording kernel ran.
  pic.dst.fill(0x33);
  converter.Convert(job);
  EXPECT_TRUE(RecordedCalls().empty());
  EXPECT_EQ(pic.dst[0], 0x33);  // no planar copy either
}

// A null second plane is tried with Yv12, which writes through it. One pixel of width is tried
// with packed output, where 1 >> 1 leaves no chroma sample to convert with.
INSTANTIATE_TEST_SUITE_P(
    BadJobs, RefusedJobs,
    testing::Values(RefusedJob{"null_luma", T::Rgb32, [](ColorConvertJob& j) { j.srcY = nullptr; }},
                    RefusedJob{"null_u", T::Yuy2, [](ColorConvertJob& j) { j.srcU = nullptr; }},
                    RefusedJob{"null_v", T::Yv12, [](ColorConvertJob& j) { j.srcV = nullptr; }},
                    RefusedJob{"null_destination", T::Rgb24, [](ColorConvertJob& j) { j.dst = nullptr; }},
                    RefusedJob{"null_planar_second_plane", T::Yv12, [](ColorConvertJob& j) { j.dstV = nullptr; }},
                    RefusedJob{"zero_width", T::Rgb32, [](ColorConvertJob& j) { j.width = 0; }},
                    RefusedJob{"negative_width", T::Yv12, [](ColorConvertJob& j) { j.width = -64; }},
                    RefusedJob{"zero_height", T::Uyvy, [](ColorConvertJob& j) { j.height = 0; }},
                    RefusedJob{"negative_height", T::Rgb565, [](ColorConvertJob& j) { j.height = -2; }},
                    RefusedJob{"one_pixel_wide_packed", T::Yuy2, [](ColorConvertJob& j) { j.width = 1; }}),
    [](const testing::TestParamInfo<RefusedJob>& i) { return std::string(i.param.name); });

// Small and odd sizes, aligned or not, through the real kernels at every
// level: every row the driver walks is written whole, with the equations'
// colours, and nothing beyond the picture.
class SmallPictures : public testing::TestWithParam<int> {};

// Rebuilds the expected pixel from the source planes with YuvToRgbPixel and compares it with the
// real kernels' output, for each level with aligned pointers and again with pointers 3 bytes off.
TEST_P(SmallPictures, EveryPixelOfEveryRowIsConvertedAtEveryLevel) {
  const int width = GetParam(), height = 4, bpp = 4;
  for (int level = 0; level < kConverterCpuLevels; ++level)
    for (int misalign : {0, 3}) {
      Picture pic;
      // The odd steps 7, 13 and 5 run through all 256 byte values before repeating, so
      // neighbouring samples differ and a sample taken from the wrong column shows up as a wrong
      // colour.
      for (size_t i = 0; i < pic.y.size(); ++i) pic.y[i] = static_cast<uint8_t>(16 + i * 7);
      for (size_t i = 0; i < pic.u.size(); ++i) pic.u[i] = static_cast<uint8_t>(i * 13), pic.v[i] = static_cast<uint8_t>(255 - i * 5);
      pic.dst.fill(0x33);
      ColorConverter converter;
      ASSERT_TRUE(converter.Configure(ChromaLayout::Chroma420, T::Rgb32, static_cast<L>(level)));
      ColorConvertJob job = pic.Job(width, height, bpp);
      // The expected colours below are read through these same shifted pointers, so they follow
      // the shift. The V plane stays aligned, which leaves the planes unevenly placed.
      job.srcY += misalign, job.srcU += misalign, job.dst += misalign;
      converter.Convert(job);
      // The scan covers the full 128 × 8 area rather than the picture, so writes past the right
      // edge or below the last row are found. Shifted by 3 it ends at byte 3 + 8 * 512 = 4099 of
      // 4160.
      for (int row = 0; row < Picture::kMaxHeight; ++row)
        for (int x = 0; x < Picture::kMaxWidth; ++x) {
          const uint8_t* px = job.dst + row * job.dstStride + x * bpp;
          if (row < height && x < width) {
            // The last pixel of an odd width takes the last chroma column: at width 5, x = 4 gives
            // min(2, 1) = 1.
            const int c = std::min(x / 2, width / 2 - 1);
            const Rgb rgb = YuvToRgbPixel(job.srcY[row * job.srcYStride + x], job.srcU[row / 2 * job.srcUStride + c],
                                          job.srcV[row / 2 * job.srcVStride + c]);
            ASSERT_TRUE(px[0] == rgb.b && px[1] == rgb.g && px[2] == rgb.r && px[3] == 0)
                << "level " << level << " misalign " << misalign << " row " << row << " x " << x;
          } else if (px + bpp <= pic.dst.data() + pic.dst.size()) {
            ASSERT_TRUE(px[0] == 0x33 && px[1] == 0x33 && px[2] == 0x33 && px[3] == 0x33)
                << "level " << level << " wrote outside the picture at row " << row << " x " << x;
          }
        }
    }
}

// 2 is the narrowest width with a chroma sample. The odd widths end in a pixel without a chroma
// column of its own, and 17 and 31 lie on either side of whole groups of 16.
INSTANTIATE_TEST_SUITE_P(Widths, SmallPictures, testing::Values(2, 3, 5, 7, 17, 31, 48, 100),
                         [](const testing::TestParamInfo<int>& i) { return "width" + std::to_string(i.param); });

// A picture of one row has no chroma row of its own: packed and RGB output
// write nothing, planar output copies the luma row alone.
TEST(ColorConverterBadInput, OneRowPictureWritesOnlyItsPlanarLumaRow) {
  for (T type : {T::Rgb32, T::Yuy2, T::Yv12}) {
    Picture pic;
    // The fills differ from one another and from 0x33, which is 51, so a byte from any plane can
    // be told from an untouched one.
    pic.y.fill(100), pic.u.fill(50), pic.v.fill(60);
    pic.dst.fill(0x33), pic.dstU.fill(0x33), pic.dstV.fill(0x33);
    ColorConverter converter;
    ASSERT_TRUE(converter.Configure(ChromaLayout::Chroma420, type, L::Sse2));
    converter.Convert(pic.Job(64, 1, type == T::Yv12 ? 1 : BytesPerPixel(type)));
    const bool planar = type == T::Yv12;
    EXPECT_EQ(pic.dst[0], planar ? 100 : 0x33) << static_cast<int>(type);
    EXPECT_EQ(pic.dst[63], planar ? 100 : 0x33) << static_cast<int>(type);
    // The picture is 64 wide in a 128-byte stride, so byte 64 is the first one past the row; a
    // copy of the whole stride would overwrite it.
    EXPECT_EQ(pic.dst[64], 0x33) << static_cast<int>(type);
    // A height of 1 halves to zero chroma rows, so both chroma planes must stay as filled even for
    // planar output.
    EXPECT_EQ(pic.dstU[0], 0x33) << static_cast<int>(type);
    EXPECT_EQ(pic.dstV[0], 0x33) << static_cast<int>(type);
  }
}

TEST(ConverterTypeOfFourCc, MapsTheEngineOutputsAndGivesYuyvNoDrivers) {
  EXPECT_EQ(ConverterTypeOfFourCc(FourCc('I', '4', '2', '0')), T::I420);
  EXPECT_EQ(ConverterTypeOfFourCc(FourCc('Y', 'V', '1', '2')), T::Yv12);
  EXPECT_EQ(ConverterTypeOfFourCc(FourCc('Y', 'U', 'Y', '2')), T::Yuy2);
  EXPECT_EQ(ConverterTypeOfFourCc(FourCc('U', 'Y', 'V', 'Y')), T::Uyvy);
  EXPECT_EQ(ConverterTypeOfFourCc(FourCc('B', 'G', 'R', '4')), T::Rgb32);
  EXPECT_EQ(ConverterTypeOfFourCc(FourCc('B', 'G', 'R', '3')), T::Rgb24);
  EXPECT_EQ(ConverterTypeOfFourCc(FourCc('R', '5', '5', '5')), T::Rgb555);
  EXPECT_EQ(ConverterTypeOfFourCc(FourCc('R', '5', '6', '5')), T::Rgb565);
  // TransformTypeOfFourCc gives this same code a packer; here it must yield 255, outside the types
  // that have drivers.
  EXPECT_EQ(static_cast<int>(ConverterTypeOfFourCc(FourCc('Y', 'U', 'Y', 'V'))), 255);
}

}  // namespace
