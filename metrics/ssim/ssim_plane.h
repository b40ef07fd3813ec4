#pragma once
// Structural similarity of one plane over every 8×8 window (slid by one
// pixel), each window weighted by how bright it is: dark windows (mean
// luminance below 40) do not count, 40 to 50 count partly. Luma windows
// take the brighter picture's mean; chroma windows the luma windows that
// cover the same picture area.

#include <cstdint>
#include <vector>

struct SsimRowKernels;
struct WindowSumKernels;

// Brightness of the luma windows at even origins, written by the luma
// plane and read by the chroma planes: entry (y/2, x/2) holds 2·max(Sa, Sb)
// of the window at (x, y), at most 2·64·255, so 16 bits hold it.
struct SsimLumaMap {
  std::vector<int16_t> entries;
  int stride = 0;       // entries per row
  int lastRow = -1;     // last row written (-1: none)
  int lastColumn = -1;  // last column written
};

// The loops a plane is measured with; null takes this processor's table.
struct SsimPlaneKernels {
  const WindowSumKernels* windowSums = nullptr;
  const SsimRowKernels* rows = nullptr;
};

// SSIM of the luma plane; fills the map.
double SsimLumaPlane(const uint8_t* a, const uint8_t* b, int width, int height, SsimLumaMap& map,
                     const SsimPlaneKernels& kernels = {});
// SSIM of a chroma plane with hd luma columns and vd luma rows per sample.
double SsimChromaPlane(const uint8_t* a, const uint8_t* b, int width, int height, int hd, int vd,
                       const SsimLumaMap& map, const SsimPlaneKernels& kernels = {});
