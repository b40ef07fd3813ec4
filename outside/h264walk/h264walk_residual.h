#pragma once
// residual() and residual_luma() (7.3.5.3): reads every coded block of a
// macroblock through the entropy reader and keeps each block's
// coefficient count and coded_block_flag in the macroblock's state.

#include <concepts>
#include <cstdint>

#include "outside/h264walk/h264walk_entropy.h"

namespace h264walk {

// What residual() needs of a reader: its blocks one by one (Residual as
// in EntropyReader) and whether it is CABAC (8x8 blocks read whole).
template <class R>
concept ResidualBlockReader = requires(R r, const MbContext& c, const ResidualBlock& b) {
  { R::kCabac } -> std::convertible_to<bool>;
  { r.Residual(c, b) } -> std::same_as<int>;
};

namespace detail {

inline void Keep(MbState& m, int comp, int blk, int count) {
  m.total_coeff[comp][blk] = static_cast<uint8_t>(count);
  if (count) m.coded_blocks |= uint64_t{1} << (16 * comp + blk);
}

// residual_luma() of colour component comp (0, or 1 and 2 in 4:4:4).
template <ResidualBlockReader R>
[[gnu::always_inline]] inline void ReadResidualLuma(R& e, MbContext& c, int comp) {
  MbState& m = *c.cur;
  const int catBase = comp == 0 ? 0 : comp == 1 ? 6 : 10;
  auto cat = [&](int lumaCat) {
    // Luma categories 0, 1, 2, 5 map to Cb 6..9 and Cr 10..13.
    if (comp == 0) return static_cast<BlockCat>(lumaCat);
    const int offset = lumaCat == 5 ? 3 : lumaCat;
    return static_cast<BlockCat>(catBase + offset);
  };
  const bool i16 = m.kind == MbKind::kI16x16;
  if (i16) {
    const int n = e.Residual(c, {cat(0), comp, 0, 0, 15, 16});
    if (n) m.coded_blocks |= uint64_t{1} << (kCodedBlockDcBit + comp);
  }
  for (int b8 = 0; b8 < 4; ++b8) {
    if (!(m.cbp & (1 << b8))) continue;
    if (m.transform8x8 && R::kCabac) {
      const int n = e.Residual(c, {cat(5), comp, b8, 0, 63, 64});
      for (int i = 0; i < 4; ++i) {
        m.total_coeff[comp][4 * b8 + i] = static_cast<uint8_t>(n);
        if (n || c.chroma_array_type != 3) m.coded_blocks |= uint64_t{1} << (16 * comp + 4 * b8 + i);
      }
      continue;
    }
    for (int i = 0; i < 4; ++i) {
      const int blk = 4 * b8 + i;
      int n;
      if (i16) n = e.Residual(c, {cat(1), comp, blk, 0, 14, 15});
      else if (!m.transform8x8) n = e.Residual(c, {cat(2), comp, blk, 0, 15, 16});
      else n = e.Residual(c, {cat(5), comp, blk, 0, 15, 16});  // CAVLC: an 8x8 block as four interleaved 4x4
      Keep(m, comp, blk, n);
    }
  }
}

// The blocks of residual(0, 15) of the current macroblock, in order.
template <ResidualBlockReader R>
[[gnu::always_inline]] inline void ReadResidualBlocks(R& e, int chromaArrayType, MbContext& c) {
  MbState& m = *c.cur;
  ReadResidualLuma(e, c, 0);
  if (chromaArrayType == 1 || chromaArrayType == 2) {
    const int blocks = chromaArrayType == 1 ? 4 : 8;
    const int cbpChroma = m.cbp >> 4;
    if (cbpChroma & 3)
      for (int comp = 1; comp <= 2; ++comp) {
        const int n = e.Residual(c, {BlockCat::kChromaDc, comp, 0, 0, blocks - 1, blocks});
        if (n) m.coded_blocks |= uint64_t{1} << (kCodedBlockDcBit + comp);
      }
    if (cbpChroma & 2)
      for (int comp = 1; comp <= 2; ++comp)
        for (int blk = 0; blk < blocks; ++blk)
          Keep(m, comp, blk, e.Residual(c, {BlockCat::kChromaAc, comp, blk, 0, 14, 15}));
  } else if (chromaArrayType == 3) {
    ReadResidualLuma(e, c, 1);
    ReadResidualLuma(e, c, 2);
  }
}

}  // namespace detail

// residual(0, 15) of the current macroblock. False on a syntax error. A
// reader may read the whole macroblock's blocks itself
// (ReadMacroblockResidual: CABAC keeps its engine in registers through
// them), in the same order.
template <EntropyReader E>
bool ReadResidual(E& e, int chromaArrayType, MbContext& c) {
  if constexpr (requires { e.ReadMacroblockResidual(chromaArrayType, c); })
    e.ReadMacroblockResidual(chromaArrayType, c);
  else
    detail::ReadResidualBlocks(e, chromaArrayType, c);
  return !e.Failed();
}

}  // namespace h264walk
