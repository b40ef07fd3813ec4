// Every kernel slot of the decoder's table at every CPU level this machine
// has, against the table the plain members fill: random and worst-case
// blocks, every quantiser, both rounding controls, positions beyond the
// reference bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "mpeg4dec/engine/dsp/block_add.h"
#include "mpeg4dec/engine/dsp/dsp_table.h"
#include "mpeg4dec/engine/dsp/idct.h"
#include "mpeg4dec/engine/dsp/overlapped_block.h"
#include "mpeg4dec/engine/tests/kernels/kernel_blocks.h"
#include "platform/cpu/cpu.h"
#include "tests/support/cpu_levels.h"
#include "tests/support/test_seed.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;

// Lowers a copy of the detected description instead of changing the process-wide CPU mask, so the
// reference table can be built at any point without affecting later detection.
DspTable PlainTable(uint32_t idctPrecision) {
  CpuInfo cpu = DetectCpuInfo();
  cpu.LowerToPlain();
  DspTable t;
  SetUpDspTable(t, cpu, idctPrecision);
  return t;
}

// The table SetUpDspTable fills with the process limited to `level`.
DspTable TableAtLevel(uint32_t level, uint32_t idctPrecision) {
  // The mask is process-wide state, so DetectCpuInfo has to run between the two SetCpuMask calls,
  // and the old value is put back before returning. The table holds function pointers, so it keeps
  // the kernels of `level` after the mask is restored.
  const uint32_t previous = cpu::SetCpuMask(level);
  DspTable t;
  SetUpDspTable(t, DetectCpuInfo(), idctPrecision);
  cpu::SetCpuMask(previous);
  return t;
}

// Builds the text shown on failure. The seed is part of it because the inputs are random: running
// again with that seed draws the same sequence up to the failing case.
std::string Where(uint32_t level, const std::string& what, int i) {
  return std::string(cpu::LevelName(level)) + " " + what + " case " + std::to_string(i) +
         " seed=" + std::to_string(test_support::Seed());
}

// Both ends are included, and lo must not exceed hi. The generator is passed by reference, so each
// draw advances the sequence; adding or moving a draw changes the later inputs of a test.
int Random(std::mt19937_64& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

// The alignment puts w on a 16-byte boundary, which SSE2's aligned loads require.
struct alignas(16) Matrix {
  uint8_t w[64];
};

// Kind 0 is flat 255 and kind 1 flat 1, the two ends of the weight range; other kinds draw weights
// from 1 to 255. No kind yields a weight of 0.
Matrix MakeMatrix(std::mt19937_64& rng, int kind) {
  Matrix m;
  for (uint8_t& w : m.w) w = kind == 0 ? 255 : kind == 1 ? 1 : static_cast<uint8_t>(Random(rng, 1, 255));
  return m;
}

// Guards the comparisons below: if a level kept the plain pointers, they would compare a function
// with itself and pass without testing anything.
TEST(KernelTableDspCheck, Sse2LevelsInstallMembersOtherThanThePlainOnes) {
  const DspTable plain = PlainTable(0);
  for (uint32_t level : test_support::CpuLevelsOfThisMachine()) {
    const DspTable t = TableAtLevel(level, 0);
    EXPECT_NE(t.dequantH263Inter, plain.dequantH263Inter) << cpu::LevelName(level);
    EXPECT_NE(t.dequantMpegIntra, plain.dequantMpegIntra) << cpu::LevelName(level);
    // Compared with the fast plain transform by name, not with plain.idctTransform, because the
    // plain table holds the exact family even when asked for precision 0.
    EXPECT_NE(t.idctTransform, IdctTransformFastPlain) << cpu::LevelName(level);
    EXPECT_NE(t.predictBlock16x16, plain.predictBlock16x16) << cpu::LevelName(level);
    EXPECT_NE(t.predictChromaPair, plain.predictChromaPair) << cpu::LevelName(level);
    EXPECT_NE(t.addResidualMacroblock, plain.addResidualMacroblock) << cpu::LevelName(level);
    EXPECT_NE(t.interp8x8[3], plain.interp8x8[3]) << cpu::LevelName(level);
    EXPECT_NE(t.predictQuarterPel, plain.predictQuarterPel) << cpu::LevelName(level);
    EXPECT_NE(t.interpolateQuarterPelTiles, plain.interpolateQuarterPelTiles) << cpu::LevelName(level);
    EXPECT_NE(t.predictFieldBlock16x8QuarterPel, plain.predictFieldBlock16x8QuarterPel) << cpu::LevelName(level);
    EXPECT_NE(t.obmcBlock8x8[1], plain.obmcBlock8x8[1]) << cpu::LevelName(level);
  }
}

TEST(DequantDspCheck, EveryLevelEqualsThePlainMembers) {
  const DspTable plain = PlainTable(1);
  std::mt19937_64 rng(test_support::Seed());
  const int blocks = test_support::Iterations(100000);
  for (uint32_t level : test_support::CpuLevelsOfThisMachine()) {
    const DspTable t = TableAtLevel(level, 1);
    for (int i = 0; i < blocks; ++i) {
      // The shape repeats after 6 cases, the matrix kind after 7 and the quantiser after 31. These
      // share no factor, so 6 * 7 * 31 = 1302 consecutive cases meet each combination of the three
      // once.
      const auto shape = static_cast<BlockShape>(i % static_cast<int>(BlockShape::Count));
      const Block in = MakeBlock(shape, rng);
      // The quantiser runs from 1 to 31: case 0 gives 1, case 30 gives 31 and case 31 starts again
      // at 1.
      const int qp = i % 31 + 1, dcScaler = Random(rng, 1, 64);
      const Matrix m = MakeMatrix(rng, i % 7);
      Block expected, actual;
      // The H.263 members get a null matrix where the MPEG members below get m.w. Input and output
      // are separate blocks, so `in` stays intact for the calls that follow and for the failure
      // text.
      plain.dequantH263Inter(expected.data(), in.data(), qp, nullptr);
      t.dequantH263Inter(actual.data(), in.data(), qp, nullptr);
      ASSERT_EQ(actual, expected) << Where(level, "H.263 inter", i) << " qp=" << qp << Describe(in);
      plain.dequantH263Intra(expected.data(), in.data(), qp, dcScaler, nullptr);
      t.dequantH263Intra(actual.data(), in.data(), qp, dcScaler, nullptr);
      ASSERT_EQ(actual, expected) << Where(level, "H.263 intra", i) << " qp=" << qp << Describe(in);
      plain.dequantMpegInter(expected.data(), in.data(), qp, m.w);
      t.dequantMpegInter(actual.data(), in.data(), qp, m.w);
      ASSERT_EQ(actual, expected) << Where(level, "MPEG inter", i) << " qp=" << qp << Describe(in);
      plain.dequantMpegIntra(expected.data(), in.data(), qp, dcScaler, m.w);
      t.dequantMpegIntra(actual.data(), in.data(), qp, dcScaler, m.w);
      ASSERT_EQ(actual, expected) << Where(level, "MPEG intra", i) << " qp=" << qp << Describe(in);
      // Both outputs start as copies of the input rather than zeros, so coefficients that one
      // member writes and the other leaves alone show up as a difference.
      Block fromIndexExpected = in, fromIndexActual = in;
      // The range includes 64, one past the last coefficient, so the case with nothing left to
      // dequantise is run as well.
      const int start = Random(rng, 0, 64);
      plain.dequantH263FromIndex(in.data(), start, qp, fromIndexExpected.data());
      t.dequantH263FromIndex(in.data(), start, qp, fromIndexActual.data());
      ASSERT_EQ(fromIndexActual, fromIndexExpected) << Where(level, "H.263 from index", i);
    }
  }
}

// The plain members of the IDCT group of `precision`: the plain table runs
// the exact family whatever the precision, so the fast family's plain
// emulation, the reference of its SSE2 members, is put in for precision 0.
DspTable PlainIdctTable(uint32_t precision) {
  // Precision 1 keeps this table unchanged, as its members already belong to the exact family.
  DspTable plain = PlainTable(1);
  if (precision == 0) {
    plain.idctTransform = IdctTransformFastPlain;
    plain.idctStoreClamped = IdctStoreClampedFastPlain;
    plain.idctStoreInt16 = IdctStoreInt16FastPlain;
    plain.idctStoreAdd = IdctStoreAddFastPlain;
    plain.idctTransform4x4 = IdctTransformFast4x4Plain;
    // The 4x4 group differs from the full one in its transform alone; its three stores are the
    // same functions as those of the full-size group.
    plain.idctStoreClamped4x4 = IdctStoreClampedFastPlain;
    plain.idctStoreInt16_4x4 = IdctStoreInt16FastPlain;
    plain.idctStoreAdd4x4 = IdctStoreAddFastPlain;
    // The DC members take the block as it was before any transform, so they replace the transform
    // and store pair, not just the store.
    plain.idctDcStoreClamped = IdctDcStoreClampedFast;
    plain.idctDcStoreInt16 = IdctDcStoreInt16Fast;
    plain.idctDcStoreAdd = IdctDcStoreAddFast;
  }
  return plain;
}

// An 8x8 prediction in a 24-byte pitch (guard columns 8 on): samples near
// both ends as often as in between, so the add clamps both ways.
struct Prediction {
  uint8_t bytes[8 * 24];
  // A quarter of the samples falls in 0..8, a quarter in 247..255 and half anywhere. A sample of 5
  // with a residual of -9 gives -4 and clamps to 0, while 250 with 9 gives 259 and clamps to 255.
  explicit Prediction(std::mt19937_64& rng) {
    for (uint8_t& b : bytes) {
      const int kind = Random(rng, 0, 3);
      b = static_cast<uint8_t>(kind == 0 ? Random(rng, 0, 8) : kind == 1 ? Random(rng, 247, 255) : Random(rng, 0, 255));
    }
  }
};

// A store-add member run both ways on a prediction: into a destination of
// another pitch, and in place. Each time the 8x8 samples must be the
// prediction plus the int16 store's residual (pitch 16), clamped, and the
// columns past them untouched.
template <typename Run>
testing::AssertionResult AddsToPrediction(const Prediction& prediction, const int16_t* residual, Run run) {
  // Differs from the prediction's pitch of 24 so that mixing up the two shows: row 1 starts at
  // byte 40 in the destination but at byte 24 in the prediction.
  constexpr ptrdiff_t kDestinationStride = 40;
  uint8_t apart[8 * kDestinationStride], inPlace[8 * 24];
  std::memset(apart, 0x5A, sizeof apart);
  // The in-place run works on a copy, since the original prediction is still needed below to
  // compute the expected samples.
  std::memcpy(inPlace, prediction.bytes, sizeof inPlace);
  run(prediction.bytes, 24, apart, kDestinationStride);
  // Source and destination are the same memory here, so a member that stores samples before it has
  // read all the prediction it still needs fails this run.
  run(inPlace, 24, inPlace, 24);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 24; ++c) {
      const int p = prediction.bytes[24 * r + c];
      // Past column 7 the expected value is the prediction byte itself, because in place the guard
      // columns hold the copied prediction. The separate destination is checked there against its
      // 0x5A fill instead.
      const int expected = c < 8 ? ClampSample(p + residual[16 * r + c]) : p;
      if (inPlace[24 * r + c] != expected || apart[kDestinationStride * r + c] != (c < 8 ? expected : 0x5A))
        return testing::AssertionFailure() << "row " << r << " column " << c << ": in place "
                                           << int{inPlace[24 * r + c]} << ", apart "
                                           << int{apart[kDestinationStride * r + c]} << ", expected " << expected
                                           << " (prediction " << p << ")";
    }
  return testing::AssertionSuccess();
}

// Results are compared within one family at a time: the plain table is rebuilt per precision, so
// the fast and exact transforms are not required to agree with each other.
TEST(IdctDspCheck, EveryLevelEqualsThePlainMembersOfTheSelectedFamily) {
  std::mt19937_64 rng(test_support::Seed());
  const int blocks = test_support::Iterations(100000);
  for (uint32_t precision : {0u, 1u}) {
    const DspTable plain = PlainIdctTable(precision);
    for (uint32_t level : test_support::CpuLevelsOfThisMachine()) {
      const DspTable t = TableAtLevel(level, precision);
      for (int i = 0; i < blocks; ++i) {
        const auto shape = static_cast<BlockShape>(i % static_cast<int>(BlockShape::Count));
        // The block is drawn once and copied, so both tables start from the same coefficients; the
        // transforms then work in place on their own copy.
        Block expected = MakeBlock(shape, rng), actual = expected;
        plain.idctTransform(expected.data());
        t.idctTransform(actual.data());
        uint8_t expectedPixels[8 * 24], actualPixels[8 * 24];
        int16_t expectedResidual[8 * 16], actualResidual[8 * 16];
        // One transform feeds the clamped store, the int16 store and the store-adds further down,
        // so the stores have to leave the block as they found it. The transformed blocks
        // themselves are not compared, only what the stores make of them.
        plain.idctStoreClamped(expected.data(), expectedPixels, 24);
        t.idctStoreClamped(actual.data(), actualPixels, 24);
        plain.idctStoreInt16(expected.data(), expectedResidual, 16);
        t.idctStoreInt16(actual.data(), actualResidual, 16);
        // Only the 8 columns a store fills are compared; the rest of each row was never
        // initialised. The guard columns are checked in the sparse test.
        for (int r = 0; r < 8; ++r)
          for (int c = 0; c < 8; ++c) {
            ASSERT_EQ(actualPixels[24 * r + c], expectedPixels[24 * r + c])
                << Where(level, "clamped store precision " + std::to_string(precision), i);
            ASSERT_EQ(actualResidual[16 * r + c], expectedResidual[16 * r + c])
                << Where(level, "int16 store precision " + std::to_string(precision), i);
          }
        // The store-add members, plain and selected, give the int16 store added to a prediction.
        const Prediction prediction(rng);
        for (const DspTable* table : {&plain, &t}) {
          // Each table reads the block its own transform wrote. The int16 residual from the plain
          // store serves as the reference for both, which also ties the plain store-add to the
          // plain int16 store.
          const int16_t* block = table == &plain ? expected.data() : actual.data();
          ASSERT_TRUE(AddsToPrediction(prediction, expectedResidual,
                                       [&](const uint8_t* pred, ptrdiff_t ps, uint8_t* dst, ptrdiff_t ds) {
                                         table->idctStoreAdd(block, pred, ps, dst, ds);
                                       }))
              << Where(level, std::string(table == &plain ? "plain " : "") + "store-add precision " +
                                  std::to_string(precision), i);
        }
      }
    }
  }
}

// A block of the sparse kinds: only a DC, or coefficients only in the
// top-left 4x4 corner; values from the range real blocks take, from every
// int16, or at the saturation limits.
Block MakeSparseBlock(bool dcOnly, int range, std::mt19937_64& rng) {
  // Range 0 draws from -2048..2047, range 1 from all of int16, and any other value picks one of
  // the two ends, 2047 or -2048.
  auto value = [&] {
    if (range == 0) return static_cast<int16_t>(Random(rng, -2048, 2047));
    if (range == 1) return static_cast<int16_t>(Random(rng, -32768, 32767));
    return static_cast<int16_t>((rng() & 1) ? 2047 : -2048);
  };
  Block b;
  b.v[0] = value();
  // Makes 1 to 16 writes at 8 * row + column with both in 0..3, so row 3, column 2 is index 26.
  // Positions can repeat and can hit the DC again, so fewer coefficients than writes may be set.
  if (!dcOnly)
    for (int n = Random(rng, 1, 16); n > 0; --n) b.v[static_cast<size_t>(8 * Random(rng, 0, 3) + Random(rng, 0, 3))] = value();
  return b;
}

// The reference is the full plain transform, not the plain sparse members, so a shortcut that both
// tables shared but that gave a wrong result would still be caught.
TEST(IdctDspCheck, SparsePathsEqualTheFullPlainTransformOfTheirFamily) {
  std::mt19937_64 rng(test_support::Seed());
  const int blocks = test_support::Iterations(100000);
  for (uint32_t precision : {0u, 1u}) {
    const DspTable plain = PlainIdctTable(precision);
    for (uint32_t level : test_support::CpuLevelsOfThisMachine()) {
      const DspTable t = TableAtLevel(level, precision);
      for (int i = 0; i < blocks; ++i) {
        const bool dcOnly = i % 2 == 0;
        // Dividing by 2 first keeps the range independent of the block kind: cases 0 and 1 use
        // range 0, cases 2 and 3 range 1, cases 4 and 5 range 2, so six cases cover both kinds
        // with each range.
        const Block in = MakeSparseBlock(dcOnly, i / 2 % 3, rng);
        Block expected = in, actual = in;
        plain.idctTransform(expected.data());
        uint8_t expectedPixels[8 * 24], actualPixels[8 * 24];
        int16_t expectedResidual[8 * 16], actualResidual[8 * 16];
        // Only the output under test gets a guard fill. The expected buffers are left
        // uninitialised past column 7, which is why the loop below compares those columns with the
        // constants.
        std::memset(actualPixels, 0xA5, sizeof actualPixels);
        std::fill(std::begin(actualResidual), std::end(actualResidual), int16_t{-12345});
        plain.idctStoreClamped(expected.data(), expectedPixels, 24);
        plain.idctStoreInt16(expected.data(), expectedResidual, 16);
        // The DC stores run straight on the coefficients. The 4x4 path needs its transform first,
        // and its stores must come from the same table as that transform.
        if (dcOnly) {
          t.idctDcStoreClamped(actual.data(), actualPixels, 24);
          t.idctDcStoreInt16(actual.data(), actualResidual, 16);
        } else {
          t.idctTransform4x4(actual.data());
          t.idctStoreClamped4x4(actual.data(), actualPixels, 24);
          t.idctStoreInt16_4x4(actual.data(), actualResidual, 16);
        }
        const std::string what = std::string(dcOnly ? "DC-only" : "4x4") + " precision " + std::to_string(precision);
        // Sixteen columns take in the whole residual row and 8 guard columns of the pixel row,
        // whose pitch is 24.
        for (int r = 0; r < 8; ++r)
          for (int c = 0; c < 16; ++c) {
            // Columns 8 on are the guard: untouched.
            ASSERT_EQ(actualPixels[24 * r + c], c < 8 ? expectedPixels[24 * r + c] : 0xA5)
                << Where(level, what + " clamped store", i) << Describe(in);
            ASSERT_EQ(actualResidual[16 * r + c], c < 8 ? expectedResidual[16 * r + c] : -12345)
                << Where(level, what + " int16 store", i) << Describe(in);
          }
        // The sparse store-adds, plain and selected, against the full transform's residual.
        const Prediction prediction(rng);
        for (const DspTable* table : {&plain, &t}) {
          // Starts again from the input because `actual` has already been through the selected 4x4
          // transform; transforming it twice would give a different residual. For a DC-only block
          // the copy goes to the store-add untransformed.
          Block block = in;
          if (!dcOnly) table->idctTransform4x4(block.data());
          ASSERT_TRUE(AddsToPrediction(prediction, expectedResidual,
                                       [&](const uint8_t* pred, ptrdiff_t ps, uint8_t* dst, ptrdiff_t ds) {
                                         (dcOnly ? table->idctDcStoreAdd : table->idctStoreAdd4x4)(block.data(), pred,
                                                                                                  ps, dst, ds);
                                       }))
              << Where(level, what + (table == &plain ? " plain" : "") + " store-add", i) << Describe(in);
        }
      }
    }
  }
}

// Destination planes with a border that must stay untouched.
struct Canvas {
  // The canvas is 960 bytes. Comparing the whole vector instead of the block area makes a write
  // outside the block fail the test too.
  static constexpr int kStride = 40, kRows = 24;
  std::vector<uint8_t> bytes = std::vector<uint8_t>(kStride * kRows, 0xA5);
  // Does no range check, and an x past the pitch lands in the next row. Callers keep blocks
  // inside: the 16x16 block at (22, 3) ends at column 37 and row 18.
  uint8_t* At(int x, int y) { return bytes.data() + y * kStride + x; }
};

TEST(BlockAddDspCheck, EveryLevelEqualsThePlainMembers) {
  const DspTable plain = PlainTable(1);
  std::mt19937_64 rng(test_support::Seed());
  const int macroblocks = test_support::Iterations(100000) / 10;
  for (uint32_t level : test_support::CpuLevelsOfThisMachine()) {
    const DspTable t = TableAtLevel(level, 1);
    for (int i = 0; i < macroblocks; ++i) {
      // Predictions at 0/255 and residuals at the saturation limits every
      // other case, so every clamp is crossed.
      const bool extreme = i % 2;
      // Laid out as a macroblock: 256 luma samples, then 64 Cb from index 256 and 64 Cr from index
      // 320. The residual uses the same layout.
      alignas(16) uint8_t pred[384], predB[384];
      alignas(16) int16_t residual[384];
      for (int k = 0; k < 384; ++k) {
        // The low bit times 255 gives either 0 or 255; the other cases keep the low byte of the
        // draw.
        pred[k] = static_cast<uint8_t>(extreme ? (rng() & 1) * 255 : rng());
        predB[k] = static_cast<uint8_t>(rng());
        residual[k] = static_cast<int16_t>(extreme ? Random(rng, -32768, 32767) : Random(rng, -300, 300));
      }
      // Both canvases start with the same fill. The luma block covers columns 1 to 16 and the
      // chroma blocks columns 20 to 27 and 30 to 37, so they do not overlap, and the odd start
      // keeps luma off 16-byte alignment.
      Canvas e, a;
      plain.addResidualMacroblock(e.At(1, 1), e.At(20, 1), e.At(30, 1), pred, residual, pred + 256, residual + 256,
                                  pred + 320, residual + 320, Canvas::kStride, Canvas::kStride);
      t.addResidualMacroblock(a.At(1, 1), a.At(20, 1), a.At(30, 1), pred, residual, pred + 256, residual + 256,
                              pred + 320, residual + 320, Canvas::kStride, Canvas::kStride);
      ASSERT_EQ(a.bytes, e.bytes) << Where(level, "add residual", i);

      // The canvases are not cleared between kernels. That works because the assertion before has
      // shown them equal, so a new difference comes from the calls made since.
      plain.averageBlock8x8(e.At(3, 2), Canvas::kStride, pred, predB, 16);
      t.averageBlock8x8(a.At(3, 2), Canvas::kStride, pred, predB, 16);
      // The offsets 1 and 2 and the pitch of 20 take the sources off 16-byte alignment. The last
      // sample read from predB is 2 + 15 * 20 + 15 = 317, inside its 384.
      plain.averageBlock16x16(e.At(19, 5), Canvas::kStride, pred + 1, predB + 2, 20);
      t.averageBlock16x16(a.At(19, 5), Canvas::kStride, pred + 1, predB + 2, 20);
      ASSERT_EQ(a.bytes, e.bytes) << Where(level, "average", i);
      plain.averageAddBlock8x8(e.At(5, 7), Canvas::kStride, pred, predB, residual, 16);
      t.averageAddBlock8x8(a.At(5, 7), Canvas::kStride, pred, predB, residual, 16);
      // An offset of 3 residuals is 6 bytes, so this member also has to cope with an unaligned
      // residual.
      plain.averageAddBlock16x16(e.At(22, 3), Canvas::kStride, pred, predB, residual + 3, 16);
      t.averageAddBlock16x16(a.At(22, 3), Canvas::kStride, pred, predB, residual + 3, 16);
      ASSERT_EQ(a.bytes, e.bytes) << Where(level, "average and add", i);

      // The size is in bytes: 64 coefficients of 2 bytes make 128. The block is dense so that
      // coefficients left uncleared stand out against the zero block.
      Block cleared = MakeBlock(BlockShape::DenseExtreme, rng);
      t.clearCoefficientBlock(cleared.data(), 128);
      ASSERT_EQ(cleared, Block{}) << Where(level, "clear", i);
    }
  }
}

// A 64x48 reference picture inside the store's margins, with bounds of the
// picture widened by 32 samples.
struct Reference {
  // The pitch works out at 64 + 2 * 48 = 160 samples, and the luma plane has 48 + 2 * 48 = 144
  // rows. Chroma halves both, to 80 by 72 with a margin of 24.
  static constexpr int kWidth = 64, kHeight = 48, kMargin = 48;
  static constexpr int kStride = kWidth + 2 * kMargin;
  std::vector<uint8_t> luma = std::vector<uint8_t>(kStride * (kHeight + 2 * kMargin));
  std::vector<uint8_t> cb = std::vector<uint8_t>((kStride / 2) * (kHeight / 2 + kMargin));
  // Takes its size from cb, so it has to be declared after it. The constructor then fills the two
  // planes with different samples, which lets a swap of Cb and Cr show.
  std::vector<uint8_t> cr = cb;
  // The bounds run from -32 to 96 across and from -32 to 80 down, which leaves 16 samples of
  // margin beyond them on each side.
  ReferenceBounds bounds{-32, -32, kWidth + 32, kHeight + 32};

  Reference(std::mt19937_64& rng, bool extreme) {
    for (auto* plane : {&luma, &cb, &cr})
      for (uint8_t& s : *plane) s = static_cast<uint8_t>(extreme ? (rng() & 1) * 255 : rng());
  }
  // Points at picture sample (0, 0), index 48 * 160 + 48 = 7728, so coordinates down to -48 still
  // address the vector. The chroma origins are at 24 * 80 + 24 = 1944.
  const uint8_t* LumaOrigin() const { return luma.data() + kMargin * kStride + kMargin; }
  const uint8_t* CbOrigin() const { return cb.data() + (kMargin / 2) * (kStride / 2) + kMargin / 2; }
  const uint8_t* CrOrigin() const { return cr.data() + (kMargin / 2) * (kStride / 2) + kMargin / 2; }
};

TEST(HalfSampleDspCheck, EveryLevelEqualsThePlainMembers) {
  const DspTable plain = PlainTable(1);
  std::mt19937_64 rng(test_support::Seed());
  const int cases = test_support::Iterations(100000) / 10;
  for (uint32_t level : test_support::CpuLevelsOfThisMachine()) {
    const DspTable t = TableAtLevel(level, 1);
    Reference ref(rng, false);
    for (int i = 0; i < cases; ++i) {
      // A new picture now and then, every third one black and white.
      if (i % 64 == 63) ref = Reference(rng, i % 3 == 0);
      // Alternates the rounding control from case to case; the failure messages print it as rc.
      const int rc = i & 1;
      // Half-sample positions up to 40 samples beyond the picture: the
      // kernels clamp them to the bounds.
      const int px = Random(rng, -80, 2 * (Reference::kWidth + 40)), py = Random(rng, -80, 2 * (Reference::kHeight + 40));
      struct Slot {
        const char* name;
        PredictBlockFn plainFn, fn;
        int size;
      };
      // predictBlock takes its size at run time and is tried with 8 and 16; the other two members
      // get the one size in their name.
      for (const Slot& s : {Slot{"PredictBlock8x8", plain.predictBlock8x8, t.predictBlock8x8, 8},
                            Slot{"PredictBlock16x16", plain.predictBlock16x16, t.predictBlock16x16, 16},
                            Slot{"PredictBlock 8", plain.predictBlock, t.predictBlock, 8},
                            Slot{"PredictBlock 16", plain.predictBlock, t.predictBlock, 16}}) {
        // Room for a 16x16 block at both sizes. An 8x8 prediction should leave the remainder at
        // 0x5A, so a stray write by one side breaks the comparison.
        std::vector<uint8_t> e(256, 0x5A), a(256, 0x5A);
        s.plainFn(e.data(), ref.LumaOrigin(), s.size, px, py, rc, &ref.bounds, Reference::kStride);
        s.fn(a.data(), ref.LumaOrigin(), s.size, px, py, rc, &ref.bounds, Reference::kStride);
        ASSERT_EQ(a, e) << Where(level, s.name, i) << " px=" << px << " py=" << py << " rc=" << rc;
      }
      // Macroblock corners inside the picture: x is 0, 16, 32 or 48 and y is 0, 16 or 32. The
      // random offsets cx and cy then move the chroma block away from there.
      const int x = 16 * Random(rng, 0, Reference::kWidth / 16 - 1), y = 16 * Random(rng, 0, Reference::kHeight / 16 - 1);
      const int cx = Random(rng, -70, 70), cy = Random(rng, -70, 70);
      std::vector<uint8_t> e(128, 0x5A), a(128, 0x5A);
      plain.predictChromaPair(e.data(), e.data() + 64, ref.CbOrigin(), ref.CrOrigin(), x, y, cx, cy, rc, &ref.bounds,
                              Reference::kStride / 2);
      t.predictChromaPair(a.data(), a.data() + 64, ref.CbOrigin(), ref.CrOrigin(), x, y, cx, cy, rc, &ref.bounds,
                          Reference::kStride / 2);
      ASSERT_EQ(a, e) << Where(level, "PredictChromaPair", i) << " cx=" << cx << " cy=" << cy << " rc=" << rc;
      for (int k = 0; k < 4; ++k) {
        // These kernels take the rounding term instead of the rounding control. An average of two
        // samples adds 1 - rc before halving, and the four-sample one at index 3 adds 2 - rc
        // before dividing by 4, so rc = 1 lowers either term by one.
        const int r = (k == 3 ? 2 : 1) - rc, pitch = i % 2 ? 8 : 16;
        std::vector<uint8_t> ei(128, 0x5A), ai(128, 0x5A);
        // This member gets a bare pointer and no bounds, so the position must be valid already.
        // The furthest start, row 30 and column 50, plus the extra row and column of interpolation
        // reaches row 38 and column 58, still inside the picture.
        const uint8_t* src = ref.LumaOrigin() + Random(rng, 0, 30) * Reference::kStride + Random(rng, 0, 50);
        plain.interp8x8[static_cast<size_t>(k)](ei.data(), pitch, src, Reference::kStride, r);
        t.interp8x8[static_cast<size_t>(k)](ai.data(), pitch, src, Reference::kStride, r);
        ASSERT_EQ(ai, ei) << Where(level, "Interp8x8 " + std::to_string(k), i) << " pitch=" << pitch;
      }
    }
  }
}

// Quarter-sample, field and overlapped prediction: every fraction and field,
// both rounding controls, positions far beyond the bounds.
TEST(PredictionDspCheck, EveryLevelEqualsThePlainMembers) {
  const DspTable plain = PlainTable(1);
  std::mt19937_64 rng(test_support::Seed());
  const int cases = test_support::Iterations(100000) / 10;
  for (uint32_t level : test_support::CpuLevelsOfThisMachine()) {
    const DspTable t = TableAtLevel(level, 1);
    Reference ref(rng, false);
    for (int i = 0; i < cases; ++i) {
      if (i % 64 == 63) ref = Reference(rng, i % 3 == 0);
      // Rounding comes from bit 0 of the case number and size from bit 1, so four consecutive
      // cases run both sizes with both roundings.
      const int rc = i & 1, size = i % 4 < 2 ? 16 : 8;
      // Quarter samples: -200 is 50 samples left of the picture, and the upper end of 456 is 114,
      // beyond the bound at 96.
      const int qx = Random(rng, -200, 4 * (Reference::kWidth + 50)), qy = Random(rng, -200, 4 * (Reference::kHeight + 50));
      std::vector<uint8_t> e(256, 0x5A), a(256, 0x5A);
      plain.predictQuarterPel(e.data(), ref.LumaOrigin(), size, qx, qy, rc, &ref.bounds, Reference::kStride);
      t.predictQuarterPel(a.data(), ref.LumaOrigin(), size, qx, qy, rc, &ref.bounds, Reference::kStride);
      ASSERT_EQ(a, e) << Where(level, "PredictQuarterPel", i) << " size=" << size << " qx=" << qx << " qy=" << qy
                      << " rc=" << rc;
      // Tiles anywhere the 16 x (size + 1) samples they read lie in the
      // picture and its margins.
      const uint8_t* tiles = ref.LumaOrigin() + Random(rng, -40, Reference::kHeight + 40 - size) * Reference::kStride +
                             Random(rng, -40, Reference::kWidth + 40 - 16);
      // The tile member gets just the fraction, as `tiles` already gives the whole-sample
      // position. Masking with 3 also works below zero: -199 & 3 is 1, since -199 is -200 + 1.
      plain.interpolateQuarterPelTiles(e.data(), tiles, Reference::kStride, size, qx & 3, qy & 3, rc);
      t.interpolateQuarterPelTiles(a.data(), tiles, Reference::kStride, size, qx & 3, qy & 3, rc);
      ASSERT_EQ(a, e) << Where(level, "InterpolateQuarterPelTiles", i) << " height=" << size << " fx=" << (qx & 3)
                      << " fy=" << (qy & 3) << " rc=" << rc;
      // Uses bit 1 so that both fields meet both rounding controls within four cases.
      const int field = (i >> 1) & 1;
      // The vertical position is halved because a field has half the lines of the frame. The calls
      // below rescale further: 200 becomes qx / 2 = 100 and qy / 4 = 50 in half samples of field
      // luma, and qx / 4 = 50 and qy / 8 = 25 for chroma.
      plain.predictFieldBlock16x8QuarterPel(e.data(), ref.LumaOrigin(), field, qx, qy / 2, rc, &ref.bounds,
                                            Reference::kStride);
      t.predictFieldBlock16x8QuarterPel(a.data(), ref.LumaOrigin(), field, qx, qy / 2, rc, &ref.bounds,
                                        Reference::kStride);
      ASSERT_EQ(a, e) << Where(level, "PredictFieldBlock16x8QuarterPel", i) << " qx=" << qx << " qy=" << qy / 2;
      plain.predictFieldBlock16x8(e.data(), ref.LumaOrigin(), field, qx / 2, qy / 4, rc, &ref.bounds,
                                  Reference::kStride);
      t.predictFieldBlock16x8(a.data(), ref.LumaOrigin(), field, qx / 2, qy / 4, rc, &ref.bounds, Reference::kStride);
      ASSERT_EQ(a, e) << Where(level, "PredictFieldBlock16x8", i) << " px=" << qx / 2 << " py=" << qy / 4;
      plain.predictFieldChroma8x4(e.data(), e.data() + 64, ref.CbOrigin(), ref.CrOrigin(), field, qx / 4, qy / 8, rc,
                                  &ref.bounds, Reference::kStride / 2);
      t.predictFieldChroma8x4(a.data(), a.data() + 64, ref.CbOrigin(), ref.CrOrigin(), field, qx / 4, qy / 8, rc,
                              &ref.bounds, Reference::kStride / 2);
      ASSERT_EQ(a, e) << Where(level, "PredictFieldChroma8x4", i) << " cx=" << qx / 4 << " cy=" << qy / 8;
      const FieldReferencePlanes planes{ref.LumaOrigin(), ref.CbOrigin(), ref.CrOrigin(), Reference::kStride,
                                        Reference::kStride / 2};
      // The two entries name opposite fields, and the second swaps and shifts the coordinates, so
      // the halves of the macroblock come from unrelated places in the reference.
      const FieldBlockPosition at[2] = {{field, qx / 2, qy / 4, qx / 4, qy / 8},
                                        {1 - field, qy / 2 - 100, qx / 4, qy / 4 - 50, qx / 8}};
      std::vector<uint8_t> eMb(384, 0x5A), aMb(384, 0x5A);
      plain.predictFieldMacroblock(eMb.data(), eMb.data() + 256, eMb.data() + 320, planes, at, rc, &ref.bounds);
      t.predictFieldMacroblock(aMb.data(), aMb.data() + 256, aMb.data() + 320, planes, at, rc, &ref.bounds);
      ASSERT_EQ(aMb, eMb) << Where(level, "PredictFieldMacroblock", i) << " qx=" << qx << " qy=" << qy;
      // The sources are located once and given to both members, so a mismatch here comes from the
      // blending, not from how the positions were clamped.
      ObmcSource sources[kObmcSources];
      for (ObmcSource& s : sources)
        s = LocateObmcSource(ref.LumaOrigin(), Reference::kStride, Random(rng, -100, 2 * (Reference::kWidth + 40)),
                             Random(rng, -100, 2 * (Reference::kHeight + 40)), &ref.bounds);
      // Here the rounding control selects the function instead of being passed to it. Writing from
      // byte 8 at pitch 16 fills the right half of the first 8 rows, up to byte 127; the left half
      // keeps earlier output and must come through unchanged.
      plain.obmcBlock8x8[static_cast<size_t>(rc)](e.data() + 8, 16, sources, Reference::kStride);
      t.obmcBlock8x8[static_cast<size_t>(rc)](a.data() + 8, 16, sources, Reference::kStride);
      ASSERT_EQ(a, e) << Where(level, "ObmcBlock8x8", i) << " rc=" << rc;
    }
  }
}

}  // namespace
}  // namespace mpeg4dec_test
