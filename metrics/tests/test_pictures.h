#pragma once
// Small synthetic picture pairs for the metric tests.

#include <cstdint>
#include <string>
#include <vector>

#include "metrics/common/quality_metric.h"

namespace metric_test {

struct Picture {
  PlaneLayout layout;
  std::vector<uint8_t> bytes;

  uint8_t* Plane(int p) { return bytes.data() + PlaneOffset(p); }
  const uint8_t* Plane(int p) const { return bytes.data() + PlaneOffset(p); }
  int64_t PlaneOffset(int p) const { return p == 0 ? 0 : p == 1 ? layout.chromaOffset : layout.SecondChromaOffset(); }
  int Width(int p) const { return p == 0 ? layout.lumaWidth : layout.chromaWidth; }
  int Height(int p) const { return p == 0 ? layout.lumaHeight : layout.chromaHeight; }
};

// A picture of format 2 (4:2:0) or 4 (4:2:2) with every sample `value`.
Picture FlatPicture(int format, int width, int height, uint8_t value);

enum class Pattern {
  kFlat,          // 128 against 128
  kRamp,          // a diagonal ramp against itself shifted by one column
  kCheckerboard,  // 0/255 against its inverse in a few blocks
  kPlusTwo,       // frameB = frameA + 2 on every sample
  kRandom,        // seeded noise against noise near it
  kBrightness,    // dark (< 40), 45-grey and bright blocks, with noise, for the SSIM weights
};
std::string PatternName(Pattern p);

struct PicturePair {
  Picture a, b;
};
PicturePair MakePair(Pattern p, int format, int width, int height, uint64_t seed);

}  // namespace metric_test
