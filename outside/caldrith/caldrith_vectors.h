#pragma once
// Where libavcodec's exported vectors go in Caldrith's records: the
// macroblock record a vector's block lands in, and its 4x4 blocks' entries
// and 8x8 directions inside that record.

#include <cstddef>

extern "C" {
#include <libavutil/motion_vector.h>
}

#include "decoderrecords/avc_records.h"

namespace outside {

// libavcodec places the rows of a field picture interleaved, as in the
// frame: top-field row k at 2k, bottom-field row k at 2k + 1. The index of
// the record at column col, frame row frameRow, or -1 outside the picture
// (w x h records; a field pair keeps its top field's rows first).
inline ptrdiff_t RecordIndex(int w, int h, bool fieldPair, int col, int frameRow) {
  const int row = fieldPair ? (frameRow % 2) * (h / 2) + frameRow / 2 : frameRow;
  if (col < 0 || col >= w || row < 0 || row >= h) return -1;
  return static_cast<ptrdiff_t>(row) * w + col;
}

// The record index of an exported vector that lands in the picture; -1 for
// the others.
inline ptrdiff_t VectorRecord(const AVMotionVector& v, int w, int h, bool fieldPair) {
  if (v.w <= 0 || v.h <= 0 || v.w > 16 || v.h > 16 || v.motion_scale <= 0) return -1;
  const int x0 = v.dst_x - v.w / 2, y0 = v.dst_y - v.h / 2;
  if (x0 < 0 || y0 < 0) return -1;
  return RecordIndex(w, h, fieldPair, x0 / 16, y0 / 16);
}

// Writes a vector VectorRecord placed into its macroblock's record `mb`,
// blanked before its first vector: the entries of the 4x4 blocks it covers
// (reference index 0), the directions of their 8x8 blocks and the finest
// partition seen.
void PutVector(const AVMotionVector& v, avc_records::AvcMbInfo& mb);

}  // namespace outside
