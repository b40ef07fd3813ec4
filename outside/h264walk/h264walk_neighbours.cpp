/*
 * Finds which macroblock, and which sample or 4x4 block inside it, lies next to a position in the
 * current one. Bind stores the picture's layout, then Enter sets the current macroblock, and in
 * MBAFF frames EnterPair caches the four surrounding pairs. Locate answers positions inside the
 * macroblock at once, works out a plain address for ordinary pictures and leaves MBAFF frames to
 * LocateMbaff. The block lookups turn a block index into a sample position one step left or up,
 * and that position back into an index.
 */
#include "outside/h264walk/h264walk_neighbours.h"

namespace h264walk {

namespace {

constexpr int kA = 0, kB = 1, kC = 2, kD = 3;

// Blocks run over the 8x8 quarters first, then inside each: block 6 stands at x = 8, y = 4, and
// Luma4x4At(8, 4) gives 4 + 2 = 6 back.
int Luma4x4X(int blk) { return 8 * ((blk / 4) % 2) + 4 * ((blk % 4) % 2); }
int Luma4x4Y(int blk) { return 8 * (blk / 8) + 4 * ((blk % 4) / 2); }
int Luma4x4At(int x, int y) { return 8 * (y / 8) + 4 * (x / 8) + 2 * ((y % 8) / 4) + ((x % 8) / 4); }

// (v + size) % size without a division for the neighbour locations, which
// stand at most one macroblock outside the current one.
inline int Wrap(int v, int size) {
  if (v < 0 && v >= -size) return v + size;
  if (v >= 0 && v < size) return v;
  if (v >= size && v < 2 * size) return v - size;
  return (v + size) % size;
}

}  // namespace

void Neighbours::Bind(const MbState* mbs, int widthMbs, bool mbaff, int chromaWidth, int chromaHeight) {
  mbs_ = mbs;
  width_ = widthMbs;
  mbaff_ = mbaff;
  chromaW_ = chromaWidth;
  chromaH_ = chromaHeight;
  rowStart_ = -widthMbs;  // no row yet: the first Enter finds its own
}

void Neighbours::EnterPair(int pair) {
  const bool left = hasLeft_, right = hasRight_;
  // Pair p holds addresses 2p and 2p + 1; the slice of its top macroblock decides for the whole
  // pair.
  pairTop_[kA] = left ? Available(2 * (pair - 1)) : nullptr;
  pairTop_[kB] = Available(2 * (pair - width_));
  pairTop_[kC] = right ? Available(2 * (pair - width_ + 1)) : nullptr;
  pairTop_[kD] = left ? Available(2 * (pair - width_ - 1)) : nullptr;
  pairA_ = pairTop_[kA];
  pairB_ = pairTop_[kB];
  // These lookups go through LocateMbaff, which reads pairTop_ and the current field flag, so they
  // must come last.
  a_ = Luma(-1, 0).mb;
  b_ = Luma(0, -1).mb;
}

Location Neighbours::Locate(int xN, int yN, int maxW, int maxH) const {
  // Most locations asked for lie inside the current macroblock.
  if (xN >= 0 && yN >= 0 && xN < maxW && yN < maxH) return {cur_, xN, yN};
  if (mbaff_) return LocateMbaff(xN, yN, maxW, maxH);
  int addr = -1;
  const bool left = hasLeft_, right = hasRight_;
  if (yN < 0) {
    if (xN < 0) addr = left ? addr_ - width_ - 1 : -1;
    else if (xN < maxW) addr = addr_ - width_;
    else addr = right ? addr_ - width_ + 1 : -1;
  } else if (yN < maxH) {
    if (xN < 0) addr = left ? addr_ - 1 : -1;
    else if (xN < maxW) addr = addr_;
    else return {};
  } else {
    return {};
  }
  Location loc;
  loc.mb = addr == addr_ ? cur_ : Available(addr);
  loc.x = Wrap(xN, maxW);
  loc.y = Wrap(yN, maxH);
  return loc;
}

// Table 6-4: the macroblock of an MBAFF frame covering a location next to
// the current one, by the field/frame coding of both pairs.
Location Neighbours::LocateMbaff(int xN, int yN, int maxW, int maxH) const {
  if (yN >= maxH) return {};
  const bool currFrame = !cur_->field;
  const bool top = addr_ % 2 == 0;
  const MbState* x = nullptr;  // the top macroblock of the neighbouring pair
  int n = -1;                  // 0: its top macroblock, 1: its bottom one
  int yM = yN;
  auto frameOf = [](const MbState* m) { return !m->field; };
  if (xN < 0 && yN < 0) {
    if (currFrame) {
      if (top) {
        x = pairTop_[kD], n = 1, yM = yN;
      } else {
        x = pairTop_[kA];
        // For luma, the row above this macroblock is row 15 of the pair; in a field pair that is
        // row 7 of the bottom field, (-1 + 16) >> 1.
        if (x && frameOf(x)) n = 0, yM = yN;
        else n = 1, yM = (yN + maxH) >> 1;
      }
    } else {
      x = pairTop_[kD];
      if (top) {
        // One field row up is two frame rows up: yM = -2 wraps to luma row 14 of the bottom
        // macroblock, the pair's last row of top field parity.
        if (x && frameOf(x)) n = 1, yM = 2 * yN;
        else n = 0, yM = yN;
      } else {
        n = 1, yM = yN;
      }
    }
  } else if (xN < 0 && yN < maxH) {
    x = pairTop_[kA];
    if (!x) return {};
    const bool xFrame = frameOf(x);
    if (currFrame) {
      if (top) {
        // Rows of a field pair alternate between its two macroblocks: yN = 5 lies in the bottom
        // one at row 2.
        if (xFrame) n = 0, yM = yN;
        else n = yN % 2, yM = yN >> 1;
      } else {
        if (xFrame) n = 1, yM = yN;
        else n = yN % 2, yM = (yN + maxH) >> 1;
      }
    } else {
      if (top) {
        if (xFrame) {
          // Field rows cover every second row of the pair: luma yN = 10 means pair row 20, which
          // is row 4 of the bottom macroblock.
          if (yN < maxH / 2) n = 0, yM = yN << 1;
          else n = 1, yM = (yN << 1) - maxH;
        } else {
          n = 0, yM = yN;
        }
      } else {
        if (xFrame) {
          if (yN < maxH / 2) n = 0, yM = (yN << 1) + 1;
          else n = 1, yM = (yN << 1) + 1 - maxH;
        } else {
          n = 1, yM = yN;
        }
      }
    }
  } else if (xN < maxW && yN < 0) {
    if (currFrame) {
      if (top) {
        x = pairTop_[kB], n = 1, yM = yN;
      } else {
        // The top macroblock of the same pair.
        Location loc{&mbs_[addr_ - 1], xN, Wrap(yN, maxH)};
        return loc;
      }
    } else {
      x = pairTop_[kB];
      if (top) {
        if (x && frameOf(x)) n = 1, yM = 2 * yN;
        else n = 0, yM = yN;
      } else {
        n = 1, yM = yN;
      }
    }
  } else if (xN < maxW) {
    return {cur_, xN, yN};
  } else if (yN < 0) {
    if (currFrame) {
      // The pair to the right is decoded later, so a bottom frame macroblock has nothing above
      // right.
      if (!top) return {};
      x = pairTop_[kC], n = 1, yM = yN;
    } else {
      x = pairTop_[kC];
      if (top) {
        if (x && frameOf(x)) n = 1, yM = 2 * yN;
        else n = 0, yM = yN;
      } else {
        n = 1, yM = yN;
      }
    }
  } else {
    return {};
  }
  if (!x) return {};
  Location loc;
  // The bottom macroblock directly follows the top one in address order, so n selects it.
  loc.mb = x + n;
  loc.x = Wrap(xN, maxW);
  loc.y = Wrap(yM, maxH);
  return loc;
}

Neighbours::Block Neighbours::Luma4x4AMbaff(int blk) const {
  const Location l = Luma(Luma4x4X(blk) - 1, Luma4x4Y(blk));
  return {l.mb, l.mb ? Luma4x4At(l.x, l.y) : 0};
}

Neighbours::Block Neighbours::Luma4x4BMbaff(int blk) const {
  const Location l = Luma(Luma4x4X(blk), Luma4x4Y(blk) - 1);
  return {l.mb, l.mb ? Luma4x4At(l.x, l.y) : 0};
}

Neighbours::Block Neighbours::Chroma4x4AMbaff(int blk) const {
  const Location l = Chroma(4 * (blk % 2) - 1, 4 * (blk / 2));
  // In 4:2:2, block 4 asks for (-1, 8); when both pairs are coded alike this lands at x = 7, y = 8
  // and gives 2 * 2 + 1 = 5.
  return {l.mb, l.mb ? 2 * (l.y / 4) + l.x / 4 : 0};
}

Neighbours::Block Neighbours::Chroma4x4BMbaff(int blk) const {
  const Location l = Chroma(4 * (blk % 2), 4 * (blk / 2) - 1);
  return {l.mb, l.mb ? 2 * (l.y / 4) + l.x / 4 : 0};
}

}  // namespace h264walk
