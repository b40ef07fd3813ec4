#pragma once
// The CABAC entropy reader: decodes every syntax element of the macroblock
// layer with the context selection the standard gives it (neighbour
// macroblocks and blocks through MbContext), the I_PCM byte alignment with
// the engine's restart, and end_of_slice_flag, which must land on the
// slice's rbsp_stop_one_bit.

#include <cstdint>

#include "outside/h264walk/h264walk_bits.h"
#include "outside/h264walk/h264walk_cabac_engine.h"
#include "outside/h264walk/h264walk_entropy.h"

namespace h264walk {

class CabacReader {
 public:
  static constexpr bool kCabac = true;

  // bits stands right after the slice header; the reader skips the
  // cabac_alignment_one_bits (a zero among them is an error) and starts the
  // engine with the contexts of the slice's kind, cabac_init_idc and
  // SliceQPY.
  CabacReader(SliceBits& bits, int sliceQp, int cabacInitIdc, SliceKind kind);

  uint32_t MbSkipRun() { return 0; }  // CAVLC only
  // Inline: it is read for every macroblock of P and B slices.
  bool MbSkipFlag(const MbContext& c) {
    const MbState* a = c.nb->A();
    const MbState* b = c.nb->B();
    const int inc = (a && !a->Skipped()) + (b && !b->Skipped());
    return Decision((c.slice == SliceKind::kB ? 24 : 11) + inc);
  }
  bool MbFieldDecodingFlag(const MbContext& c);
  uint32_t MbType(const MbContext& c);
  uint32_t SubMbType(const MbContext& c);
  bool TransformSize8x8Flag(const MbContext& c);
  bool PrevIntraPredModeFlag() { return Decision(68); }
  uint32_t RemIntraPredMode();
  uint32_t IntraChromaPredMode(const MbContext& c);
  uint32_t RefIdx(const MbContext& c, int list, int blk, int maxIdx);
  int32_t Mvd(const MbContext& c, int list, int comp, int blk);
  uint32_t CodedBlockPattern(const MbContext& c);
  int32_t MbQpDelta(const MbContext& c);
  int Residual(const MbContext& c, const ResidualBlock& r);
  // Every block of the macroblock's residual(), read with one copy of the
  // engine held in registers through them (see ReadResidual).
  void ReadMacroblockResidual(int chromaArrayType, MbContext& c);
  void Pcm(int samples, int bitsPerSample);
  // end_of_slice_flag, read after every macroblock.
  bool MoreData() {
    if (!engine_.Terminate()) return true;
    CheckSliceEnd();
    return false;
  }
  int64_t BitPosition() const { return engine_.Position(); }
  bool Failed() const { return bits_.Failed() || engine_.Failed(); }

 private:
  int Decision(int ctxIdx) { return engine_.Decision(states_[ctxIdx]); }
  // Fails the slice unless its arithmetic code ended on its stop bit.
  void CheckSliceEnd();
  // mb_type of an I macroblock (I slices, and the suffix of P, SP, B and SI
  // slices) from ctxIdxOffset.
  uint32_t IntraMbType(const MbContext& c, int ctxIdxOffset, bool intraSlice);
  int CodedBlockFlagInc(const MbContext& c, const ResidualBlock& r) const;
  int CodedBlockFlagInc8x8(const MbContext& c, const ResidualBlock& r) const;
  // One block (coded_block_flag, significance map, levels) through engine.
  int ReadBlock(CabacEngine& engine, const MbContext& c, const ResidualBlock& r);
  class MacroblockBlocks;
  // How a block's scanning positions map to the contexts of its
  // significance map.
  enum Scan { kScanPositions, kScan8x8, kScanChromaDc };
  template <Scan kScan>
  int SignificanceMap(CabacEngine& engine, CabacState* significant, CabacState* last, const uint8_t* sigInc,
                      int start, int end);
  template <int kGt1Cap>
  int Levels(CabacEngine& engine, CabacState* levels, int count);
  // A k-th order Exp-Golomb suffix in bypass bins (mvd k = 3, levels k = 0).
  uint32_t ExpGolombBypass(int k);

  SliceBits& bits_;
  CabacEngine engine_;
  CabacState states_[kCabacContextCount];
};

static_assert(EntropyReader<CabacReader>);

}  // namespace h264walk
