// Neighbour derivation in MBAFF frames (Table 6-4): for each combination of
// frame/field coding of the current pair and its neighbour pair, and top or
// bottom macroblock, the macroblock and row a location left of or above the
// current macroblock falls in. Plus availability across slices and the
// picture's edges.

#include <gtest/gtest.h>

#include <vector>

#include "outside/h264walk/h264walk_neighbours.h"

namespace {

using namespace h264walk;

// A picture `width` pairs wide and two pairs high, macroblock addresses
// 2 * pair (top) and 2 * pair + 1 (bottom), all in slice 0; the current
// pair is the second of the second row (two wide: pairs 0 1 / 2 3, current 3).
struct MbaffPicture {
  std::vector<MbState> mbs;
  Neighbours nb;
  int current;

  MbaffPicture(bool currentField, bool neighbourField, int width = 2)
      : mbs(static_cast<size_t>(4 * width)), current(width + 1) {
    for (MbState& m : mbs) {
      m.slice = 0;
      m.field = neighbourField;
    }
    mbs[2 * current].field = mbs[2 * current + 1].field = currentField;
    nb.Bind(mbs.data(), width, true, 8, 8);
  }
  // The address of the macroblock a location falls in, -1 for none.
  int AddressOf(const Location& l) const { return l.mb ? static_cast<int>(l.mb - mbs.data()) : -1; }
};

struct Case {
  bool currentField, bottom, neighbourField;
  int xN, yN;
  int address, yM;
};

// Where the case's location falls from the current pair's top or bottom
// macroblock in a picture `width` pairs wide.
void ExpectLocation(const Case& c, int width) {
  MbaffPicture p(c.currentField, c.neighbourField, width);
  p.nb.Enter(2 * p.current + (c.bottom ? 1 : 0), 0);
  const Location l = p.nb.Luma(c.xN, c.yN);
  SCOPED_TRACE(testing::Message() << "current " << (c.currentField ? "field" : "frame") << (c.bottom ? " bottom" : " top")
                                  << ", neighbours " << (c.neighbourField ? "field" : "frame") << ", (" << c.xN << ","
                                  << c.yN << ")");
  EXPECT_EQ(p.AddressOf(l), c.address);
  if (c.address >= 0) {
    EXPECT_EQ(l.y, c.yM);
  }
}

TEST(MbaffNeighbours, LocationsLeftAndAboveFollowTable6_4) {
  // Pair 3 is current; pair 2 is left (A: 4, 5), pair 1 above (B: 2, 3),
  // pair 0 above left (D: 0, 1).
  const Case cases[] = {
      // Left, frame macroblock.
      {false, false, false, -1, 5, 4, 5},
      {false, false, true, -1, 5, 5, 2},
      {false, false, true, -1, 4, 4, 2},
      {false, true, false, -1, 5, 5, 5},
      {false, true, true, -1, 4, 4, 10},
      {false, true, true, -1, 5, 5, 10},
      // Left, field macroblock.
      {true, false, false, -1, 5, 4, 10},
      {true, false, false, -1, 12, 5, 8},
      {true, false, true, -1, 5, 4, 5},
      {true, true, false, -1, 5, 4, 11},
      {true, true, false, -1, 12, 5, 9},
      {true, true, true, -1, 5, 5, 5},
      // Above.
      {false, false, false, 0, -1, 3, 15},
      {false, false, true, 0, -1, 3, 15},
      {false, true, false, 0, -1, 6, 15},
      {false, true, true, 0, -1, 6, 15},
      {true, false, false, 0, -1, 3, 14},
      {true, false, true, 0, -1, 2, 15},
      {true, true, false, 0, -1, 3, 15},
      {true, true, true, 0, -1, 3, 15},
      // Above left.
      {false, false, false, -1, -1, 1, 15},
      {false, true, false, -1, -1, 4, 15},
      {false, true, true, -1, -1, 5, 7},
      {true, false, false, -1, -1, 1, 14},
      {true, false, true, -1, -1, 0, 15},
      {true, true, true, -1, -1, 1, 15},
      // Above right of the right-most pair: outside the picture.
      {false, false, false, 16, -1, -1, 0},
  };
  for (const Case& c : cases) ExpectLocation(c, 2);
}

// Above right (C) and the above-left rows not reached above: a picture
// three pairs wide, pairs 0 1 2 / 3 4 5, the current pair 4 (8, 9) with A
// pair 3 (6, 7), B pair 1 (2, 3), C pair 2 (4, 5) and D pair 0 (0, 1).
TEST(MbaffNeighbours, AboveRightAndAboveLeftOfEitherCodingFollowTable6_4) {
  const Case cases[] = {
      // C of a frame macroblock: the bottom of pair C above a top one, none
      // for a bottom one (not yet decoded).
      {false, false, false, 16, -1, 5, 15},
      {false, false, true, 16, -1, 5, 15},
      {false, true, false, 16, -1, -1, 0},
      {false, true, true, 16, -1, -1, 0},
      // C of a field macroblock: the top one takes its own parity's row of a
      // field pair, the second row from the bottom of a frame pair.
      {true, false, false, 16, -1, 5, 14},
      {true, false, true, 16, -1, 4, 15},
      {true, true, false, 16, -1, 5, 15},
      {true, true, true, 16, -1, 5, 15},
      // D: a frame top macroblock takes the bottom of a field pair too, a
      // field bottom one the bottom of a frame pair.
      {false, false, true, -1, -1, 1, 15},
      {true, true, false, -1, -1, 1, 15},
  };
  for (const Case& c : cases) ExpectLocation(c, 3);
}

TEST(MbaffNeighbours, PairsOfAnotherSliceAreNotAvailable) {
  MbaffPicture p(false, false);
  p.mbs[4].slice = p.mbs[5].slice = 1;  // the left pair
  p.nb.Enter(6, 0);
  EXPECT_EQ(p.nb.A(), nullptr);
  EXPECT_EQ(p.nb.PairA(), nullptr);
  EXPECT_EQ(p.nb.B(), &p.mbs[3]);
  EXPECT_EQ(p.nb.PairB(), &p.mbs[2]);
}

TEST(FrameNeighbours, BlocksLeftAndAboveCrossIntoTheNeighbouringMacroblocks) {
  std::vector<MbState> mbs(4);  // 2 x 2 macroblocks
  for (MbState& m : mbs) m.slice = 0;
  Neighbours nb;
  nb.Bind(mbs.data(), 2, false, 8, 8);
  nb.Enter(3, 0);
  // luma4x4BlkIdx 0 takes block 5 of the left macroblock and 10 of the one above.
  EXPECT_EQ(nb.Luma4x4A(0).mb, &mbs[2]);
  EXPECT_EQ(nb.Luma4x4A(0).blk, 5);
  EXPECT_EQ(nb.Luma4x4B(0).mb, &mbs[1]);
  EXPECT_EQ(nb.Luma4x4B(0).blk, 10);
  // Block 3 has both inside its own macroblock.
  EXPECT_EQ(nb.Luma4x4A(3).mb, &mbs[3]);
  EXPECT_EQ(nb.Luma4x4A(3).blk, 2);
  EXPECT_EQ(nb.Luma4x4B(3).blk, 1);
  // Chroma 4:2:0 block 2 (lower left): block 3 of the left macroblock.
  EXPECT_EQ(nb.Chroma4x4A(2).mb, &mbs[2]);
  EXPECT_EQ(nb.Chroma4x4A(2).blk, 3);
  // The first macroblock has none.
  nb.Enter(0, 0);
  EXPECT_EQ(nb.A(), nullptr);
  EXPECT_EQ(nb.B(), nullptr);
  EXPECT_EQ(nb.Luma(-1, -1).mb, nullptr);
}

}  // namespace
