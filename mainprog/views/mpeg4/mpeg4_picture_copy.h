#pragma once
// The MPEG-4 / H.263 view's own copy of one decoded picture: the engine's
// per-picture record taken by value, with its macroblock pointer aimed at
// the view's own copy of the macroblock records, so nothing in it points
// into the engine's memory.
//
// Vectors are held in half samples whatever the stream: the engine writes
// quarter samples when the layer has quarter_sample on, and the copy halves
// those (truncating toward zero), so the overlays, texts and statistics
// read one unit.

#include <cstdint>
#include <vector>

#include "mpeg4dec/engine/frame_info.h"

// The engine's largest picture: 4096 × 4096 pixels.
inline constexpr int64_t kMpeg4MaxPictureMbs = 65536;

struct Mpeg4PictureCopy {
  mpeg4dec::DecodedFrameInfo info{};  // info.macroblocks points into mbs
  std::vector<mpeg4dec::MacroblockInfo> mbs;  // width × height, raster order
  bool quarterSample = false;  // the engine's vectors were in quarter samples

  int Width() const { return static_cast<int>(info.mb_width); }
  int Height() const { return static_cast<int>(info.mb_height); }
  const mpeg4dec::MacroblockInfo& Mb(int column, int row) const {
    return mbs[static_cast<size_t>(row) * info.mb_width + static_cast<size_t>(column)];
  }
};

// Copies `from` and its macroblocks into `to`, whose storage is reused.
// False, leaving nothing of `to` valid, for a record whose width or height
// is 0, whose macroblock count is above kMpeg4MaxPictureMbs, or that has no
// macroblock array.
bool CopyMpeg4Picture(const mpeg4dec::DecodedFrameInfo& from, Mpeg4PictureCopy& to);

// Whether the picture's vectors were coded in quarter samples: the layer
// says so and the picture is not a short-header one (those keep the last
// layer's other fields).
bool Mpeg4QuarterSampleVectors(const mpeg4dec::DecodedFrameInfo& info);
