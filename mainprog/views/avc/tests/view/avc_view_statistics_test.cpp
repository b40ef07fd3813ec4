// The H.264 view's statistics of a picture, over built records.

#include <gtest/gtest.h>

#include "mainprog/views/avc/tests/view/avc_view_harness.h"

namespace {

using namespace avc_view_test;

FrameStatistics StatisticsOf(BuiltPicture& picture, HRESULT expected = S_OK) {
  // A new rig for each picture, so no result can depend on a picture shown before.
  ViewRig rig;
  EXPECT_EQ(rig.Show(picture), S_OK);
  FrameStatistics stats;  // as the caller presets it: minimum quantiser 64
  EXPECT_EQ(rig.view.GetStatistics(&stats), expected);
  return stats;
}

TEST(AvcViewStatistics, WithoutPictureTotalsAndQuantiserWordsAreZero) {
  ViewRig rig;
  FrameStatistics stats;
  // A value the view would not produce by itself, to tell "left alone" from "set to zero".
  stats.maxMvX = 7;
  EXPECT_EQ(rig.view.GetStatistics(&stats), E_POINTER);
  EXPECT_EQ(stats.minQp, 0);
  EXPECT_EQ(stats.mbCount, 0);
  EXPECT_EQ(stats.maxMvX, 7);  // the caller's
}

TEST(AvcViewStatistics, AllSkippedPictureHasNoVectorExtremesAndTheLastSmallestQuantiser) {
  BuiltPicture picture(3, 2);
  // 22 occurs at addresses 1, 3 and 5. An equal minimum replaces the earlier one, so address 5 is
  // reported; the maximum 40 occurs once, at 2.
  const int qps[6] = {30, 22, 40, 22, 35, 22};
  for (int i = 0; i < 6; ++i) {
    MakeInter(picture.mbs[size_t(i)], kP, 0, 5);
    picture.mbs[size_t(i)].qp = uint8_t(qps[i]);
  }
  const FrameStatistics s = StatisticsOf(picture);
  EXPECT_EQ(s.mbCount, 6);
  EXPECT_EQ(s.maxMvX, 0);
  EXPECT_EQ(s.maxMvXAddress, 0);
  EXPECT_EQ(s.minMvY, 0);
  EXPECT_EQ(s.minMvYAddress, 0);
  EXPECT_EQ(s.minQp, 22);
  EXPECT_EQ(s.minQpAddress, 5);
  EXPECT_EQ(s.maxQp, 40);
  EXPECT_EQ(s.maxQpAddress, 2);
}

// Vectors counted by partition: only each partition's top-left block, and
// only a list its 8×8 block predicts from.
TEST(AvcViewStatistics, VectorsCountPerPartitionAndDirection) {
  struct Case {
    const char* what;
    uint8_t mode;
    uint8_t sub[4];
    uint8_t directions[4];
    // The results expected from the four vectors set in the loop.
    int maxX, minY;
  } const cases[] = {
      {"16x8: blocks 0 and 8", 1, {0, 0, 0, 0}, {1, 1, 1, 1}, 4, -8},
      {"8x16: blocks 0 and 2", 2, {0, 0, 0, 0}, {1, 1, 1, 1}, 100, 0},
      {"8x8 with 4x4 top-left: blocks 0, 1, 4, 5 and 2, 8, 10", 3, {3, 0, 0, 0}, {1, 1, 1, 1}, 100, -8},
      {"16x16 from list 1 only: list 0 not rated", 0, {0, 0, 0, 0}, {2, 2, 2, 2}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BuiltPicture picture(2, 1);
    AvcMbInfo& mb = picture.Mb(1, 0);
    MakeInter(mb, kP);
    mb.partition_mode = c.mode;
    std::copy(c.sub, c.sub + 4, mb.sub_partition_mode);
    std::copy(c.directions, c.directions + 4, mb.pred_direction);
    // Blocks count row by row, four to a row: 2 is the top-right quarter's corner and 8 the
    // bottom-left one's. So 16x8 sees blocks 0 and 8 (largest x 4, smallest y -8), and 8x16 sees 0
    // and 2 (100 and 0).
    for (int b = 0; b < 16; ++b) mb.mv[b] = {0, 0, 0, 0};
    mb.mv[0] = {4, 0, 0, 0};
    mb.mv[8] = {0, -8, 0, 0};
    mb.mv[2] = {100, 0, 0, 0};
    mb.mv[13] = {-500, -500, 0, 0};  // inside a partition, never its corner here
    const FrameStatistics s = StatisticsOf(picture);
    EXPECT_EQ(s.maxMvX, c.maxX);
    EXPECT_EQ(s.minMvY, c.minY);
    // Reading block 13 would give -500 here.
    EXPECT_EQ(s.minMvX, 0);
    // With no vector above 0 the address is never set by a macroblock, so it is compared just
    // where a maximum exists.
    if (c.maxX) {
      EXPECT_EQ(s.maxMvXAddress, 1);
    }
  }
}

TEST(AvcViewStatistics, IntraVectorsAreNotRated) {
  BuiltPicture picture(1, 1);
  picture.Mb(0, 0).mv[0] = {-40, 40, 0, 0};
  // The direction claims list 0, so only the macroblock being intra keeps the vector out.
  picture.Mb(0, 0).pred_direction[0] = 1;
  const FrameStatistics s = StatisticsOf(picture);
  EXPECT_EQ(s.minMvX, 0);
  EXPECT_EQ(s.maxMvY, 0);
}

TEST(AvcViewStatistics, TotalsAndSharesOfThePictureBits) {
  BuiltPicture picture(2, 1);
  picture.Mb(0, 0).size_bits = 300;
  picture.Mb(0, 0).mv_bits = 20;
  picture.Mb(1, 0).size_bits = 100;
  picture.Mb(1, 0).mv_bits = 20;
  picture.Mb(1, 0).intra_pred_bits = 4;
  const FrameStatistics s = StatisticsOf(picture);
  EXPECT_EQ(s.pictureBits, 400);
  EXPECT_EQ(s.coefficientBits, 0);
  EXPECT_EQ(s.coefficientPercent, 0.0f);  // coefficient bits 0: share 0
  EXPECT_EQ(s.mvBits, 40);
  // 20 + 20 of 400 bits is 10 percent, and 4 of 400 is 1 percent.
  EXPECT_FLOAT_EQ(s.mvPercent, 10.0f);
  EXPECT_FLOAT_EQ(s.intraPredPercent, 1.0f);
  EXPECT_EQ(s.maxMbBits, 300);
  EXPECT_EQ(s.maxMbBitsAddress, 0);
}

TEST(AvcViewStatistics, InvalidRecordsAndSharesOfAnEmptyPicture) {
  BuiltPicture picture(2, 1);
  picture.Mb(0, 0).valid = 0;
  picture.Mb(0, 0).size_bits = 1000;
  picture.Mb(0, 0).qp = 2;
  picture.Mb(1, 0).mv_bits = 9;  // bits without a size: no share of nothing
  const FrameStatistics s = StatisticsOf(picture);
  // The 1000 bits belong to the invalid record and do not count. That leaves a total of 0, for
  // which the shares must be 0 and not a division by zero.
  EXPECT_EQ(s.pictureBits, 0);
  EXPECT_EQ(s.mvBits, 9);
  EXPECT_EQ(s.mvPercent, 0.0f);
  // The invalid record's 2 would be smaller; 26 is what the builder gives a macroblock whose
  // quantiser is not set.
  EXPECT_EQ(s.minQp, 26);
  EXPECT_EQ(s.minQpAddress, 1);
}

}  // namespace
