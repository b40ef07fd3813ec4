#pragma once
// The one interface through which the macroblock layer reads its syntax
// elements, whatever the entropy coding: the walker is a template over a
// reader class with the methods of EntropyReader below (CAVLC:
// CavlcReader, CABAC: CabacReader), so no call goes through a virtual
// table. Every method reads one syntax element; a reader that meets a code
// outside the legal range or the end of the slice sets its sticky error,
// returns a harmless value (0), and the walker ends the slice at the next
// check.

#include <concepts>
#include <cstdint>

#include "outside/h264walk/h264walk_mb_state.h"
#include "outside/h264walk/h264walk_neighbours.h"

namespace h264walk {

// slice_type % 5.
enum class SliceKind : uint8_t { kP = 0, kB = 1, kI = 2, kSP = 3, kSI = 4 };

// ctxBlockCat of Table 9-42 (also names the residual block kinds CAVLC reads).
enum class BlockCat : uint8_t {
  kLumaDc = 0,       // Intra16x16DCLevel
  kLumaAc = 1,       // Intra16x16ACLevel
  kLuma4x4 = 2,      // LumaLevel4x4
  kChromaDc = 3,     // ChromaDCLevel (4:2:0, 4:2:2)
  kChromaAc = 4,     // ChromaACLevel
  kLuma8x8 = 5,      // LumaLevel8x8
  kCbDc = 6, kCbAc = 7, kCb4x4 = 8, kCb8x8 = 9,    // 4:4:4 Cb coded as luma
  kCrDc = 10, kCrAc = 11, kCr4x4 = 12, kCr8x8 = 13, // 4:4:4 Cr coded as luma
};

// What a reader may look at when it reads an element of the current
// macroblock.
struct MbContext {
  SliceKind slice = SliceKind::kI;
  bool mbaff = false;           // MbaffFrameFlag
  int chroma_array_type = 1;    // ChromaArrayType
  bool constrained_intra_pred = false;
  MbState* cur = nullptr;       // the macroblock being read, filled as it is read
  const MbState* prev = nullptr;  // the previous macroblock of the slice in decoding order
  const Neighbours* nb = nullptr;
};

// A residual block to read (7.3.5.3.1 / 7.3.5.3.3 arguments).
struct ResidualBlock {
  BlockCat cat = BlockCat::kLuma4x4;
  int comp = 0;       // colour component 0 Y, 1 Cb, 2 Cr
  int blk = 0;        // block index inside its component (luma4x4BlkIdx, chroma4x4BlkIdx, 8x8 index)
  int start = 0, end = 15;  // startIdx, endIdx
  int max_coeff = 16;       // maxNumCoeff
};

// The reader interface. Values are returned as the syntax element's value
// (mb_type numbered in the slice type's table of 7.3.5: I 0..25, P 0..4 and
// intra 5..30, B 0..22 and intra 23..48; SI slices: 0 SI, 1..26 I types).
template <class E>
concept EntropyReader = requires(E e, const MbContext& c, const ResidualBlock& r, int i) {
  { E::kCabac } -> std::convertible_to<bool>;
  // CAVLC only: mb_skip_run (the CABAC reader never gets the call).
  { e.MbSkipRun() } -> std::same_as<uint32_t>;
  // CABAC only: mb_skip_flag (cur->field holds the inferred field flag).
  { e.MbSkipFlag(c) } -> std::same_as<bool>;
  { e.MbFieldDecodingFlag(c) } -> std::same_as<bool>;
  { e.MbType(c) } -> std::same_as<uint32_t>;
  { e.SubMbType(c) } -> std::same_as<uint32_t>;   // P 0..3, B 0..12
  { e.TransformSize8x8Flag(c) } -> std::same_as<bool>;
  { e.PrevIntraPredModeFlag() } -> std::same_as<bool>;
  { e.RemIntraPredMode() } -> std::same_as<uint32_t>;
  { e.IntraChromaPredMode(c) } -> std::same_as<uint32_t>;
  // e.RefIdx(c, list, blk, maxIdx): ref_idx_lX of the partition whose
  // upper-left 4x4 block is luma4x4BlkIdx blk; maxIdx is the largest legal
  // value (CAVLC reads te(v) with it). Earlier partitions' ref_idx are in
  // c.cur.
  { e.RefIdx(c, i, i, i) } -> std::same_as<uint32_t>;
  // mvd_lX[comp] of the (sub-)partition whose upper-left 4x4 block is
  // luma4x4BlkIdx blk: e.Mvd(c, list, comp, blk). The partition's abs_mvd
  // of earlier components and partitions are already in c.cur.
  { e.Mvd(c, i, i, i) } -> std::same_as<int32_t>;
  { e.CodedBlockPattern(c) } -> std::same_as<uint32_t>;  // the value, mapped (CAVLC me(v))
  { e.MbQpDelta(c) } -> std::same_as<int32_t>;
  // Reads a residual block (coded_block_flag included for CABAC) and
  // returns its number of non-zero coefficients (TotalCoeff). The blocks
  // read before it in the macroblock are in c.cur (total_coeff,
  // coded_blocks).
  { e.Residual(c, r) } -> std::same_as<int>;
  // pcm_alignment_zero_bits and the samples (count of samples, bits each):
  // e.Pcm(samples, bitsPerSample); CABAC re-initialises its engine after.
  // The walker calls it with mb_type already read.
  { e.Pcm(i, i) } -> std::same_as<void>;
  // After a macroblock: CAVLC more_rbsp_data(), CABAC !end_of_slice_flag.
  { e.MoreData() } -> std::same_as<bool>;
  // Bits consumed from the slice data so far (CABAC: as the engine has
  // read them), for the per-macroblock bit counts.
  { e.BitPosition() } -> std::convertible_to<int64_t>;
  { e.Failed() } -> std::same_as<bool>;
};

}  // namespace h264walk
