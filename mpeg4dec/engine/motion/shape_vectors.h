#pragma once
// Motion vectors and coded-block flags of macroblocks with shape: only the
// luma blocks that hold part of the object carry a vector and a cbpy bit,
// and chroma vectors average over those blocks alone.

#include <array>
#include <cstdint>

#include "mpeg4dec/engine/records/macroblock_records.h"
#include "mpeg4dec/engine/shape/bab_decoder.h"
#include "mpeg4dec/engine/vlc_tables.h"

namespace mpeg4dec {

// The statuses of luma blocks 1-4 of a macroblock.
using LumaBlockStatus = std::array<int8_t, 4>;

// The vector stored for a transparent block of a four-vector macroblock:
// far outside any picture, so nothing mistakes it for a real vector.
constexpr MotionVector kNoVectorMarker{20000, 20000};

// Luma blocks holding part of the object (4 for rectangular VOPs).
int NonTransparentBlocks(const LumaBlockStatus& status);

// The cbpy table for n non-transparent blocks; null (damage) outside 1..4.
const VlcTable* CbpyTableFor(const SharedVlcTables& tables, int n);

// The coded flags of luma blocks 1-4 (bit 3 block 1 ... bit 0 block 4):
// the n bits of `cbpy`, most significant first, go to the non-transparent
// blocks in order; a transparent block is never coded.
int32_t SpreadCbpyOverBlocks(int32_t cbpy, const LumaBlockStatus& status);
// Field DCT in a VOP with shape: cbpy was read for the blocks that hold part
// of the object in frame order (`frame`), before dct_type said the blocks
// are field blocks. Its bits, most significant first, go over to the blocks
// that hold part of the object in field order (`field`); blocks past the
// bits read stay uncoded, bits past the field blocks are dropped.
int32_t RespreadCbpyOverFieldBlocks(int32_t coded, const LumaBlockStatus& frame, const LumaBlockStatus& field);

// Gives the transparent blocks of a four-vector boundary macroblock the
// vector of a neighbouring block of the same macroblock: block 1 from 2,
// else 3, else 4; block 2 from 1, 4, 3; block 3 from 4, 1, 2; block 4 from
// 3, 2, 1 (each step sees the earlier ones' results).
void FillTransparentBlockMvs(const LumaBlockStatus& status, MbVectorSet& vectors);

// The chroma vector of a macroblock with shape. One vector (not direct):
// the luma vector rounded to chroma. Four vectors or direct mode: the sum
// over the k non-transparent blocks, rounded by the table for k. Vectors
// are in quarter samples when `quarterSample` is set.
MotionVector DeriveChromaMvCounted(const MbVectorSet& vectors, const LumaBlockStatus& status, bool fourMvOrDirect,
                                   bool quarterSample);
// One component of the above for a sum over k blocks (half samples).
int32_t ChromaFromSumOfBlocks(int32_t s, int k);

// The co-located macroblock of a direct-mode macroblock in the future
// reference: the current position clamped into that reference's grid
// (whose size may differ when the VOP window moves); false when the
// reference has no macroblocks. A transparent co-located macroblock
// decoded no vectors: direct mode then takes it as no record (forward =
// the delta vector, backward from the zero vector), while a transparent
// block of a four-vector co-located macroblock (kNoVectorMarker) fails the
// VOP.
bool ClampColocatedMb(int32_t col, int32_t row, int32_t referenceCols, int32_t referenceRows, int32_t& outCol,
                      int32_t& outRow);

}  // namespace mpeg4dec
