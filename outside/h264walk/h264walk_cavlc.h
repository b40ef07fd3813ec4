#pragma once
// The CAVLC entropy reader (clause 9.2 and the Exp-Golomb codes of 9.1):
// one method per syntax element, as EntropyReader asks.

#include <cstdint>

#include "outside/h264walk/h264walk_bits.h"
#include "outside/h264walk/h264walk_entropy.h"

namespace h264walk {

class CavlcReader {
 public:
  static constexpr bool kCabac = false;

  explicit CavlcReader(SliceBits& bits) : bits_(bits) { bits_.FindStopBit(); }

  uint32_t MbSkipRun() { return bits_.ReadUE(); }
  bool MbSkipFlag(const MbContext&) { return false; }
  bool MbFieldDecodingFlag(const MbContext&) { return bits_.ReadBit() != 0; }
  uint32_t MbType(const MbContext&) { return bits_.ReadUE(); }
  uint32_t SubMbType(const MbContext&) { return bits_.ReadUE(); }
  bool TransformSize8x8Flag(const MbContext&) { return bits_.ReadBit() != 0; }
  bool PrevIntraPredModeFlag() { return bits_.ReadBit() != 0; }
  uint32_t RemIntraPredMode() { return bits_.Read(3); }
  uint32_t IntraChromaPredMode(const MbContext&) { return bits_.ReadUE(); }
  // te(v) with the range 0..maxIdx.
  uint32_t RefIdx(const MbContext&, int, int, int maxIdx) {
    return maxIdx == 1 ? 1 - bits_.ReadBit() : bits_.ReadUE();
  }
  int32_t Mvd(const MbContext&, int, int, int) { return bits_.ReadSE(); }
  // me(v) through Table 9-4.
  uint32_t CodedBlockPattern(const MbContext& c);
  int32_t MbQpDelta(const MbContext&) { return bits_.ReadSE(); }
  int Residual(const MbContext& c, const ResidualBlock& r);
  // Every block of the macroblock's residual(), read through one local copy
  // of the bit reader, which stays in registers through them (see
  // ReadResidual).
  void ReadMacroblockResidual(int chromaArrayType, MbContext& c);
  void Pcm(int samples, int bitsPerSample) {
    bits_.Skip(static_cast<int>((8 - (bits_.Position() & 7)) & 7));
    bits_.SkipLong(int64_t{samples} * bitsPerSample);
  }
  bool MoreData() const { return bits_.MoreRbspData(); }
  int64_t BitPosition() const { return bits_.Position(); }
  bool Failed() const { return bits_.Failed(); }

 private:
  // nC of 9.2.1 for the block.
  static int PredictedCount(const MbContext& c, const ResidualBlock& r);
  // One block through bits.
  static int ReadBlock(SliceBits& bits, const MbContext& c, const ResidualBlock& r);
  class MacroblockBlocks;

  SliceBits& bits_;
};

}  // namespace h264walk
