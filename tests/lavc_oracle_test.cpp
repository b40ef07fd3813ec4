// The oracle itself: what the later tests rely on it to give.
#include "tests/support/lavc_oracle.h"

#include <cctype>

#include <gtest/gtest.h>

#include "tests/support/test_data.h"

namespace {

using test_support::LavcOptions;
using test_support::LavcOracleOfFile;
using test_support::LavcPicture;
using test_support::TestDataPath;

TEST(LavcOracle, GivesVectorsQpAndCellsForEveryMpeg2PictureButTheFlushedOne) {
  LavcOptions options;
  options.macroblockCells = true;
  const std::vector<LavcPicture> pictures = LavcOracleOfFile(TestDataPath("ves_mpeg2.m2v"), options);
  ASSERT_FALSE(pictures.empty());
  // Rounds up to whole 16x16 macroblocks: a height of 1080 gives (1080 + 15) / 16 = 68 rows.
  const int columns = (pictures[0].width + 15) / 16, rows = (pictures[0].height + 15) / 16;
  bool sawVectors = false;
  // Stops before the last picture, which comes out only at the flush and need not have a cell
  // grid.
  for (size_t i = 0; i + 1 < pictures.size(); ++i) {
    const LavcPicture& p = pictures[i];
    EXPECT_TRUE(p.hasQp) << i;
    EXPECT_EQ(p.cellColumns, columns) << i;
    EXPECT_EQ(p.cells.size(), size_t(columns * rows)) << i;
    EXPECT_GT(p.QpAt(0, 0), 0) << i;
    if (p.type == 'I') {
      EXPECT_EQ(std::toupper(p.CellAt(0, 0)[0]), 'I') << i;
    }
    // Intra pictures need no vectors, so a single picture with some is enough for the whole
    // stream.
    sawVectors |= p.hasVectors && !p.vectors.empty();
  }
  EXPECT_TRUE(sawVectors);
}

TEST(LavcOracle, GivesH264QpOnEveryMacroblock) {
  const std::vector<LavcPicture> pictures = LavcOracleOfFile(TestDataPath("es_h264.264"));
  ASSERT_FALSE(pictures.empty());
  for (const LavcPicture& p : pictures) {
    ASSERT_TRUE(p.hasQp);
    // QpAt gives -1 where no block covers the position, so this also proves that the blocks leave
    // no macroblock's top-left corner out.
    for (int y = 0; y < p.height; y += 16)
      for (int x = 0; x < p.width; x += 16) ASSERT_GE(p.QpAt(x, y), 0) << x << "," << y;
  }
}

}  // namespace
