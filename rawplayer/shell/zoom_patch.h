#pragma once
// The 3 × 3 pixels around a point of one picture, with their colours and
// Y, U, V samples, as the zoom window shows them.

#include <cstdint>

struct ZoomPatch {
  uint8_t rgb[9][3] = {};  // R, G, B of the cells in row order, row y − 1 first
  uint8_t yuv[9][3] = {};  // Y, U, V of the same cells
  int x = 0;               // the centre
  int y = 0;
  int frozen = 0;
};

// Where the samples come from: the picture's 32-bit pixels (B, G, R, x, w
// per row) and its planar memory picture of `format`.
struct ZoomSource {
  const uint8_t* rgb = nullptr;
  const uint8_t* picture = nullptr;
  int format = 0;
  int width = 0;
  int height = 0;
};

// Fills the cells around (x, y); a cell outside the picture, or of a
// picture that is not there, gets zeros.
void FillZoomPatch(ZoomPatch* patch, const ZoomSource& source, int x, int y);
