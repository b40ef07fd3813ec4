#pragma once
// Where libavcodec's exported vectors go in Caldrith's records: the
// macroblock record a vector's block lands in, and its 4x4 blocks' entries
// and 8x8 directions inside that record.

#include <cstddef>

#include "decoderrecords/avc_records.h"

extern "C" {
struct AVMotionVector;
}

namespace outside {

// libavcodec places the rows of a field picture interleaved, as in the
// frame: top-field row k at 2k, bottom-field row k at 2k + 1. The index of
// the record at column col, frame row frameRow, or -1 outside the picture
// (w x h records; a field pair keeps its top field's rows first).
ptrdiff_t RecordIndex(int w, int h, bool fieldPair, int col, int frameRow);

// The record index of an exported vector that lands in the picture; -1 for
// the others.
ptrdiff_t VectorRecord(const AVMotionVector& v, int w, int h, bool fieldPair);

// Writes a vector VectorRecord placed into its macroblock's record `mb`,
// blanked before its first vector: the entries of the 4x4 blocks it covers
// (reference index 0), the directions of their 8x8 blocks and the finest
// partition seen.
void PutVector(const AVMotionVector& v, avc_records::AvcMbInfo& mb);

}  // namespace outside
