#pragma once
// Writes what the walker read of a macroblock into its AvcMbInfo record:
// kind, mb_type, flags, coded-block bits, prediction modes, partitions,
// reference indices, directions, QP and bit counts. Vectors, positions and
// slice numbers are the decoder's.

#include <cstdint>

#include "decoderrecords/avc_records.h"
#include "outside/h264walk/h264walk_macroblock.h"
#include "outside/h264walk/h264walk_mb_state.h"

namespace h264walk {

// The record's macroblock kinds (0 and 9 are fixed by the record; the rest
// are the walker's).
enum RecordKind : int32_t {
  kRecordSkip = 0,
  kRecordInter16x16 = 1,
  kRecordInter16x8 = 2,
  kRecordInter8x16 = 3,
  kRecordInter8x8 = 4,
  kRecordDirect16x16 = 5,
  kRecordIntra16x16 = 6,
  kRecordPcm = 7,
  kRecordSI = 8,
  kRecordIntraNxN = 9,  // Intra 4x4, and 8x8 with the transform flag
};

// The record bit of a coded block (see AvcMbInfo::coded_block_bits): luma
// DC 0, luma 4x4 blocks 1..16 in raster order, Cb and Cr DC 17 and 18, Cb
// 4x4 blocks from 32 and Cr from 48 in raster order of rows of four.
uint64_t RecordCodedBlockBits(const MbState& m, int chromaArrayType);

// Writes the reference indices of every block of m, direct blocks with
// their derived ones; where those are not known, leaves the decoder's and
// marks the macroblock kAvcMbRefIdxUnknown.
void FillRefIdx(const MbState& m, avc_records::AvcMbInfo& mb);

// Fills the walker's fields of mb. bottomOfPair: MBAFF bottom macroblock
// or a macroblock of a bottom field.
void FillRecord(const MbState& m, const MbSyntax& syntax, bool bSlice, int chromaArrayType, bool bottom,
                int64_t bits, avc_records::AvcMbInfo& mb);

// FillRecord for a skipped macroblock (P_Skip, B_Skip: most of an inter
// picture's), m as the slice data leaves it: the fields its kind fixes are
// written as constants, without a syntax to read them from.
void FillSkipRecord(const MbState& m, bool bSlice, bool bottom, avc_records::AvcMbInfo& mb);

}  // namespace h264walk
