#pragma once
// The vector extremes of a picture's statistics: each vector moves the
// largest and smallest x and y, with the macroblock address where each was
// found. Strict comparisons: the first macroblock with an extreme keeps it.

#include "mainprog/backend/frame_records.h"

inline void UpdateMvExtremes(FrameStatistics& s, int x, int y, int address) {
  if (x > s.maxMvX) s.maxMvX = x, s.maxMvXAddress = address;
  if (y > s.maxMvY) s.maxMvY = y, s.maxMvYAddress = address;
  if (x < s.minMvX) s.minMvX = x, s.minMvXAddress = address;
  if (y < s.minMvY) s.minMvY = y, s.minMvYAddress = address;
}
