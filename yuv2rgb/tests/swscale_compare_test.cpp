// The two kernels the players draw with against libswscale doing the same
// conversion (nearest chroma, BT.601 studio range in, full range out).
// libswscale rounds its coefficients differently, so channels may differ
// by a few steps; it dithers 16-bit outputs, so those are checked against
// the truncation of our own 32-bit output instead.

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "tests/support/test_seed.h"
#include "yuv2rgb/tests/expected_pixels.h"
#include "yuv2rgb/tests/named_kernels.h"

namespace yuv2rgb_test {
namespace {

// The largest difference allowed per channel, inclusive: 100 against 103 passes, 100 against 104
// fails.
constexpr int kTolerance = 3;

// Converts with libswscale into BGR0 rows of 4·width bytes.
std::vector<uint8_t> Swscale(AVPixelFormat format, const uint8_t* const planes[3], const int strides[3], int width,
                             int height) {
  // Input and output sizes are equal, so nothing is scaled; SWS_POINT makes the chroma upsampling
  // repeat the nearest sample instead of blending neighbours.
  SwsContext* sws = sws_getContext(width, height, format, width, height, AV_PIX_FMT_BGR0, SWS_POINT, nullptr,
                                   nullptr, nullptr);
  // EXPECT rather than ASSERT, since gtest's ASSERT macros return void and cannot be used in a
  // function with a result.
  EXPECT_NE(sws, nullptr);
  std::vector<uint8_t> out;
  // The empty vector then fails the size comparison in ExpectWithinTolerance, so no pixel is read
  // from it.
  if (!sws) return out;
  const int* bt601 = sws_getCoefficients(SWS_CS_ITU601);
  // Source range 0 is studio and destination range 1 is full. Brightness 0 with contrast and
  // saturation at 1 << 16, which is 1.0 in 16.16 fixed point, leaves the picture unadjusted.
  sws_setColorspaceDetails(sws, bt601, 0, bt601, 1, 0, 1 << 16, 1 << 16);
  out.resize(static_cast<size_t>(width) * height * 4);
  uint8_t* dst[4] = {out.data(), nullptr, nullptr, nullptr};
  const int dstStride[4] = {width * 4, 0, 0, 0};
  sws_scale(sws, planes, strides, 0, height, dst, dstStride);
  sws_freeContext(sws);
  return out;
}

void ExpectWithinTolerance(const std::vector<uint8_t>& ours, const std::vector<uint8_t>& theirs, const char* what) {
  ASSERT_EQ(ours.size(), theirs.size());
  int worst = 0;
  size_t worstAt = 0;
  for (size_t i = 0; i < ours.size(); ++i) {
    if (i % 4 == 3) continue;  // the fourth byte is ours to fill
    const int d = std::abs(int(ours[i]) - int(theirs[i]));
    // Strictly greater, so the first of several equally bad bytes is reported. worstAt / 4 is the
    // pixel and worstAt % 4 the channel: byte 4321 is the green of pixel 1080.
    if (d > worst) worst = d, worstAt = i;
  }
  EXPECT_LE(worst, kTolerance) << what << ": byte " << worstAt << " ours " << int(ours[worstAt]) << " libswscale "
                               << int(theirs[worstAt]) << " seed " << test_support::Seed();
}

struct Size {
  int width, height;
};

class AgainstSwscale : public testing::TestWithParam<Size> {};

TEST_P(AgainstSwscale, Yv12ToRgb32StaysWithinAFewSteps) {
  const auto [w, h] = GetParam();
  std::mt19937_64 rng(test_support::Seed());
  // Chroma is halved both ways, so each chroma plane is a quarter of the luma: 103,680 bytes
  // against 414,720 at 720x576.
  std::vector<uint8_t> y(static_cast<size_t>(w) * h), u(y.size() / 4), v(y.size() / 4);
  for (auto* plane : {&y, &u, &v})
    for (auto& b : *plane) b = static_cast<uint8_t>(rng());
  std::vector<uint8_t> ours(static_cast<size_t>(w) * h * 4);
  // The kernel takes V before U, whereas libswscale's plane array below is Y, U, V. The output
  // pitch is a whole row, w * 4 bytes.
  Yv12ToRgb32(y.data(), ours.data(), v.data(), u.data(), w, h, w * 4, w, 0);
  const uint8_t* planes[3] = {y.data(), u.data(), v.data()};
  const int strides[3] = {w, w / 2, w / 2};
  ExpectWithinTolerance(ours, Swscale(AV_PIX_FMT_YUV420P, planes, strides, w, h), "Yv12ToRgb32");
}

TEST_P(AgainstSwscale, UyvyToRgb32StaysWithinAFewSteps) {
  const auto [w, h] = GetParam();
  std::mt19937_64 rng(test_support::Seed());
  std::vector<uint8_t> src(static_cast<size_t>(w) * h * 2);
  for (auto& b : src) b = static_cast<uint8_t>(rng());
  std::vector<uint8_t> ours(static_cast<size_t>(w) * h * 4);
  // Packed kernels take padding, not pitch, so rows that touch give 0 for both; the chroma
  // pointers are ignored.
  UyvyToRgb32(src.data(), ours.data(), nullptr, nullptr, w, h, 0, 0);
  const uint8_t* planes[3] = {src.data(), nullptr, nullptr};
  const int strides[3] = {w * 2, 0, 0};
  ExpectWithinTolerance(ours, Swscale(AV_PIX_FMT_UYVY422, planes, strides, w, h), "UyvyToRgb32");
}

// 720 is not a multiple of 32, so an AVX2 row ends with an overlapping step at pixel 688; 1920
// divides evenly.
INSTANTIATE_TEST_SUITE_P(Sizes, AgainstSwscale, testing::Values(Size{720, 576}, Size{1920, 1080}),
                         [](const auto& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// For B 200, G 100, R 50, the 565 word is 6 << 11 | 25 << 5 | 25 = 13113 and the 555 word is 6 <<
// 10 | 12 << 5 | 25 = 6553.
uint16_t Truncated(Output out, const uint8_t* bgr0) {
  const int b = bgr0[0], g = bgr0[1], r = bgr0[2];
  return static_cast<uint16_t>(out == Output::kRgb565 ? (r >> 3) << 11 | (g >> 2) << 5 | b >> 3
                                                      : (r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
}

// Every input layout: the 16-bit outputs are the 32-bit output truncated.
TEST(SixteenBitOutputs, AreTheTruncationOfTheThirtyTwoBitOutput) {
  std::mt19937_64 rng(test_support::Seed());
  const int w = 64, h = 8;
  std::vector<uint8_t> src(static_cast<size_t>(w) * h * 4);
  for (auto& b : src) b = static_cast<uint8_t>(rng());
  std::vector<uint8_t> rgb32(static_cast<size_t>(w) * h * 4), words(static_cast<size_t>(w) * h * 2);
  for (Output out : {Output::kRgb565, Output::kRgb555}) {
    for (Packed in : kPackedLayouts) {
      kPackedKernels[static_cast<int>(in)][0](src.data(), rgb32.data(), nullptr, nullptr, w, h, 0, 0);
      kPackedKernels[static_cast<int>(in)][static_cast<int>(out)](src.data(), words.data(), nullptr, nullptr, w, h, 0,
                                                                  0);
      for (int i = 0; i < w * h; ++i)
        ASSERT_EQ(words[2 * i] | words[2 * i + 1] << 8, Truncated(out, &rgb32[4 * i]))
            << PackedName(in) << "To" << OutputName(out) << " pixel " << i;
    }
    for (Planar in : kPlanarLayouts) {
      // The planes share the random buffer: 512 luma bytes, then chroma at offsets 512 and 640.
      // Which of the two is Cb does not matter, as both runs read them alike.
      const uint8_t* c = src.data() + w * h;
      kPlanarKernels[static_cast<int>(in)][0](src.data(), rgb32.data(), c, c + w * h / 4, w, h, w * 4, w, 0);
      kPlanarKernels[static_cast<int>(in)][static_cast<int>(out)](src.data(), words.data(), c, c + w * h / 4, w, h,
                                                                  w * 2, w, 0);
      for (int i = 0; i < w * h; ++i)
        ASSERT_EQ(words[2 * i] | words[2 * i + 1] << 8, Truncated(out, &rgb32[4 * i]))
            << PlanarName(in) << "To" << OutputName(out) << " pixel " << i;
    }
  }
}

}  // namespace
}  // namespace yuv2rgb_test
