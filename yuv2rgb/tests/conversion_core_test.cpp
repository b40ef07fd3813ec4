// The conversion every kernel shares, over every (Y, U, V) triple.

#include <gtest/gtest.h>

#include <cstdint>

#include "yuv2rgb/conversion_core.h"

namespace {

using yuv2rgb::ConvertPixel;
using yuv2rgb::Rgb;

// 64-bit sums floored by division (not by shift) and clamped.
uint8_t Channel(int64_t sum) {
  // C++ division truncates towards zero, so a negative sum with a remainder needs one more step
  // down: -110 / 256 is 0 and becomes -1, while -256 divides exactly and stays -1.
  int64_t q = sum / 256;
  if (sum % 256 != 0 && sum < 0) --q;
  return static_cast<uint8_t>(q < 0 ? 0 : q > 255 ? 255 : q);
}

// All 16,777,216 triples are tried. The channels are tested with one plain condition, and FAIL
// leaves the test at the first mismatch, so a broken equation gives one message rather than
// millions.
TEST(ConversionCore, EveryTripleFollowsTheEquations) {
  for (int y = 0; y < 256; ++y)
    for (int u = 0; u < 256; ++u)
      for (int v = 0; v < 256; ++v) {
        const int64_t yy = y - 16, uu = u - 128, vv = v - 128;
        const Rgb c = ConvertPixel(static_cast<uint8_t>(y), static_cast<uint8_t>(u), static_cast<uint8_t>(v));
        const uint8_t r = Channel(298 * yy + 409 * vv + 128), g = Channel(298 * yy - 208 * vv - 100 * uu + 128),
                      b = Channel(298 * yy + 516 * uu + 128);
        if (c.r != r || c.g != g || c.b != b)
          FAIL() << "Y " << y << " U " << u << " V " << v << ": got " << int(c.r) << "," << int(c.g) << ","
                 << int(c.b) << " want " << int(r) << "," << int(g) << "," << int(b);
      }
}

struct TripleCase {
  const char* name;
  uint8_t y, u, v;
  uint8_t r, g, b;
};
void PrintTo(const TripleCase& c, std::ostream* os) { *os << c.name; }

class ConversionCoreCases : public testing::TestWithParam<TripleCase> {};

// The casts to int make a failure print numbers; a uint8_t would be printed as a character.
TEST_P(ConversionCoreCases, GivesTheKnownColour) {
  const TripleCase& c = GetParam();
  const Rgb got = ConvertPixel(c.y, c.u, c.v);
  EXPECT_EQ(int(got.r), int(c.r));
  EXPECT_EQ(int(got.g), int(c.g));
  EXPECT_EQ(int(got.b), int(c.b));
}

// MidGrey: 298 · 112 + 128 = 33504, and 33504 / 256 floors to 130. In the last case green sums to
// 65262 + 23296 + 11200 + 128 = 99886, which floors to 390 and clamps to 255, while red floors to
// 76 and blue to 29.
INSTANTIATE_TEST_SUITE_P(
    Colours, ConversionCoreCases,
    testing::Values(TripleCase{"BlackAt16", 16, 128, 128, 0, 0, 0}, TripleCase{"WhiteAt235", 235, 128, 128, 255, 255, 255},
                    TripleCase{"LumaAbove235Saturates", 255, 128, 128, 255, 255, 255},
                    TripleCase{"LumaBelow16Saturates", 0, 128, 128, 0, 0, 0},
                    TripleCase{"MidGrey", 128, 128, 128, 130, 130, 130},
                    // B's sum is −110: floored to −1, then clamped to 0.
                    TripleCase{"NegativeSumFloorsThenClamps", 81, 90, 240, 255, 0, 0},
                    TripleCase{"GreenSaturatesFrom390", 235, 16, 16, 76, 255, 29}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
