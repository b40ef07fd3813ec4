#pragma once
// The MPEG-2 view's own copy of one decoded picture: the decoder's record
// by value, with its macroblock table copied beside it, so nothing in it
// points into the decoder's memory.

#include <cstdint>
#include <vector>

#include "decoderrecords/mpeg2_records.h"

// 4096 × 4096 pixels: far above the largest picture MPEG-2's High level
// allows, and a bound on what a record can make the view allocate.
inline constexpr int64_t kMpeg2MaxPictureMbs = 65536;

struct Mpeg2PictureCopy {
  mpeg2_records::Mpeg2PictureInfo info{};  // its `mbs` is left null
  std::vector<mpeg2_records::Mpeg2MbInfo> mbs;  // width × rows, row by row
  int32_t width = 0;   // W, macroblocks
  int32_t rows = 0;    // rows of the table (the record's height)
  int32_t height = 0;  // H, the rows the view shows; never more than `rows`
  bool framePicture = true;

  const mpeg2_records::Mpeg2MbInfo& Mb(int column, int row) const {
    return mbs[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column)];
  }
};

// Why a record was not taken.
enum class Mpeg2CopyRefusal {
  kNone,
  kSize,     // W, the table's rows or H below 1, or a table above kMpeg2MaxPictureMbs
  kNoTable,  // no macroblock table
};

// Copies `from` into `to`, whose storage is reused. A field picture shows
// the rows its vertical_size_value gives, but never more than its table
// holds. Nothing of `to` is valid after a refusal.
Mpeg2CopyRefusal CopyMpeg2Picture(const mpeg2_records::Mpeg2PictureInfo& from, Mpeg2PictureCopy& to);
