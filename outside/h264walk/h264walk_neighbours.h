#pragma once
// The neighbours of the macroblock being read: the macroblocks A (left) and
// B (above) and the macroblock and sample position covering any luma or
// chroma location next to it, for frames, fields and MBAFF frames alike
// (MBAFF pairs of different field/frame coding included).

#include <cstdint>

#include "outside/h264walk/h264walk_mb_state.h"

namespace h264walk {

// A location's macroblock (null when not available) and the location
// inside it, in samples of the component asked for.
struct Location {
  const MbState* mb = nullptr;
  int x = 0, y = 0;
};

class Neighbours {
 public:
  // The picture's macroblock states (one per address), its width in
  // macroblocks and whether it is an MBAFF frame; chroma size of a
  // macroblock in samples (0 without chroma).
  void Bind(const MbState* mbs, int widthMbs, bool mbaff, int chromaWidth, int chromaHeight);
  // The macroblock at address addr of the slice numbered slice: computes
  // the availability of A, B (and their pairs in MBAFF). In MBAFF the
  // current pair's field flag must be set in mbs[addr] before.
  void Enter(int addr, int slice) {
    addr_ = addr;
    slice_ = slice;
    cur_ = &mbs_[addr];
    // Whether the macroblock has a column left / right of it: the row's
    // first macroblock (pair) is found by a division once per row.
    const int pos = mbaff_ ? addr / 2 : addr;
    if (static_cast<unsigned>(pos - rowStart_) >= static_cast<unsigned>(width_)) rowStart_ = pos - pos % width_;
    const int column = pos - rowStart_;
    hasLeft_ = column != 0;
    hasRight_ = column + 1 != width_;
    if (mbaff_) {
      EnterPair(pos);
      return;
    }
    a_ = hasLeft_ ? Available(addr - 1) : nullptr;
    b_ = Available(addr - width_);
    pairA_ = a_;
    pairB_ = b_;
  }

  // mbAddrA / mbAddrB of 6.4.11.1 (in MBAFF the macroblock of the pair next
  // to this one that 6.4.12.2 gives for the location (-1, 0) / (0, -1)).
  const MbState* A() const { return a_; }
  const MbState* B() const { return b_; }
  // The top macroblock of the left / upper pair in MBAFF (6.4.10.1, for
  // mb_skip_flag and mb_field_decoding_flag); A() / B() otherwise.
  const MbState* PairA() const { return pairA_; }
  const MbState* PairB() const { return pairB_; }
  // Outside MBAFF frames: mbAddrC (above right) and mbAddrD (above left) of
  // 6.4.9, null when not available.
  const MbState* C() const { return hasRight_ ? Available(addr_ - width_ + 1) : nullptr; }
  const MbState* D() const { return hasLeft_ ? Available(addr_ - width_ - 1) : nullptr; }

  // The location (xN, yN) relative to the current macroblock's upper-left
  // sample, -1 <= xN, -1 <= yN (6.4.12). luma false: a chroma location.
  Location Luma(int xN, int yN) const { return Locate(xN, yN, 16, 16); }
  Location Chroma(int xN, int yN) const { return Locate(xN, yN, chromaW_, chromaH_); }

  // The 4x4 blocks left of (A) and above (B) luma4x4BlkIdx blk (6.4.11.4):
  // the macroblock and the neighbour's luma4x4BlkIdx.
  struct Block {
    const MbState* mb = nullptr;
    int blk = 0;
  };
  // Blocks inside the macroblock, most of them, are found inline by table.
  // Outside MBAFF frames every block left of the macroblock lies in A and
  // every block above it in B, in the neighbour's last column or row: the
  // block's index moves by a constant.
  Block Luma4x4A(int blk) const {
    const int inside = kLeftInside[blk & 15];
    if (inside >= 0) return {cur_, inside};
    if (!mbaff_) return {a_, a_ ? blk + 5 : 0};
    return Luma4x4AMbaff(blk);
  }
  Block Luma4x4B(int blk) const {
    const int inside = kAboveInside[blk & 15];
    if (inside >= 0) return {cur_, inside};
    if (!mbaff_) return {b_, b_ ? blk + 10 : 0};
    return Luma4x4BMbaff(blk);
  }
  // The same for chroma4x4BlkIdx (4:2:0 and 4:2:2, 6.4.11.5): blocks
  // stand in rows of two.
  Block Chroma4x4A(int blk) const {
    if (blk % 2 == 1) return {cur_, blk - 1};
    if (!mbaff_) return {a_, a_ ? blk + 1 : 0};
    return Chroma4x4AMbaff(blk);
  }
  Block Chroma4x4B(int blk) const {
    if (blk >= 2) return {cur_, blk - 2};
    if (!mbaff_) return {b_, b_ ? blk + chromaH_ / 2 - 2 : 0};
    return Chroma4x4BMbaff(blk);
  }

  // luma4x4BlkIdx of the block left of / above blk when that lies in the
  // same macroblock, -1 when it lies in a neighbour.
  static int LeftInside(int blk) { return kLeftInside[blk & 15]; }
  static int AboveInside(int blk) { return kAboveInside[blk & 15]; }

  const MbState* Current() const { return cur_; }
  int Address() const { return addr_; }

 private:
  // luma4x4BlkIdx of the block left of / above each block when that lies in
  // the same macroblock, -1 when it lies in a neighbour.
  static constexpr int8_t kLeftInside[16] = {-1, 0, -1, 2, 1, 4, 3, 6, -1, 8, -1, 10, 9, 12, 11, 14};
  static constexpr int8_t kAboveInside[16] = {-1, -1, 0, 1, -1, -1, 4, 5, 2, 3, 8, 9, 6, 7, 12, 13};
  // The blocks next to the macroblock in MBAFF frames, by Locate.
  Block Luma4x4AMbaff(int blk) const;
  Block Luma4x4BMbaff(int blk) const;
  Block Chroma4x4AMbaff(int blk) const;
  Block Chroma4x4BMbaff(int blk) const;
  Location Locate(int xN, int yN, int maxW, int maxH) const;
  Location LocateMbaff(int xN, int yN, int maxW, int maxH) const;
  const MbState* Available(int addr) const {
    if (addr < 0 || mbs_[addr].slice != slice_) return nullptr;
    return &mbs_[addr];
  }
  // Enter's MBAFF part: the four neighbouring pairs, then A and B.
  void EnterPair(int pair);

  const MbState* mbs_ = nullptr;
  int width_ = 0;
  bool mbaff_ = false;
  int chromaW_ = 0, chromaH_ = 0;
  int addr_ = 0, slice_ = -1;
  int rowStart_ = 0;  // the first macroblock (pair) of the row Enter saw last
  const MbState* cur_ = nullptr;
  bool hasLeft_ = false, hasRight_ = false;
  // MBAFF: the four neighbour pairs' top macroblocks (A left, B above,
  // C above right, D above left), null when not available.
  const MbState* pairTop_[4] = {};
  const MbState* a_ = nullptr;
  const MbState* b_ = nullptr;
  const MbState* pairA_ = nullptr;
  const MbState* pairB_ = nullptr;
};

}  // namespace h264walk
