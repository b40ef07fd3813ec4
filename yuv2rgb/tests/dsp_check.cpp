// Every row kernel at every CPU level the machine has, against its plain
// twin, through the picture loops: random pictures of every allowed width
// from 8 to 40, odd heights, pads and flip. Every source plane and the
// destination end right before an inaccessible page, and destination pads
// are pre-filled, so a read or write outside the rows fails.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/cpu/cpu.h"
#include "tests/support/cpu_levels.h"
#include "tests/support/guarded_buffer.h"
#include "tests/support/test_seed.h"
#include "yuv2rgb/picture_conversion.h"
#include "yuv2rgb/tests/expected_pixels.h"

namespace yuv2rgb_test {
namespace {

using test_support::GuardedBuffer;
using yuv2rgb::RowKernels;

constexpr uint8_t kUntouched = 0xA5;

// Each byte takes the low eight bits of its own draw, so the number of draws depends on the
// buffer's size and the sequence repeats for the same seed and shapes.
void FillRandom(GuardedBuffer& b, std::mt19937_64& rng) {
  for (size_t i = 0; i < b.size(); ++i) b.data()[i] = static_cast<uint8_t>(rng());
}

// Sizes are compared first, so memcmp cannot read past the shorter buffer.
bool SameBytes(const GuardedBuffer& a, const GuardedBuffer& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

struct PictureShape {
  int width, height;
  ptrdiff_t pad;  // destination pad; also the source pad or the luma stride's excess
};

// Gives a width that is a whole number of groups, a height from minHeight to minHeight + 6 and a
// pad of 0, 2, 4 or 6. The braces fix the order of the draws, height before pad, which keeps a
// seed's pictures the same between compilers.
PictureShape RandomShape(int group, int minHeight, std::mt19937_64& rng) {
  // The smallest group count is 8 divided by the group, rounded up, and the largest is 40 / group.
  // A group of 4 gives 2 to 10 groups, so widths 8 to 40; a group of 8 gives 1 to 5.
  const int groups = (8 + group - 1) / group + static_cast<int>(rng() % (40 / group - (8 + group - 1) / group + 1));
  return {groups * group, minHeight + static_cast<int>(rng() % 7), 2 * static_cast<ptrdiff_t>(rng() % 4)};
}

TEST(Yuv2RgbDspCheck, PackedKernelsMatchPlainAtEveryLevel) {
  RowKernels plain;
  yuv2rgb::InitRowKernelsPlain(plain);
  std::mt19937_64 rng(test_support::Seed());
  const int iterations = test_support::Iterations(60);
  for (uint32_t level : test_support::CpuLevelsOfThisMachine()) {
    // The table is built for the given level directly, because GetRowKernels keeps the one table
    // it made on first use and could not switch levels.
    RowKernels k;
    yuv2rgb::InitRowKernels(k, level);
    for (Packed in : kPackedLayouts)
      for (Output out : kOutputs)
        for (int it = 0; it < iterations; ++it) {
          const PictureShape s = RandomShape(yuv2rgb::GroupPixels(in), 1, rng);
          const ptrdiff_t srcRow = yuv2rgb::PackedRowBytes(in, s.width) + s.pad;
          const ptrdiff_t dstRow = s.width * yuv2rgb::BytesPerPixel(out) + s.pad;
          // The last row has no pad, so the buffer stops at its last pixel. YUY2 at width 8, pad 4
          // and 3 rows needs 3 · 20 - 4 = 56 bytes; keeping the final pad would hide an overrun of
          // up to 4 bytes.
          GuardedBuffer src(static_cast<size_t>(srcRow * s.height - s.pad));
          FillRandom(src, rng);
          GuardedBuffer want(static_cast<size_t>(dstRow * s.height - s.pad), kUntouched);
          GuardedBuffer got(want.size(), kUntouched);
          yuv2rgb::ConvertPacked(plain, in, out, src.data(), want.data(), s.width, s.height, s.pad, s.pad);
          yuv2rgb::ConvertPacked(k, in, out, src.data(), got.data(), s.width, s.height, s.pad, s.pad);
          ASSERT_TRUE(SameBytes(got, want)) << PackedName(in) << "To" << OutputName(out) << " at "
                                            << cpu::LevelName(level) << ": " << s.width << "x" << s.height << " pad "
                                            << s.pad << " seed " << test_support::Seed();
        }
  }
}

TEST(Yuv2RgbDspCheck, PlanarKernelsMatchPlainAtEveryLevel) {
  RowKernels plain;
  yuv2rgb::InitRowKernelsPlain(plain);
  std::mt19937_64 rng(test_support::Seed());
  const int iterations = test_support::Iterations(60);
  for (uint32_t level : test_support::CpuLevelsOfThisMachine()) {
    RowKernels k;
    yuv2rgb::InitRowKernels(k, level);
    for (Planar in : kPlanarLayouts)
      for (Output out : kOutputs)
        for (int it = 0; it < iterations; ++it) {
          const int div = yuv2rgb::ChromaRowsDivisor(in);
          const PictureShape s = RandomShape(yuv2rgb::GroupPixels(in), yuv2rgb::MinimumHeight(in), rng);
          const bool flip = it % 2;
          // The pad is even, so pad · div / 2 is a multiple of div, as the width is. YVU9 at width
          // 12 and pad 6 gets a stride of 12 + 12 = 24 and a chroma stride of 6.
          const ptrdiff_t stride = s.width + s.pad * div / 2;  // keeps the chroma stride whole
          // The row count rounds down, as the layouts define it: a YV12 picture of 5 rows has 2
          // chroma rows, so a loop that asked for a third would run into the inaccessible page.
          const ptrdiff_t chromaStride = stride / div, chromaRows = s.height / div;
          const ptrdiff_t pitch = s.width * yuv2rgb::BytesPerPixel(out) + s.pad;
          // Again without the excess after the last row, so that the final luma sample touches the
          // guard.
          GuardedBuffer luma(static_cast<size_t>(stride * (s.height - 1) + s.width));
          GuardedBuffer u(static_cast<size_t>(chromaStride * (chromaRows - 1) + s.width / yuv2rgb::ChromaColumns(in)));
          GuardedBuffer v(u.size());
          for (GuardedBuffer* b : {&luma, &u, &v}) FillRandom(*b, rng);
          const size_t dstSize = static_cast<size_t>(pitch * (s.height - 1) + s.width * yuv2rgb::BytesPerPixel(out));
          GuardedBuffer want(dstSize, kUntouched), got(dstSize, kUntouched);
          // With flip the first picture row goes to the bottom of the buffer and later rows move
          // up by pitch, so the start is the last row: pitch 40 and height 5 start at byte 160.
          const ptrdiff_t first = flip ? pitch * (s.height - 1) : 0;
          yuv2rgb::ConvertPlanar(plain, in, out, luma.data(), want.data() + first, u.data(), v.data(), s.width,
                                 s.height, pitch, stride, flip);
          yuv2rgb::ConvertPlanar(k, in, out, luma.data(), got.data() + first, u.data(), v.data(), s.width, s.height,
                                 pitch, stride, flip);
          ASSERT_TRUE(SameBytes(got, want)) << PlanarName(in) << "To" << OutputName(out) << " at "
                                            << cpu::LevelName(level) << ": " << s.width << "x" << s.height << " pad "
                                            << s.pad << " flip " << flip << " seed " << test_support::Seed();
        }
  }
}

// The two kernels with SIMD versions, over every (Y, U, V) triple, at every
// level against the conversion core itself.
TEST(Yuv2RgbDspCheck, EveryTripleAtEveryLevelGivesTheCoreColour) {
  for (uint32_t level : test_support::CpuLevelsOfThisMachine()) {
    RowKernels k;
    yuv2rgb::InitRowKernels(k, level);
    // UYVY: row U, pixel pair j holds lumas 2j and 2j + 1.
    std::vector<uint8_t> uyvy(256 * 512), rgb(256 * 1024);
    // YV12: chroma sample x is U = x; picture row r, pixel x has luma
    // 4·(r / 2) + 2·(r mod 2) + x mod 2, so every luma meets every U.
    std::vector<uint8_t> luma(512 * 128), cu(256 * 64), cv(256 * 64), rgb420(512 * 128 * 4);
    // Each pair of rows that shares a chroma row covers four lumas: rows 0 and 1 hold 0 to 3, rows
    // 126 and 127 hold 252 to 255. The 64 pairs therefore cover all 256.
    for (int r = 0; r < 128; ++r)
      for (int x = 0; x < 512; ++x) luma[r * 512 + x] = static_cast<uint8_t>(4 * (r / 2) + 2 * (r % 2) + x % 2);
    for (int c = 0; c < 256 * 64; ++c) cu[c] = static_cast<uint8_t>(c % 256);
    // V is constant within a pass, and one pass of each picture covers all 65,536 pairs of Y and
    // U.
    for (int v = 0; v < 256; ++v) {
      for (int u = 0; u < 256; ++u)
        for (int j = 0; j < 128; ++j) {
          uint8_t* p = &uyvy[u * 512 + 4 * j];
          p[0] = static_cast<uint8_t>(u), p[1] = static_cast<uint8_t>(2 * j), p[2] = static_cast<uint8_t>(v),
          p[3] = static_cast<uint8_t>(2 * j + 1);
        }
      // Row u holds 128 pairs with lumas in rising order, so the colour for Y and U lands at row
      // u, pixel y of the output.
      yuv2rgb::ConvertPacked(k, Packed::kUyvy, Output::kRgb32, uyvy.data(), rgb.data(), 256, 256, 0, 0);
      std::fill(cv.begin(), cv.end(), static_cast<uint8_t>(v));
      // ConvertPlanar takes U before V for every layout, unlike the named YV12 kernels, which take
      // V first.
      yuv2rgb::ConvertPlanar(k, Planar::kYv12, Output::kRgb32, luma.data(), rgb420.data(), cu.data(), cv.data(), 512,
                             128, 512 * 4, 512, false);
      for (int u = 0; u < 256; ++u)
        for (int y = 0; y < 256; ++y) {
          const yuv2rgb::Rgb c = yuv2rgb::ConvertPixel(static_cast<uint8_t>(y), static_cast<uint8_t>(u),
                                                       static_cast<uint8_t>(v));
          const uint8_t* a = &rgb[(u * 256 + y) * 4];
          // Inverts the luma pattern above. For Y 6 and U 3, r is 2 · 1 + 1 = 3 and x is 6: that
          // pixel has luma 4 + 2 + 0 = 6 and reads chroma column 6 / 2 = 3.
          const int r = (y / 4) * 2 + (y / 2) % 2, x = 2 * u + y % 2;
          const uint8_t* b = &rgb420[(r * 512 + x) * 4];
          // The bytes are stored B, G, R, and the fourth must be 0, so a kernel that leaves it
          // unset or fills it with 255 fails.
          if (a[0] != c.b || a[1] != c.g || a[2] != c.r || a[3] != 0 || b[0] != c.b || b[1] != c.g || b[2] != c.r ||
              b[3] != 0)
            FAIL() << cpu::LevelName(level) << ": Y " << y << " U " << u << " V " << v;
        }
    }
  }
}

}  // namespace
}  // namespace yuv2rgb_test
