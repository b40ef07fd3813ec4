// The two inverse-DCT families: the exact one against libavcodec's C
// simple IDCT bit for bit, the fast one's SSE2 member against its plain
// emulation, both against a double-precision IDCT for accuracy, and the
// rows whose results are fixed by definition.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/avdct.h>
#include <libavutil/cpu.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

#include "mpeg4dec/engine/dsp/idct.h"
#include "mpeg4dec/engine/tests/kernels/kernel_blocks.h"
#include "tests/support/test_seed.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;

// libavcodec's simple IDCT in its plain C form.
class SimpleIdct {
 public:
  // The CPU flags go to 0 before initialisation, because avcodec_dct_init selects its functions by
  // them and could otherwise pick a SIMD version. If allocation or the option fails,
  // initialisation is skipped and Ready() returns false.
  SimpleIdct() {
    av_force_cpu_flags(0);
    dct_ = avcodec_dct_alloc();
    if (dct_ && av_opt_set_int(dct_, "idct", FF_IDCT_SIMPLE, 0) >= 0) avcodec_dct_init(dct_);
  }
  // -1 brings back automatic detection. The flags are global to the process, so leaving them at 0
  // would outlast this object.
  ~SimpleIdct() {
    av_free(dct_);
    av_force_cpu_flags(-1);
  }
  // Has to hold before Unpermuted or Run is called, since both follow dct_ unchecked.
  bool Ready() const { return dct_ && dct_->idct && dct_->idct_algo == FF_IDCT_SIMPLE; }
  // libavcodec's IDCTs may expect permuted coefficients; with the identity table a block in
  // natural order can go to Run as it is.
  bool Unpermuted() const {
    for (int i = 0; i < 64; ++i)
      if (dct_->idct_permutation[i] != i) return false;
    return true;
  }
  // The library transforms in place, so the block is taken by value and the caller's input
  // survives for the member under test.
  Block Run(Block b) const {
    dct_->idct(b.data());
    return b;
  }

 private:
  AVDCT* dct_ = nullptr;
};

// The row pass overwrites the block, then the store runs the column pass into out, with a stride
// of 8. b is a copy, so callers keep their coefficients.
Block ExactInt16(Block b) {
  Block out;
  IdctRowPassExact(b.data());
  IdctStoreInt16Exact(b.data(), out.data(), 8);
  return out;
}

Block ExactInt16Sse2(Block b) {
  Block out;
  IdctRowPassExactSse2(b.data());
  IdctStoreInt16ExactSse2(b.data(), out.data(), 8);
  return out;
}

struct ExactMember {
  const char* name;
  Block (*run)(Block);
};
class ExactIdctMemberTest : public testing::TestWithParam<ExactMember> {};

TEST_P(ExactIdctMemberTest, EqualsTheCSimpleIdctBitForBit) {
  SimpleIdct reference;
  ASSERT_TRUE(reference.Ready());
  ASSERT_TRUE(reference.Unpermuted());
  std::mt19937_64 rng(test_support::Seed());
  const int blocks = test_support::Iterations(300000);
  for (int i = 0; i < blocks; ++i) {
    const auto shape = static_cast<BlockShape>(i % static_cast<int>(BlockShape::Count));
    const Block in = MakeBlock(shape, rng);
    const Block expected = reference.Run(in);
    const Block actual = GetParam().run(in);
    ASSERT_EQ(actual, expected) << ShapeName(shape) << " block " << i << " seed=" << test_support::Seed()
                                << Describe(in) << "\nexpected" << Describe(expected) << "\nactual" << Describe(actual);
  }
}

INSTANTIATE_TEST_SUITE_P(Members, ExactIdctMemberTest,
                         testing::Values(ExactMember{"Plain", ExactInt16}, ExactMember{"Sse2", ExactInt16Sse2}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both stores run the same column pass: the clamped one gives the int16
// results clamped to bytes.
TEST(ExactIdct, ClampedStoreIsTheResidualClampedToBytes) {
  std::mt19937_64 rng(test_support::Seed());
  for (int i = 0; i < 20000; ++i) {
    const auto shape = static_cast<BlockShape>(i % static_cast<int>(BlockShape::DenseFullRange));
    Block in = MakeBlock(shape, rng);
    // ExactInt16 works on a copy, so in still holds raw coefficients for the row pass below, whose
    // one result feeds both clamped stores.
    const Block residual = ExactInt16(in);
    IdctRowPassExact(in.data());
    // A stride of 11 leaves three spare bytes after each row, so a store that assumed packed rows
    // would misplace its samples.
    uint8_t pixels[8 * 11], ssePixels[8 * 11];
    IdctStoreClampedExact(in.data(), pixels, 11);
    IdctStoreClampedExactSse2(in.data(), ssePixels, 11);
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) {
        const int v = residual.v[static_cast<size_t>(8 * r + c)];
        ASSERT_EQ(pixels[r * 11 + c], v < 0 ? 0 : v > 255 ? 255 : v) << ShapeName(shape) << " block " << i;
        ASSERT_EQ(ssePixels[r * 11 + c], pixels[r * 11 + c]) << "sse2, " << ShapeName(shape) << " block " << i;
      }
  }
}

TEST(ExactIdct, FlatRowKeepsDcTimesEightWhereTheFormulaWouldRoundDown) {
  // 2047 * 8 = 16376 has to fill row 0; the other rows start at zero and must stay there.
  for (auto rowPass : {IdctRowPassExact, IdctRowPassExactSse2}) {
    Block b;
    b.v[0] = 2047;
    rowPass(b.data());
    for (int c = 0; c < 8; ++c) EXPECT_EQ(b.v[static_cast<size_t>(c)], 16376) << c;
    for (int i = 8; i < 64; ++i) EXPECT_EQ(b.v[static_cast<size_t>(i)], 0) << i;
  }
}

struct DcCase {
  const char* name;
  int16_t dc;
  int expectedSample;
};
class ExactIdctDcTest : public testing::TestWithParam<DcCase> {};

TEST_P(ExactIdctDcTest, DcOnlyBlockGivesSixtyFourEqualSamples) {
  Block b;
  b.v[0] = GetParam().dc;
  const Block residual = ExactInt16(b);
  for (int16_t v : residual.v) ASSERT_EQ(v, GetParam().expectedSample);
  IdctRowPassExact(b.data());
  uint8_t pixels[64];
  IdctStoreClampedExact(b.data(), pixels, 8);
  const int e = GetParam().expectedSample;
  for (uint8_t p : pixels) ASSERT_EQ(p, e < 0 ? 0 : e > 255 ? 255 : e);
}

// Each expected sample is dc / 8 to the nearest integer: 2047 / 8 = 255.875 gives 256, which the
// byte store turns into 255, and -2048 gives -256, stored as 0.
INSTANTIATE_TEST_SUITE_P(Rows, ExactIdctDcTest,
                         testing::Values(DcCase{"Zero", 0, 0}, DcCase{"Eight", 8, 1}, DcCase{"Mid", 1016, 127},
                                         DcCase{"MaxPositive", 2047, 256}, DcCase{"MinNegative", -2048, -256},
                                         DcCase{"MinusEight", -8, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Unlike the exact row pass, the fast transform leaves finished samples in the block, and the fast
// stores only clamp or copy them.
Block FastPlain(Block b) {
  IdctTransformFastPlain(b.data());
  return b;
}
Block FastSse2(Block b) {
  IdctTransformFastSse2(b.data());
  return b;
}

TEST(FastIdct, Sse2MemberEqualsItsPlainEmulation) {
  std::mt19937_64 rng(test_support::Seed());
  const int blocks = test_support::Iterations(100000);
  for (int i = 0; i < blocks; ++i) {
    const auto shape = static_cast<BlockShape>(i % static_cast<int>(BlockShape::Count));
    const Block in = MakeBlock(shape, rng);
    const Block expected = FastPlain(in), actual = FastSse2(in);
    ASSERT_EQ(actual, expected) << ShapeName(shape) << " block " << i << " seed=" << test_support::Seed()
                                << Describe(in);
    // The transforms have compared equal by here, so a mismatch below belongs to a store. Strides
    // of 9 and 12 keep the rows apart.
    uint8_t plainPixels[8 * 9], ssePixels[8 * 9];
    int16_t plainResidual[8 * 12], sseResidual[8 * 12];
    IdctStoreClampedFastPlain(expected.data(), plainPixels, 9);
    IdctStoreClampedFastSse2(actual.data(), ssePixels, 9);
    IdctStoreInt16FastPlain(expected.data(), plainResidual, 12);
    IdctStoreInt16FastSse2(actual.data(), sseResidual, 12);
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) {
        ASSERT_EQ(ssePixels[r * 9 + c], plainPixels[r * 9 + c]) << "clamped store, block " << i;
        ASSERT_EQ(sseResidual[r * 12 + c], plainResidual[r * 12 + c]) << "int16 store, block " << i;
      }
  }
}

TEST(FastIdct, AllZeroBlockStaysZeroDespiteTheRoundingCorrections) {
  for (auto transform : {IdctTransformFastPlain, IdctTransformFastSse2}) {
    Block b;
    transform(b.data());
    EXPECT_EQ(b, Block{});
  }
}

// The rounding corrections of the column pass are not symmetric, so a flat
// block may come out one step apart between rows; every sample stays
// within one of dc / 8.
TEST(FastIdct, DcOnlyBlockStaysWithinOneOfTheExactSample) {
  // Covers each DC from -2048 to 2047. Dividing by 8.0 keeps the fraction: for dc 4 the target is
  // 0.5, so 0 and 1 pass and 2 does not.
  for (int dc = -2048; dc < 2048; ++dc) {
    Block b;
    b.v[0] = static_cast<int16_t>(dc);
    const Block out = FastSse2(b);
    ASSERT_EQ(out, FastPlain(b)) << dc;
    for (int16_t v : out.v) ASSERT_LE(std::abs(v - dc / 8.0), 1.0) << dc;
  }
}

TEST(FastIdct, StoresSaturateToBytesAndKeepNegativeResiduals) {
  alignas(16) Block b;
  // The stores are fed directly, with no transform before them. Values run from -640 to 620 in
  // steps of 20 and cross both ends of the byte range: 240 at i 44 is kept, 260 at i 45 becomes
  // 255.
  for (int i = 0; i < 64; ++i) b.v[static_cast<size_t>(i)] = static_cast<int16_t>((i - 32) * 20);
  uint8_t pixels[64];
  int16_t residual[64];
  for (auto store : {IdctStoreClampedFastPlain, IdctStoreClampedFastSse2}) {
    store(b.data(), pixels, 8);
    for (int i = 0; i < 64; ++i) {
      const int v = b.v[static_cast<size_t>(i)];
      ASSERT_EQ(pixels[i], v < 0 ? 0 : v > 255 ? 255 : v) << i;
    }
  }
  for (auto store : {IdctStoreInt16FastPlain, IdctStoreInt16FastSse2}) {
    store(b.data(), residual, 8);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(residual[i], b.v[static_cast<size_t>(i)]) << i;
  }
}

// The accuracy run of IEEE 1180: random pixel blocks in -low..high, a
// double-precision forward DCT rounded to integers, then the tested
// inverse against the double-precision inverse, over 10000 blocks per range
// and sign.
struct AccuracyRange {
  // low is a magnitude: pixels run from -low to high. negate flips each drawn pixel, so 256, 255
  // then covers -255 to 256.
  int low, high;
  bool negate;
};

// c_ is the orthonormal 8-point DCT matrix, indexed by frequency and then sample. Its inverse is
// its transpose, so Forward and Inverse share Apply, which swaps the indices and runs rows into
// tmp, then columns into out.
class DoubleDct {
 public:
  DoubleDct() {
    // The factors sqrt(1/8) for k 0 and sqrt(2/8) = 0.5 otherwise give the rows unit length. A
    // flat block of ones gets DC 64 / 8 = 8, the same scale as the dc / 8 of the tests above.
    for (int k = 0; k < 8; ++k)
      for (int n = 0; n < 8; ++n)
        c_[k][n] = (k == 0 ? std::sqrt(0.125) : 0.5) * std::cos((2 * n + 1) * k * M_PI / 16);
  }
  void Forward(const double in[64], double out[64]) const { Apply(in, out, false); }
  void Inverse(const double in[64], double out[64]) const { Apply(in, out, true); }

 private:
  void Apply(const double in[64], double out[64], bool inverse) const {
    double tmp[64];
    for (int i = 0; i < 8; ++i)
      for (int j = 0; j < 8; ++j) {
        double s = 0;
        for (int k = 0; k < 8; ++k) s += (inverse ? c_[k][j] : c_[j][k]) * in[8 * i + k];
        tmp[8 * i + j] = s;
      }
    for (int j = 0; j < 8; ++j)
      for (int i = 0; i < 8; ++i) {
        double s = 0;
        for (int k = 0; k < 8; ++k) s += (inverse ? c_[k][i] : c_[i][k]) * tmp[8 * k + j];
        out[8 * i + j] = s;
      }
  }
  double c_[8][8];
};

// Errors are tested minus reference output. The worst figures are the largest among the 64
// positions, each averaged over the blocks; the overall ones average all samples.
struct AccuracyFigures {
  int peak = 0;
  double worstPixelMse = 0, overallMse = 0, worstPixelMean = 0, overallMean = 0;
};

// The generator of the IEEE 1180 procedure, so runs are comparable.
class Ieee1180Random {
 public:
  explicit Ieee1180Random(uint32_t seed) : x_(seed) {}
  // The procedure's 32-bit linear congruential generator.
  int Next(int low, int high) {
    x_ = x_ * 1103515245u + 12345u;
    // The mask clears the top and the lowest bit, so d is at least 0 and below 1. With low and
    // high both 5, d * 11 truncates to 0..10 and the result is -5..5. Truncating before
    // subtracting low keeps the steps even around zero.
    const double d = static_cast<double>(x_ & 0x7ffffffeu) / 2147483647.0;
    return static_cast<int>(d * (high + low + 1)) - low;
  }

 private:
  uint32_t x_;
};

// The generator restarts at 1 on each call, so both IDCT families are measured on the same blocks
// for a given range.
template <typename Idct>
AccuracyFigures MeasureAccuracy(const AccuracyRange& range, Idct idct) {
  const DoubleDct dct;
  Ieee1180Random random(1);
  constexpr int kBlocks = 10000;
  double errorSum[64] = {}, squareSum[64] = {};
  AccuracyFigures f;
  for (int n = 0; n < kBlocks; ++n) {
    double pixels[64], coefficients[64], reference[64];
    for (double& p : pixels) p = static_cast<double>(random.Next(range.low, range.high)) * (range.negate ? -1 : 1);
    dct.Forward(pixels, coefficients);
    Block in;
    for (int i = 0; i < 64; ++i) {
      const double c = std::clamp(std::floor(coefficients[i] + 0.5), -2048.0, 2047.0);
      in.v[static_cast<size_t>(i)] = static_cast<int16_t>(c);
      // The rounded value goes back in, so both inverses start from the same coefficients and the
      // forward rounding is not counted as IDCT error.
      coefficients[i] = c;
    }
    dct.Inverse(coefficients, reference);
    const Block out = idct(in);
    for (int i = 0; i < 64; ++i) {
      // Both sides are clamped to -256..255, so an overshoot they share, possible in the 300
      // ranges, counts as no error.
      const int expected = static_cast<int>(std::clamp(std::floor(reference[i] + 0.5), -256.0, 255.0));
      const int actual = std::clamp<int>(out.v[static_cast<size_t>(i)], -256, 255);
      const int e = actual - expected;
      f.peak = std::max(f.peak, std::abs(e));
      // The signed sum shows bias, the squares show size: +1 and -1 at one position cancel here
      // but add 2 to squareSum.
      errorSum[i] += e;
      squareSum[i] += e * e;
    }
  }
  for (int i = 0; i < 64; ++i) {
    f.worstPixelMse = std::max(f.worstPixelMse, squareSum[i] / kBlocks);
    f.worstPixelMean = std::max(f.worstPixelMean, std::abs(errorSum[i]) / kBlocks);
    f.overallMse += squareSum[i] / (64.0 * kBlocks);
    f.overallMean += errorSum[i] / (64.0 * kBlocks);
  }
  // Taken after the signed sum, so opposite biases at different positions cancel, unlike in
  // worstPixelMean.
  f.overallMean = std::abs(f.overallMean);
  return f;
}

class IdctAccuracyTest : public testing::TestWithParam<AccuracyRange> {};

TEST_P(IdctAccuracyTest, ExactFamilyMeetsTheIeee1180Limits) {
  // Measured on the plain member; ExactIdctMemberTest holds the SSE2 one to the same reference bit
  // for bit.
  const AccuracyFigures f = MeasureAccuracy(GetParam(), ExactInt16);
  EXPECT_LE(f.peak, 1);
  EXPECT_LE(f.worstPixelMse, 0.06);
  EXPECT_LE(f.overallMse, 0.02);
  EXPECT_LE(f.worstPixelMean, 0.015);
  EXPECT_LE(f.overallMean, 0.0015);
}

TEST_P(IdctAccuracyTest, FastFamilyMeetsTheIeee1180Limits) {
  // Measured on the SSE2 member, which Sse2MemberEqualsItsPlainEmulation ties to the plain one.
  const AccuracyFigures f = MeasureAccuracy(GetParam(), FastSse2);
  EXPECT_LE(f.peak, 1);
  EXPECT_LE(f.worstPixelMse, 0.06);
  EXPECT_LE(f.overallMse, 0.02);
  EXPECT_LE(f.worstPixelMean, 0.015);
  EXPECT_LE(f.overallMean, 0.0015);
}

// Each range runs with both signs; the Negated suffix keeps the two names apart, as gtest requires
// unique ones.
INSTANTIATE_TEST_SUITE_P(Ranges, IdctAccuracyTest,
                         testing::Values(AccuracyRange{256, 255, false}, AccuracyRange{256, 255, true},
                                         AccuracyRange{5, 5, false}, AccuracyRange{5, 5, true},
                                         AccuracyRange{300, 300, false}, AccuracyRange{300, 300, true}),
                         [](const auto& info) {
                           return "Minus" + std::to_string(info.param.low) + "To" + std::to_string(info.param.high) +
                                  (info.param.negate ? "Negated" : "");
                         });

}  // namespace
}  // namespace mpeg4dec_test
