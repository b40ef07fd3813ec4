/*
 * Builds the synthetic pictures the metric tests run on. FlatPicture sets up the layout and a
 * buffer filled with one value; MakePair starts from two such pictures and overwrites their planes
 * with a pattern. The same arguments give the same pair again, because all noise comes from one
 * generator seeded by the caller.
 */
#include "metrics/tests/test_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace metric_test {

Picture FlatPicture(int format, int width, int height, uint8_t value) {
  Picture p;
  EXPECT_TRUE(p.layout.Set(format, width, height));
  // The last plane's offset plus its size is the length of the whole buffer.
  p.bytes.assign(static_cast<size_t>(p.layout.SecondChromaOffset()) +
                     static_cast<size_t>(p.layout.chromaWidth) * p.layout.chromaHeight,
                 value);
  return p;
}

std::string PatternName(Pattern p) {
  switch (p) {
    case Pattern::kFlat: return "Flat";
    case Pattern::kRamp: return "Ramp";
    case Pattern::kCheckerboard: return "Checkerboard";
    case Pattern::kPlusTwo: return "PlusTwo";
    case Pattern::kRandom: return "Random";
    case Pattern::kBrightness: return "Brightness";
  }
  return "?";
}

PicturePair MakePair(Pattern pattern, int format, int width, int height, uint64_t seed) {
  // kFlat changes nothing after this, so its two pictures are identical.
  PicturePair pair{FlatPicture(format, width, height, 128), FlatPicture(format, width, height, 128)};
  std::mt19937_64 rng(seed);
  auto clamp = [](int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
  for (int p = 0; p < 3; ++p) {
    uint8_t* a = pair.a.Plane(p);
    uint8_t* b = pair.b.Plane(p);
    const int w = pair.a.Width(p), h = pair.a.Height(p);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int i = y * w + x;
        switch (pattern) {
          case Pattern::kFlat: break;
          case Pattern::kRamp:
            // b is a moved by one pixel, a difference of 3 until both saturate at 255 from x + y =
            // 85 on.
            a[i] = clamp((x + y) * 3);
            b[i] = clamp((x + 1 + y) * 3);
            break;
          case Pattern::kCheckerboard: {
            const bool on = ((x / 4) + (y / 4)) % 2;
            a[i] = on ? 255 : 0;
            // Inverts whole 16×16 tiles and leaves the others equal, so errors are either 0 or
            // 255.
            b[i] = ((x / 16) + (y / 16)) % 3 == 0 ? 255 - a[i] : a[i];
            break;
          }
          case Pattern::kPlusTwo:
            // a stays within 20 to 219, so adding 2 cannot wrap.
            a[i] = clamp(20 + (x * 5 + y * 3) % 200);
            b[i] = static_cast<uint8_t>(a[i] + 2);
            break;
          case Pattern::kRandom:
            // The draws for a and b are separate statements, which fixes their order; changing it
            // would change the pictures for every seed.
            a[i] = static_cast<uint8_t>(rng());
            b[i] = clamp(a[i] + static_cast<int>(rng() % 41) - 20);
            break;
          case Pattern::kBrightness: {
            // Bands of blocks: dark, 45-grey and bright, in luma; chroma textured.
            const int band = ((p == 0 ? x : x * 2) / 16) % 3;
            // The luma bases fall below, inside and above the SSIM weight ramp from 40 to 50.
            const int base = p != 0 ? 128 : band == 0 ? 20 : band == 1 ? 45 : 180;
            a[i] = clamp(base + static_cast<int>(rng() % 7) - 3);
            b[i] = clamp(a[i] + static_cast<int>(rng() % 9) - 4);
            break;
          }
        }
      }
  }
  return pair;
}

}  // namespace metric_test
