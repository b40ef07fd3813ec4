/*
 * Compares two frames of the same layout byte by byte. Process() first writes the difference
 * picture the mode asks for, then updates the per-plane state. That state lasts between calls
 * until one of the resets clears it.
 */
#include "rawplayer/model/frame_diff.h"

#include <cstdlib>
#include <cstring>

void CFrameDiff::Process(const PlaneLayout& layout, const uint8_t* source, const uint8_t* reference,
                         uint8_t* difference, int frameNumber) {
  const int64_t lumaBytes = int64_t{layout.lumaWidth} * layout.lumaHeight;
  const int64_t chromaBytes = int64_t{layout.chromaWidth} * layout.chromaHeight;
  const int64_t total = layout.SecondChromaOffset() + chromaBytes;
  if (mode == kDiffSubtraction) {
    // The bytes widen to int before subtracting, so 10 and 250 give 240 without wrapping.
    for (int64_t i = 0; i < total; ++i) difference[i] = static_cast<uint8_t>(std::abs(source[i] - reference[i]));
  } else if (mode == kDiffComparison) {
    for (int64_t i = 0; i < total; ++i) difference[i] = source[i] != reference[i] ? 255 : 0;
  }
  // Whether the planes differ is tracked whatever the picture shows.
  const int64_t starts[3] = {0, layout.chromaOffset, layout.SecondChromaOffset()};
  const int64_t sizes[3] = {lumaBytes, chromaBytes, chromaBytes};
  for (int p = 0; p < 3; ++p) {
    equal[p] = std::memcmp(source + starts[p], reference + starts[p], static_cast<size_t>(sizes[p])) == 0;
    // Keeps the first frame processed with a difference: after 12, a later call for 15 or 5 leaves
    // 12 until a reset.
    if (!equal[p] && firstDiff[p] == -1) firstDiff[p] = frameNumber;
  }
}

void CFrameDiff::ResetFirstDiff(int plane) {
  // Other plane numbers are ignored.
  if (plane >= 0 && plane < 3) firstDiff[plane] = -1;
}

void CFrameDiff::ResetTracking() {
  for (int p = 0; p < 3; ++p) {
    equal[p] = 0;
    firstDiff[p] = -1;
  }
}
