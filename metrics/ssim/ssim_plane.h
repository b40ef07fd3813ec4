#pragma once
// Structural similarity of one plane over every 8×8 window (slid by one
// pixel), each window weighted by how bright it is: dark windows (mean
// luminance below 40) do not count, 40 to 50 count partly. Luma windows
// take the brighter picture's mean; chroma windows the luma windows that
// cover the same picture area.

#include <cstdint>
#include <vector>

// Brightness of the luma windows at even origins, written by the luma
// plane and read by the chroma planes: entry (y/2, x/2) holds 2·max(Sa, Sb)
// of the window at (x, y).
struct SsimLumaMap {
  std::vector<int32_t> entries;
  int stride = 0;       // entries per row
  int lastRow = -1;     // last row written (-1: none)
  int lastColumn = -1;  // last column written
};

// SSIM of the luma plane; fills the map.
double SsimLumaPlane(const uint8_t* a, const uint8_t* b, int width, int height, SsimLumaMap& map);
// SSIM of a chroma plane with hd luma columns and vd luma rows per sample.
double SsimChromaPlane(const uint8_t* a, const uint8_t* b, int width, int height, int hd, int vd,
                       const SsimLumaMap& map);
