// The output path: conversion jobs for every output type against the
// converter called directly, the orientation and plane order of the
// caller's buffer, pictures that do not fit, the frame counters, the
// deblocking through libpostproc and the delivery times.
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/dsp/dsp_table.h"
#include "mpeg4dec/engine/output/delivery_timing.h"
#include "mpeg4dec/engine/output/on_screen_display.h"
#include "mpeg4dec/engine/output/output_path.h"
#include "mpeg4dec/engine/store/core_stores.h"
#include "mpeg4dec/engine/store/reorder_queue.h"
#include "tests/support/guarded_buffer.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;

// A decoded picture in a store with the output path's work buffers for it.
struct OutputBench {
  // The constructor runs before each test's own steps: it fills the DSP table, allocates the
  // stores and the output path's work buffers from the same geometry, then fills the current
  // reference with noise.
  CpuInfo cpu = DetectCpuInfo();
  DspTable dsp;
  CoreStores stores;
  // Members are initialised in declaration order, so this has to stay below dsp and cpu, which it
  // is built from.
  OutputPath output{dsp, cpu};
  // Points into a slot of stores, which owns the picture; it is valid as long as the bench is.
  FrameStore* picture = nullptr;

  // The output path is handed this vector's raw pointer, so resizing it after OpenYv12 would leave
  // that pointer dangling.
  std::vector<uint8_t> buffer;

  // YV12 output of the picture's size into `buffer`.
  void OpenYv12() {
    // The format goes in before the buffer. 4:2:0 takes one and a half bytes per pixel: 176x144
    // needs 38016.
    output.SetOutputFormat(1, false, picture->width, picture->height);
    buffer.assign(size_t(picture->width) * picture->height * 3 / 2, 0);
    // A size of 0 does not count as too small: tests that pass it still expect the picture to be
    // converted, while a nonzero size one byte short is refused.
    output.SetOutputBuffer(buffer.data(), 0);
  }

  // The fixed default seed gives the same noise in each run, so a failure can be reproduced. Noise
  // also makes swapped planes, shifted rows or a wrong stride show up in a comparison, which flat
  // planes would hide.
  OutputBench(int32_t width, int32_t height, uint32_t seed = 1) {
    SetUpDspTable(dsp, cpu, 0);
    EXPECT_TRUE(stores.Allocate(width, height));
    const StoreGeometry& g = stores.Geometry();
    EXPECT_TRUE(output.Allocate(g));
    picture = stores.Slot(StoreRole::CurrentReference);
    std::mt19937 rng(seed);
    // Fills the whole plane rectangle from the start of its storage, not from Origin, so samples
    // around the visible picture hold noise too.
    for (int p : {kPlaneY, kPlaneU, kPlaneV})
      for (size_t i = 0; i < picture->planes[p].rect.Area(); ++i)
        picture->planes[p].samples.data()[i] = static_cast<uint8_t>(rng());
  }
};

// The level for the directly called converter, taken from the same CpuInfo as the output path's.
// SSE2 wins over plain integer SIMD, and 0 is the level with neither.
int32_t LevelOf(const CpuInfo& cpu) { return cpu.sse2 ? 2 : cpu.integerSimd ? 1 : 0; }

// Pairs the numeric code given to SetOutputFormat with the converter type it must select, so a
// wrong mapping shows up as different bytes.
struct TypeCase {
  const char* name;
  int32_t typeCode;
  ConverterOutputType type;
  bool bottomUp;
};
class OutputTypes : public testing::TestWithParam<TypeCase> {};

// What the converter writes when called directly for the same planes, with
// the buffer laid out as the output type says.
std::vector<uint8_t> ConvertDirectly(const FrameStore& s, ConverterOutputType type, bool bottomUp, int32_t bpp,
                                     const CpuInfo& cpu) {
  // The chroma offsets below halve these with truncation, so this helper is meant for even sizes
  // such as 176x144.
  const int32_t w = s.width, h = s.height;
  // Planar output is 12 bits per pixel whatever bpp says; packed output is bpp bytes per pixel.
  // The 0x5A fill matches the tested buffer's, so bytes neither side writes compare equal.
  std::vector<uint8_t> out(type == ConverterOutputType::Yv12 || type == ConverterOutputType::I420
                               ? size_t(w * h * 3 / 2)
                               : size_t(w * h * bpp),
                           0x5A);
  ColorConverter converter;
  converter.Configure(ChromaLayout::Chroma420, type, static_cast<ConverterCpuLevel>(LevelOf(cpu)));
  ColorConvertJob job;
  // Origin is the first visible sample, past any border, and the source strides are wider than the
  // picture.
  job.srcY = s.Origin(kPlaneY);
  job.srcU = s.Origin(kPlaneU);
  job.srcV = s.Origin(kPlaneV);
  job.srcYStride = s.Stride(kPlaneY);
  job.srcUStride = job.srcVStride = s.Stride(kPlaneU);
  job.width = w;
  job.height = h;
  if (type == ConverterOutputType::I420 || type == ConverterOutputType::Yv12) {
    // For 176x144 the second plane starts at byte 25344 and the third at 25344 + 88 * 72 = 31680.
    uint8_t* second = out.data() + w * h;
    uint8_t* third = second + (w / 2) * (h / 2);
    // I420 holds U then V; YV12 V then U.
    job.dst = out.data();
    // After this, dstU and dstV name where U and V must end up in the buffer, whichever order the
    // type uses.
    job.dstU = type == ConverterOutputType::I420 ? second : third;
    job.dstV = type == ConverterOutputType::I420 ? third : second;
    if (type == ConverterOutputType::I420) {
      // The converter serves I420 with the YV12 drivers, which put srcU last.
      std::swap(job.srcU, job.srcV);
      // The destinations are exchanged along with the sources, so each plane still lands in its
      // own place: srcU now reads V and dstU is the third plane, where I420 keeps V. Swapping one
      // pair alone would exchange the colours.
      std::swap(job.dstU, job.dstV);
    }
    // The caller's planes are packed without padding, unlike the stores' planes.
    job.dstStride = w;
    job.dstUStride = job.dstVStride = w / 2;
  } else {
    const ptrdiff_t stride = ptrdiff_t{w} * bpp;
    // A bottom-up image keeps its top row last in memory. For 32-bit output at 176x144 the job
    // starts at 143 * 704 = 100672 and steps by -704, so the final row is written at offset 0.
    job.dst = bottomUp ? out.data() + (h - 1) * stride : out.data();
    job.dstStride = bottomUp ? -stride : stride;
  }
  converter.Convert(job);
  return out;
}

// Runs the whole path, from type code to finished buffer, and compares every byte with
// ConvertDirectly. This catches errors in the job's pointers, strides and plane order, not errors
// inside the converter, which both sides share.
TEST_P(OutputTypes, EqualsTheConverterCalledDirectlyOnTheSamePlanes) {
  const TypeCase& c = GetParam();
  OutputBench bench(176, 144);
  OutputPath& out = bench.output;
  ASSERT_EQ(out.SetOutputFormat(c.typeCode, c.bottomUp, 176, 144), kEngineOk);
  // BytesNeeded depends on the format just set, so the buffer can be sized no earlier than this.
  std::vector<uint8_t> buffer(out.Format().BytesNeeded(), 0x5A);
  out.SetOutputBuffer(buffer.data(), buffer.size());
  EXPECT_EQ(out.OutputPicture(*bench.picture, OutputSettings{}), OutputResult::Converted);
  EXPECT_TRUE(out.PictureDelivered());
  // Bytes per pixel come from the output path's format; the size comparison below then checks them
  // against the direct layout for packed types.
  const std::vector<uint8_t> expected =
      ConvertDirectly(*bench.picture, c.type, c.bottomUp, out.Format().bytesPerPixel, bench.cpu);
  ASSERT_EQ(buffer.size(), expected.size());
  EXPECT_TRUE(buffer == expected);
  // Two buffers left untouched would compare equal as well, so this makes sure something was
  // written.
  EXPECT_NE(buffer, std::vector<uint8_t>(buffer.size(), 0x5A));
}

// Codes 2, 5 and 8 appear in both row orders, since the flag rather than the code decides the
// direction. Code 3 is absent because it is refused and has a test of its own. The names become
// test name suffixes and must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Types, OutputTypes,
    testing::Values(TypeCase{"I420", 0, ConverterOutputType::I420, false},
                    TypeCase{"YV12", 1, ConverterOutputType::Yv12, false},
                    TypeCase{"YUY2", 2, ConverterOutputType::Yuy2, false},
                    TypeCase{"YUY2BottomUp", 2, ConverterOutputType::Yuy2, true},
                    TypeCase{"UYVY", 4, ConverterOutputType::Uyvy, false},
                    TypeCase{"BGR4TopDown", 5, ConverterOutputType::Rgb32, false},
                    TypeCase{"BGR4", 5, ConverterOutputType::Rgb32, true},
                    TypeCase{"BGR3", 6, ConverterOutputType::Rgb24, true},
                    TypeCase{"R555", 7, ConverterOutputType::Rgb555, true},
                    TypeCase{"R565", 8, ConverterOutputType::Rgb565, true},
                    TypeCase{"R565TopDown", 8, ConverterOutputType::Rgb565, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConvertJob, BottomUpBgr3StartsOnTheLastRowWithANegativeStride) {
  std::vector<uint8_t> buffer(176 * 144 * 3);
  OutputFormat f;
  f.width = 176;
  f.height = 144;
  f.bottomUp = true;
  f.buffer = buffer.data();
  ASSERT_TRUE(f.SetType(6));
  // The job is built but not run, so one small array can stand for all three planes.
  uint8_t plane[16] = {};
  ColorConvertJob job;
  // The numbers are the luma stride, the two chroma strides and the picture's width and height.
  ASSERT_TRUE(BuildConvertJob(f, SourcePicture{plane, plane, plane, 272, 136, 136, 176, 144}, 0, nullptr, job));
  // A row is 176 * 3 = 528 bytes, so the last one starts at 143 * 528 = 75504, which is 528 bytes
  // before the end of the 76032-byte buffer.
  EXPECT_EQ(job.dst, buffer.data() + 143 * 528);
  EXPECT_EQ(job.dstStride, -528);
  EXPECT_EQ(job.bytesPerPixel, 3);
}

// Checks the exchange twice: in the job, where srcU must be the V plane, and in the finished
// buffer, where U must still come first. Either check alone would miss an exchange that is not
// undone on the destination side.
TEST(ConvertJob, I420ReachesTheConverterWithUAndVExchangedAndUAfterTheLuma) {
  OutputBench bench(176, 144);
  FrameStore& s = *bench.picture;
  // Flat, distinct values let a single byte tell which plane was written at an offset.
  std::memset(s.planes[kPlaneU].samples.data(), 0x11, s.planes[kPlaneU].rect.Area());
  std::memset(s.planes[kPlaneV].samples.data(), 0x22, s.planes[kPlaneV].rect.Area());
  OutputPath& out = bench.output;
  out.SetOutputFormat(0, false, 176, 144);
  std::vector<uint8_t> buffer(out.Format().BytesNeeded());
  out.SetOutputBuffer(buffer.data(), 0);
  ColorConvertJob job;
  ASSERT_TRUE(BuildConvertJob(out.Format(), SourcePicture{s.Origin(0), s.Origin(1), s.Origin(2), 272, 136, 136, 176, 144},
                              0, nullptr, job));
  EXPECT_EQ(job.srcU, s.Origin(kPlaneV));
  EXPECT_EQ(job.srcV, s.Origin(kPlaneU));
  ASSERT_EQ(out.OutputPicture(s, OutputSettings{}), OutputResult::Converted);
  // The first and last byte of the second plane, offsets 25344 and 31679, hold U, and the next
  // byte starts V. Checking both ends also catches a wrong chroma plane size.
  EXPECT_EQ(buffer[176 * 144], 0x11);
  EXPECT_EQ(buffer[176 * 144 + 88 * 72 - 1], 0x11);
  EXPECT_EQ(buffer[176 * 144 + 88 * 72], 0x22);
}

// The expected flags for one mode and one setting of the layer's interlaced bit.
struct DeinterlaceCase {
  uint32_t mode;
  bool interlaced;
  uint32_t flags;
};
class DeinterlaceFlagsTest : public testing::TestWithParam<DeinterlaceCase> {};
TEST_P(DeinterlaceFlagsTest, FollowTheModeAndTheLayer) {
  EXPECT_EQ(DeinterlaceFlags(GetParam().mode, GetParam().interlaced), GetParam().flags);
}
// Modes 1 and 2 give their flag even for a progressive layer, and modes 0 and 3 give none even for
// an interlaced one. Mode 4 is listed twice because it follows the layer: 0 when progressive, 4
// when interlaced.
INSTANTIATE_TEST_SUITE_P(Modes, DeinterlaceFlagsTest,
                         testing::Values(DeinterlaceCase{0, true, 0}, DeinterlaceCase{1, false, 2},
                                         DeinterlaceCase{2, false, 4}, DeinterlaceCase{3, true, 0},
                                         DeinterlaceCase{4, false, 0}, DeinterlaceCase{4, true, 4}),
                         [](const auto& info) {
                           return "Mode" + std::to_string(info.param.mode) + (info.param.interlaced ? "Interlaced" : "Progressive");
                         });

// Output sizes that differ from the picture: the buffer is exactly as large
// as the output, and nothing is read outside the picture or written
// outside the buffer (the guard page and the sanitizer build check).
struct SizeCase {
  const char* name;
  int32_t typeCode;
  bool bottomUp;
  int32_t width, height;
  int32_t convertedWidth, convertedHeight;
};
// Each case states the requested size and the size the conversion job must be cut down to.
class OutputSizes : public testing::TestWithParam<SizeCase> {};

TEST_P(OutputSizes, AreClampedToThePictureAndStayInsideTheBuffer) {
  const SizeCase& c = GetParam();
  OutputBench bench(176, 144);
  OutputPath& out = bench.output;
  ASSERT_EQ(out.SetOutputFormat(c.typeCode, c.bottomUp, c.width, c.height), kEngineOk);
  // Sized to exactly what the format needs for the requested output, so a write past the end hits
  // the guard instead of passing unnoticed.
  test_support::GuardedBuffer buffer(out.Format().BytesNeeded(), 0x5A);
  out.SetOutputBuffer(buffer.data(), buffer.size());
  // The clamped size is not visible from OutputPicture's result, so the same job is built here for
  // inspection; the call at the end then does the real writing.
  ColorConvertJob job;
  const FrameStore& s = *bench.picture;
  ASSERT_TRUE(BuildConvertJob(out.Format(), SourcePicture{s.Origin(0), s.Origin(1), s.Origin(2), 272, 136, 136, 176, 144},
                              0, nullptr, job));
  EXPECT_EQ(job.width, c.convertedWidth);
  EXPECT_EQ(job.height, c.convertedHeight);
  EXPECT_EQ(out.OutputPicture(*bench.picture, OutputSettings{}), OutputResult::Converted);
}

// Each dimension is clamped on its own: 200x100 becomes 176x100. Odd sizes stay odd in the job, so
// 175x143 is not rounded, which exercises the converters' last column and row. The larger
// bottom-up case combines clamping with a negative stride.
INSTANTIATE_TEST_SUITE_P(
    Sizes, OutputSizes,
    testing::Values(SizeCase{"LargerI420", 0, false, 352, 288, 176, 144},
                    SizeCase{"LargerBgr4BottomUp", 5, true, 352, 288, 176, 144},
                    SizeCase{"WiderUyvy", 4, false, 200, 100, 176, 100},
                    SizeCase{"OddYv12", 1, false, 175, 143, 175, 143},
                    SizeCase{"OddBgr3BottomUp", 6, true, 175, 143, 175, 143},
                    SizeCase{"OddYuy2", 2, false, 33, 17, 33, 17},
                    SizeCase{"TinyI420", 0, false, 2, 2, 2, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OutputPicture, YuyvIsRefusedAndNeverReachesTheConverter) {
  OutputBench bench(176, 144);
  OutputPath& out = bench.output;
  // A supported type first, so that the converter is already configured when the refused one
  // arrives. The refusal must then come from the format's own flag and not from an unconfigured
  // converter.
  out.SetOutputFormat(4, false, 176, 144);
  ASSERT_TRUE(out.Converter().IsConfigured());
  out.SetOutputFormat(3, false, 176, 144);
  EXPECT_TRUE(out.Format().refused);
  // Still the previous type: the refused code leaves the converter's configuration alone.
  EXPECT_EQ(out.Converter().outputType(), ConverterOutputType::Uyvy);
  std::vector<uint8_t> buffer(176 * 144 * 2, 0x5A);
  out.SetOutputBuffer(buffer.data(), buffer.size());
  EXPECT_EQ(out.OutputPicture(*bench.picture, OutputSettings{}), OutputResult::Refused);
  EXPECT_FALSE(out.PictureDelivered());
  // With a converter still set up for UYVY, a missed refusal would fill this buffer with bytes in
  // the wrong order.
  EXPECT_EQ(buffer, std::vector<uint8_t>(176 * 144 * 2, 0x5A));
}

// A refusal for size is not remembered: giving a large enough buffer is sufficient, without
// setting the format again.
TEST(OutputPicture, ABufferSmallerThanThePictureIsNotWrittenAndTheNextPictureIs) {
  OutputBench bench(176, 144);
  OutputPath& out = bench.output;
  out.SetOutputFormat(1, false, 176, 144);
  std::vector<uint8_t> buffer(176 * 144 * 3 / 2, 0x5A);
  // One byte short, 38015 of 38016, pins the comparison to the exact size needed.
  out.SetOutputBuffer(buffer.data(), buffer.size() - 1);
  EXPECT_EQ(out.OutputPicture(*bench.picture, OutputSettings{}), OutputResult::Refused);
  EXPECT_EQ(buffer, std::vector<uint8_t>(buffer.size(), 0x5A));
  out.SetOutputBuffer(buffer.data(), buffer.size());
  EXPECT_EQ(out.OutputPicture(*bench.picture, OutputSettings{}), OutputResult::Converted);
  // YV12 starts with the luma plane, copied unchanged, so its first byte equals the picture's
  // first visible sample.
  EXPECT_EQ(buffer[0], bench.picture->Origin(kPlaneY)[0]);
}

// Not being shown differs from being refused: the buffer stays as it was, yet the picture still
// advances the output count.
TEST(OutputPicture, APictureOfANegativeTimeSampleIsTimedButNotConverted) {
  OutputBench bench(176, 144);
  OutputPath& out = bench.output;
  out.SetOutputFormat(1, false, 176, 144);
  std::vector<uint8_t> buffer(176 * 144 * 3 / 2, 0x5A);
  out.SetOutputBuffer(buffer.data(), 0);
  bench.picture->picture.negativeTime = true;
  EXPECT_EQ(out.OutputPicture(*bench.picture, OutputSettings{}), OutputResult::NotShown);
  EXPECT_EQ(buffer[0], 0x5A);
  EXPECT_EQ(out.OutputCount(), 1);
}

// The counters decide the room needed, because the text grows with the longer of the two numbers.
struct OsdCase {
  const char* name;
  int32_t height;
  ptrdiff_t stride;
  uint32_t played, skipped;
  bool fits;
};
class OnScreenDisplayRoom : public testing::TestWithParam<OsdCase> {};
TEST_P(OnScreenDisplayRoom, NeedsRowsAndWidthForTheLongerNumber) {
  const OsdCase& c = GetParam();
  EXPECT_EQ(OnScreenDisplayFits(c.height, c.stride, c.played, c.skipped), c.fits);
}
// The limits follow 117 + 6 per digit of the longer number, with zero adding no digit. One digit
// needs 123, two need 129, so 128 fails, and the ten digits of 4294967295 need 177. Separately,
// the picture must have more than 48 rows.
INSTANTIATE_TEST_SUITE_P(
    Cases, OnScreenDisplayRoom,
    testing::Values(OsdCase{"FortyEightRows", 48, 272, 0, 0, false}, OsdCase{"FortyNineRows", 49, 272, 0, 0, true},
                    OsdCase{"StrideBelow117", 144, 116, 0, 0, false},
                    OsdCase{"OneDigitNeeds123", 144, 122, 5, 0, false},
                    OsdCase{"OneDigitAt123", 144, 123, 5, 0, true},
                    OsdCase{"TwoDigitsOfSkipped", 144, 128, 5, 10, false},
                    OsdCase{"TenDigits", 144, 177, 4294967295u, 0, true},
                    OsdCase{"TenDigitsOneShort", 144, 176, 0, 4294967295u, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Rows of the luma work buffer that differ from the picture's luma.
std::vector<int> ChangedRows(const OutputBench& bench, int32_t height) {
  // Row numbers come out in ascending order, so front and back are the topmost and lowest changed
  // rows. Comparing with the picture makes sense while post-processing is off, as filtering would
  // change rows too.
  std::vector<int> rows;
  const FrameStore& s = *bench.picture;
  // The luma work buffer is walked with the picture's own stride; the comparison covers just the
  // visible width of each row.
  const int32_t stride = static_cast<int32_t>(s.Stride(kPlaneY));
  for (int y = 0; y < height; ++y)
    if (std::memcmp(bench.output.LumaWork() + y * stride, s.Origin(kPlaneY) + y * stride, size_t(s.width)) != 0)
      rows.push_back(y);
  return rows;
}

// The text goes into the luma work buffer, so the picture in the store stays clean and can serve
// as the reference for finding the drawn rows.
TEST(OnScreenDisplay, DrawsTheCountersInTheTopRowsOnly) {
  OutputBench bench(176, 144);
  bench.OpenYv12();
  OutputSettings settings;
  settings.onScreenDisplay = true;
  settings.skippedCount = 12;
  bench.picture->picture.frameNumber = 345;
  // The display reads the type from the info record, a different field from codingType, which the
  // timing tests set.
  bench.picture->picture.info.picture_coding_type = 2;
  bench.output.OutputPicture(*bench.picture, settings);
  const std::vector<int> rows = ChangedRows(bench, 144);
  ASSERT_FALSE(rows.empty());
  EXPECT_GE(rows.front(), 10);
  EXPECT_LE(rows.back(), 52);
  // The picture type line is drawn for B …
  EXPECT_GE(rows.back(), 42);
  // … but not for an S picture.
  bench.picture->picture.info.picture_coding_type = 3;
  // The second call has to start from a fresh copy of the luma, or the B line drawn before would
  // still show up as changed rows.
  bench.output.OutputPicture(*bench.picture, settings);
  EXPECT_LT(ChangedRows(bench, 144).back(), 40);
}

// The same limit as the 48-row case above, now through the whole path: the setting is on, but
// nothing is drawn.
TEST(OnScreenDisplay, APictureFortyEightRowsHighGetsNothing) {
  OutputBench bench(176, 48);
  bench.OpenYv12();
  OutputSettings settings;
  settings.onScreenDisplay = true;
  bench.output.OutputPicture(*bench.picture, settings);
  EXPECT_TRUE(ChangedRows(bench, 48).empty());
}

// Strength is the user's setting, q the stream's quantiser and scaled the one given to the filter.
struct ScaleCase {
  const char* name;
  int32_t strength;
  uint8_t q, scaled;
};
class DeblockingStrength : public testing::TestWithParam<ScaleCase> {};
TEST_P(DeblockingStrength, ScalesTheQuantiser) {
  const ScaleCase& c = GetParam();
  EXPECT_EQ(ScaledQuantiser(c.q, PostProcessingScale(c.strength)), c.scaled);
}
// The factor is strength / 50, with strength held to 0..200 and the result to 1..31. Quantiser 8
// at 200 would be 32 and becomes 31; quantiser 3 at 250 gives 12, not 15; a factor of 0 still
// leaves 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeblockingStrength,
    testing::Values(ScaleCase{"HalfKeeps", 50, 7, 7}, ScaleCase{"FullDoubles", 100, 7, 14},
                    ScaleCase{"StrongestQuadruples", 200, 5, 20}, ScaleCase{"StrongestStopsAt31", 200, 8, 31},
                    ScaleCase{"AboveTheRangeActsAs200", 250, 3, 12}, ScaleCase{"ZeroKeepsOne", 0, 9, 1},
                    ScaleCase{"NegativeActsAsZero", -10, 9, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PostProcessing, FiltersWithScaledQuantisersAndLeavesTheStoresOwnUntouched) {
  OutputBench bench(176, 144);
  FrameStore& s = *bench.picture;
  // Flat 8x8 blocks with small steps between them: what deblocking smooths.
  for (int y = 0; y < 144; ++y)
    for (int x = 0; x < 176; ++x) *s.planes[kPlaneY].At(x, y) = static_cast<uint8_t>(100 + 6 * (((x >> 3) + (y >> 3)) & 1));
  // Values 1 to 12 reach both sides of the limit: 7 scales to 28, while 8 and above stop at 31.
  for (size_t i = 0; i < s.quantisers.size(); ++i) s.quantisers[i] = static_cast<uint8_t>(1 + i % 12);
  // A copy taken before filtering, since the decoder's own quantisers must not pick up the
  // scaling.
  const std::vector<uint8_t> quantisers = s.quantisers;
  OutputPath& out = bench.output;
  out.SetOutputFormat(1, false, 176, 144);
  std::vector<uint8_t> plain(176 * 144 * 3 / 2), filtered(plain.size());
  out.SetOutputBuffer(plain.data(), 0);
  // The same picture without filtering, as the baseline for the last comparison.
  out.OutputPicture(s, OutputSettings{});
  OutputSettings settings;
  settings.postProcessing = true;
  settings.deblockingStrength = 200;
  out.SetOutputBuffer(filtered.data(), 0);
  EXPECT_EQ(out.OutputPicture(s, settings), OutputResult::Converted);
  EXPECT_EQ(s.quantisers, quantisers);
  const std::vector<int8_t>& scaled = out.PostProcessing().ScaledQuantisers();
  ASSERT_EQ(scaled.size(), quantisers.size());
  // The uint8_t operand is promoted to int, so 4 * 12 = 48 does not wrap before the limit is
  // applied.
  for (size_t i = 0; i < scaled.size(); ++i) EXPECT_EQ(scaled[i], std::min(4 * quantisers[i], 31)) << i;
  // Correct quantisers alone would not prove the filter ran, so the output has to change too.
  EXPECT_NE(plain, filtered);
}

// The filter reads a line above the first of each plane it writes while
// the plane is less than sixteen lines high; the sanitizer build checks
// every read stays in the work buffers.
class ShortPictures : public testing::TestWithParam<std::pair<int32_t, int32_t>> {};

// The result check is the smaller part; reading outside the work buffers would be reported by the
// sanitizer.
TEST_P(ShortPictures, ArePostProcessedInsideTheWorkBuffers) {
  const auto [width, height] = GetParam();
  OutputBench bench(width, height);
  FrameStore& s = *bench.picture;
  bench.OpenYv12();
  OutputSettings settings;
  settings.postProcessing = true;
  EXPECT_EQ(bench.output.OutputPicture(s, settings), OutputResult::Converted);
}

// Chroma has half the lines, so 176x30 has a tall enough luma plane but 15-line chroma, and 32x2
// leaves a single chroma line. 16x48 has no short plane and covers a narrow picture instead.
INSTANTIATE_TEST_SUITE_P(Sizes, ShortPictures,
                         testing::Values(std::pair{176, 16}, std::pair{176, 30}, std::pair{32, 2}, std::pair{16, 48}),
                         [](const auto& info) {
                           return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

// Times are in units of 100 ns. A vopTime of -1 stands for a picture without one.
struct TimingCase {
  const char* name;
  int64_t start, stop;
  bool valid;
  int64_t vopTime;
  bool hasNext;
  int64_t nextStart;
  bool nextValid;
  int64_t nextVopTime;
  int64_t wantStart, wantStop;
  int64_t wantNextStart, wantNextStop;  // when there is a next picture
};
class DeliveryTimes : public testing::TestWithParam<TimingCase> {};

TEST_P(DeliveryTimes, CompleteThePictureFromTheNextOne) {
  const TimingCase& c = GetParam();
  FrameStore s, n;
  SetTimes(s.picture.time, c.start, c.stop);
  s.picture.time.valid = c.valid;
  s.picture.vopTime100ns = c.vopTime;
  // The one-unit duration makes it visible whether the next picture's stop was kept or moved along
  // with its start.
  SetTimes(n.picture.time, c.nextStart, c.nextStart + 1);
  n.picture.time.valid = c.nextValid;
  n.picture.vopTime100ns = c.nextVopTime;
  n.picture.vopTimeIncrement = 1;
  s.next = c.hasNext ? &n : nullptr;
  DeliveryTiming timing;
  timing.Complete(s);
  EXPECT_EQ(StartTime(s.picture.time), c.wantStart);
  EXPECT_EQ(StopTime(s.picture.time), c.wantStop);
  if (c.hasNext) {
    EXPECT_EQ(StartTime(n.picture.time), c.wantNextStart);
    EXPECT_EQ(StopTime(n.picture.time), c.wantNextStop);
  }
}

// A later start of the next picture is the stop. With an earlier one, 500 against 1000, the VOP
// distance decides: 1000 + 200000 = 201000, and the next picture's start and stop move there. The
// default of 400000 is 40 ms, and an untimed next picture is left as it was.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeliveryTimes,
    testing::Values(
        TimingCase{"NextLaterGivesTheStop", 1000, 0, true, 0, true, 5000, true, 400000, 1000, 5000, 5000, 5001},
        TimingCase{"NextEarlierIsMovedToTheStop", 1000, 0, true, 0, true, 500, true, 200000, 1000, 201000, 201000,
                   201000},
        TimingCase{"NoTimesGiveFortyMilliseconds", 1000, 0, true, -1, false, 0, false, 0, 1000, 401000, 0, 0},
        TimingCase{"UntimedNextUsesTheVopTimes", 1000, 0, true, 0, true, 0, false, 333667, 1000, 334667, 0, 1},
        TimingCase{"AnInvalidTimeIsLeftAlone", 1000, 7, false, 0, false, 0, false, 0, 1000, 7, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DeliveryTiming, WithoutANextPictureTheDistanceToTheLastOneGivesTheDuration) {
  FrameStore a, b;
  SetTimes(a.picture.time, 1000, 0);
  a.picture.time.valid = 1;
  a.picture.vopTime100ns = -1;
  // The same object must complete both pictures, because it carries the last picture's times from
  // one call to the next.
  DeliveryTiming timing;
  timing.Complete(a);  // 1000 .. 401000
  SetTimes(b.picture.time, 301000, 0);
  b.picture.time.valid = 1;
  b.picture.vopTime100ns = -1;
  timing.Complete(b);
  // Distance 300000: the picture lasts that long and starts where the last stopped.
  EXPECT_EQ(StartTime(b.picture.time), 401000);
  // The stop counts from the picture's own time, 301000 + 300000 = 601000. Moving the start to
  // 401000 to avoid an overlap leaves 200000 of it.
  EXPECT_EQ(StopTime(b.picture.time), 601000);
}

// Two samples at one time (the first of no duration): the picture after
// its like, B or reference, keeps the time, and the one before it lasts
// until then.
TEST(DeliveryTiming, ANextPictureAtTheSameTimeKeepsIt) {
  for (const int32_t codingType : {2, 1}) {
    // Equal and slightly later starts must behave alike. At 1000 the first picture gets no
    // duration, and the VOP distance of 400000 is not used to push the next one away.
    for (const int64_t nextStart : {int64_t{1000}, int64_t{1050}}) {
      SCOPED_TRACE("coding type " + std::to_string(codingType) + ", next at " + std::to_string(nextStart));
      FrameStore s, n;
      SetTimes(s.picture.time, 1000, 0);
      s.picture.time.valid = 1;
      s.picture.vopTime100ns = 0;
      SetTimes(n.picture.time, nextStart, 0);
      n.picture.time.valid = 1;
      n.picture.vopTime100ns = 400000;
      n.picture.codingType = codingType;
      s.next = &n;
      DeliveryTiming timing;
      timing.Complete(s);
      EXPECT_EQ(StartTime(s.picture.time), 1000);
      EXPECT_EQ(StopTime(s.picture.time), nextStart);
      EXPECT_EQ(StartTime(n.picture.time), nextStart);
    }
  }
}

// Sample times in decoding order: a reference shown after its B pictures
// is moved past them, and the reference after it, whose time the moved
// one now holds, is moved on in turn rather than shown at the same time.
TEST(DeliveryTiming, AReferenceMeetingAMovedPictureIsMovedPastIt) {
  FrameStore a, b, c;
  for (FrameStore* p : {&a, &b, &c}) p->picture.time.valid = 1;
  SetTimes(a.picture.time, 1000, 0);
  a.picture.vopTime100ns = 0;
  // A B picture, shown before the reference that follows it in the chain.
  a.picture.codingType = 2;
  SetTimes(b.picture.time, 500, 0);
  b.picture.vopTime100ns = 400000;
  SetTimes(c.picture.time, 401000, 0);
  c.picture.vopTime100ns = 800000;
  a.next = &b;
  b.next = &c;
  DeliveryTiming timing;
  // b's time of 500 lies before a's start, so a stops at 1000 + 400000 = 401000 and b is moved
  // there, which is exactly c's sample time.
  timing.Complete(a);
  EXPECT_EQ(StartTime(b.picture.time), 401000);
  timing.Complete(b);
  EXPECT_EQ(StartTime(b.picture.time), 401000);
  // b adds its VOP distance to c, 800000 - 400000, to its moved start, and c follows to 801000.
  // Keeping c at 401000, as for an unmoved picture, would show both at once.
  EXPECT_EQ(StopTime(b.picture.time), 801000);
  EXPECT_EQ(StartTime(c.picture.time), 801000);
}

// The next picture gets no times of its own here, so whatever it holds afterwards came from the
// current one.
TEST(DeliveryTiming, ANotCodedNextPictureWithTheSameTimeIncrementTakesTheRecord) {
  FrameStore s, n;
  SetTimes(s.picture.time, 1000, 2000);
  s.picture.time.valid = 1;
  s.picture.vopTimeIncrement = 7;
  n.picture.vopCoded = 0;
  n.picture.vopTimeIncrement = 7;
  s.next = &n;
  DeliveryTiming timing;
  timing.Complete(s);
  // Compares the whole record byte for byte, so the validity flag has to be carried over along
  // with the times.
  EXPECT_EQ(std::memcmp(&n.picture.time, &s.picture.time, sizeof(PictureTimeRecord)), 0);
}

}  // namespace
}  // namespace mpeg4dec_test
