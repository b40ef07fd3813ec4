#pragma once
// The difference picture of a source frame and its reference frame, and
// per plane the first source frame at which the two differ.

#include <cstdint>

#include "metrics/common/quality_metric.h"

enum DiffMode : int { kDiffNone = 0, kDiffSubtraction = 1, kDiffComparison = 2 };

class CFrameDiff {
 public:
  // Builds the difference picture (|a − b|, or 255 where a ≠ b; nothing in
  // mode None) and updates the equality and first difference of each plane
  // (in every mode).
  void Process(const PlaneLayout& layout, const uint8_t* source, const uint8_t* reference, uint8_t* difference,
               int frameNumber);
  // Forgets the first difference of plane 0 (Y), 1 (U) or 2 (V).
  void ResetFirstDiff(int plane);
  // Forgets what was seen of another pair of files.
  void ResetTracking();

  int mode = kDiffNone;
  int equal[3] = {0, 0, 0};           // the last processed planes were equal
  int firstDiff[3] = {-1, -1, -1};  // source frame of the first difference, -1 none
};
