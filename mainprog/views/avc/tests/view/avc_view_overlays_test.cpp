// The H.264 view's overlays, drawn onto a recording canvas from built
// records.

#include <gtest/gtest.h>

#include <algorithm>

#include "mainprog/views/avc/tests/view/avc_view_harness.h"

namespace {

using namespace avc_view_test;
using Calls = std::vector<std::string>;

TEST(AvcViewOverlays, SaysItDrawsOverlaysWhenOneIsSwitchedOnOverAPicture) {
  ViewRig rig;
  // Nothing has been fetched and no overlay is switched on yet.
  EXPECT_FALSE(rig.view.DrawsOverlays());
  BuiltPicture picture(2, 2);
  ASSERT_EQ(rig.Show(picture), S_OK);
  view_test::ExpectDrawsOverlaysAsSwitched(rig.view, rig.settings);
}

TEST(AvcViewOverlays, NothingSwitchedOnDrawsNothing) {
  ViewRig rig;
  BuiltPicture picture(2, 2);
  ASSERT_EQ(rig.Show(picture), S_OK);
  EXPECT_TRUE(rig.Drawn([](AppSettings&) {}).empty());
}

TEST(AvcViewOverlays, EveryOverlayKeepsTheSelectionAndTheyComeInOrder) {
  ViewRig rig;
  BuiltPicture picture(1, 1);
  ASSERT_EQ(rig.Show(picture), S_OK);
  rig.Settings([](AppSettings& s) {
    s.m_bMbQuantVisible = s.m_bMbSizeVisible = s.m_bMbSliceBndVisible = s.m_bMbTypesVisible = 1;
    s.m_bMbPartitionVisible = s.m_bMbMVectorsVisible = s.m_bFirstRefIDVisible = 1;
  });
  // The test records on its own canvas, since the lists compared through rig.Drawn contain no
  // SaveSelection or RestoreSelection, and these are what it is about.
  RecordingCanvas canvas;
  ASSERT_EQ(rig.view.DrawOverlays(canvas), S_OK);
  // Quantiser fill, size fill, (no boundary in one slice), disc, (no grid
  // line in one macroblock), (no vector for intra), reference box.
  Calls marks;
  // Pens, brushes, texts and lines are left out, so that the list shows just the bracketing and
  // one recognisable mark for each overlay that fills or draws a disc.
  for (const std::string& c : canvas.Calls())
    if (c == "SaveSelection" || c == "RestoreSelection" || c.starts_with("FillRect") || c.starts_with("Ellipse"))
      marks.push_back(c);
  // Seven overlays give seven pairs, also where nothing is drawn between them. The first grey is
  // that of quantiser 26, the second the black of a macroblock without bits.
  EXPECT_EQ(marks, (Calls{"SaveSelection", "FillRect 0 0 16 16 7d7d7d", "RestoreSelection", "SaveSelection",
                          "FillRect 0 0 16 16 000000", "RestoreSelection", "SaveSelection", "RestoreSelection",
                          "SaveSelection", "Ellipse 4 4 13 13", "RestoreSelection", "SaveSelection",
                          "RestoreSelection", "SaveSelection", "RestoreSelection", "SaveSelection",
                          "FillRect 1 1 16 16 ffffff", "RestoreSelection"}));
}

TEST(AvcViewOverlays, QuantiserGreysAndNumbersBlackUpTo25WhiteFrom26) {
  ViewRig rig;
  BuiltPicture picture(3, 1);
  picture.Mb(0, 0).qp = 25;
  picture.Mb(1, 0).qp = 26;
  picture.Mb(2, 0).qp = 51;
  ASSERT_EQ(rig.Show(picture), S_OK);
  // The grey is 255 - 5 * qp: 25 gives 130 (82), 26 gives 125 (7d) and 51 gives 0. The text turns
  // white where the grey falls below the middle of the range. Fills cover the whole macroblock,
  // while the number's box starts one pixel further in.
  EXPECT_EQ(rig.Drawn([](AppSettings& s) { s.m_bMbQuantVisible = s.m_bNumbersOnQuantizer = 1; }),
            (Calls{"SetPen 000000 0", "SelectFont 0", "SetTransparentBackground 1",
                   "FillRect 0 0 16 16 828282", "SetTextColor 000000", "DrawText \"25\" 1 1 16 16 1",
                   "FillRect 16 0 32 16 7d7d7d", "SetTextColor ffffff", "DrawText \"26\" 17 1 32 16 1",
                   "FillRect 32 0 48 16 000000", "SetTextColor ffffff", "DrawText \"51\" 33 1 48 16 1"}));
}

TEST(AvcViewOverlays, SizesScaleToTheLargestAndAllZeroIsBlack) {
  ViewRig rig;
  BuiltPicture picture(3, 1);
  picture.Mb(0, 0).size_bits = 400;
  picture.Mb(1, 0).size_bits = 100;
  picture.Mb(2, 0).size_bits = 0;
  ASSERT_EQ(rig.Show(picture), S_OK);
  // The largest size, 400, becomes 255. 100 * 255 / 400 is 63.75 and is cut to 63 (3f), not
  // rounded.
  EXPECT_EQ(rig.Drawn([](AppSettings& s) { s.m_bMbSizeVisible = 1; }),
            (Calls{"FillRect 0 0 16 16 ffffff", "FillRect 16 0 32 16 3f3f3f", "FillRect 32 0 48 16 000000"}));
  // The largest size is 0 here, so there is nothing to scale by; every macroblock must come out
  // black.
  BuiltPicture empty(2, 1);
  ASSERT_EQ(rig.Show(empty), S_OK);
  EXPECT_EQ(rig.Drawn([](AppSettings& s) { s.m_bMbSizeVisible = 1; }),
            (Calls{"FillRect 0 0 16 16 000000", "FillRect 16 0 32 16 000000"}));
}

TEST(AvcViewOverlays, SliceBoundariesOnBothSidesOfInnerBordersOnly) {
  ViewRig rig;
  BuiltPicture one(2, 2);
  ASSERT_EQ(rig.Show(one), S_OK);
  // The pen is selected before any border is looked at, so it is recorded even when no line
  // follows. The picture's outer edges get no line.
  EXPECT_EQ(rig.Drawn([](AppSettings& s) { s.m_bMbSliceBndVisible = 1; }), (Calls{"SetPen ff3232 0"}));
  BuiltPicture two(2, 1);
  two.Mb(1, 0).slice_number = 1;
  ASSERT_EQ(rig.Show(two), S_OK);
  // Each macroblock draws its own side of the border: the left one at x = 16 and 15, the right one
  // at 16 and 17. The shared line at 16 is therefore drawn twice.
  EXPECT_EQ(rig.Drawn([](AppSettings& s) { s.m_bMbSliceBndVisible = 1; }),
            (Calls{"SetPen ff3232 0", "MoveTo 16 0", "LineTo 16 16", "MoveTo 15 0", "LineTo 15 16", "MoveTo 16 0",
                   "LineTo 16 16", "MoveTo 17 0", "LineTo 17 16"}));
  // A neighbour without a record draws nothing on that side.
  two.Mb(0, 0).valid = 0;
  // The left macroblock is skipped for having no record, and the right one finds no valid
  // neighbour to compare slices with, so both halves of the border go.
  ASSERT_EQ(rig.Show(two), S_OK);
  EXPECT_EQ(rig.Drawn([](AppSettings& s) { s.m_bMbSliceBndVisible = 1; }), (Calls{"SetPen ff3232 0"}));
}

TEST(AvcViewOverlays, TypeDiscsDirectQuartersSkipCrossesAndFieldBar) {
  ViewRig rig;
  const AvcColors c = rig.settings.Current()->m_avcColors;
  BuiltPicture picture(4, 2);
  picture.Mb(0, 0).flags |= kAvcMbTransform8x8;           // intra 8x8
  MakeInter(picture.Mb(1, 0), kB);                         // B with two direct quarters
  // Direction 4 marks a quarter as direct. Quarters 1 and 2 are top-right and bottom-left, so the
  // two pies lie on opposite corners of the disc.
  picture.Mb(1, 0).pred_direction[1] = 4;
  picture.Mb(1, 0).pred_direction[2] = 4;
  MakeInter(picture.Mb(2, 0), kP, 0, 5);                   // P skip
  // Both skip types share a colour; the B one also gets a cross through its centre, the P one does
  // not.
  MakeInter(picture.Mb(3, 0), kB, 0, 23);                  // B skip
  picture.Mb(0, 1).flags |= kAvcMbField;                   // top of a field pair: the bar
  // A bottom macroblock has the field flag too but draws no bar, as the top one's stands for the
  // pair.
  picture.Mb(1, 1).flags |= kAvcMbField | kAvcMbBottomOfPair;
  ASSERT_EQ(rig.Show(picture), S_OK);
  const Calls calls = rig.Drawn([](AppSettings& s) { s.m_bMbTypesVisible = 1; });
  // Each pie repeats the disc's box and adds two points that bound the quarter, seen from the
  // centre (24, 8): right (32, 8) to top (24, 0), then left (16, 8) to bottom (24, 16). After the
  // field bar the thin pen comes back, or the following discs would get a wide outline.
  const Calls expected = {
      "SetPen 000000 0",
      "SetBrush " + Hex(c.m_clrIntra8x8Blk), "Ellipse 4 4 13 13",
      "SetBrush " + Hex(c.m_clrInterBlk), "Ellipse 20 4 29 13",
      "SetBrush " + Hex(c.m_clrDirectBlk), "Pie 20 4 29 13 32 8 24 0",
      "SetBrush " + Hex(c.m_clrDirectBlk), "Pie 20 4 29 13 16 8 24 16",
      "SetBrush " + Hex(c.m_clrInterSkipBlk), "Ellipse 36 4 45 13",
      "SetBrush " + Hex(c.m_clrInterSkipBlk), "Ellipse 52 4 61 13",
      "MoveTo 56 4", "LineTo 56 12", "MoveTo 52 8", "LineTo 60 8",
      "SetBrush " + Hex(c.m_clrIntraBlk), "Ellipse 4 20 13 29",
      "SetPen 000000 3", "MoveTo 8 28", "LineTo 8 40", "SetPen 000000 0",
      "SetBrush " + Hex(c.m_clrIntraBlk), "Ellipse 20 20 29 29",
      "SetBrush " + Hex(c.m_clrIntraBlk), "Ellipse 36 20 45 29",
      "SetBrush " + Hex(c.m_clrIntraBlk), "Ellipse 52 20 61 29",
  };
  EXPECT_EQ(calls, expected);
}

TEST(AvcViewOverlays, PartitionLinesByTypeAndShape) {
  ViewRig rig;
  BuiltPicture picture(4, 1);
  picture.Mb(0, 0).mb_type = 0;                    // I_NxN in an I slice: 4x4 grid
  MakeInter(picture.Mb(1, 0), kB, 1, 23);          // B_Skip: cross
  MakeInter(picture.Mb(2, 0), kP, 1, 1);           // 16x8
  // Shape 1 splits the macroblock into an upper and a lower half, hence the single line at y = 8.
  picture.Mb(2, 0).partition_mode = 1;
  MakeInter(picture.Mb(3, 0), kP, 1, 3);           // 8x8 with 8x4 and 4x4 blocks
  picture.Mb(3, 0).partition_mode = 3;
  // The shapes are per quarter: 1 halves the top-right one at y = 4, and 3 cuts the bottom-right
  // one both ways, at y = 12 and x = 60. Quarters 0 and 2 stay whole.
  picture.Mb(3, 0).sub_partition_mode[1] = 1;
  picture.Mb(3, 0).sub_partition_mode[3] = 3;
  ASSERT_EQ(rig.Show(picture), S_OK);
  // The grid is drawn for the whole picture before any partition line, and just on inner borders:
  // x = 16, 32 and 48, not 0 or 64.
  EXPECT_EQ(rig.Drawn([](AppSettings& s) { s.m_bMbPartitionVisible = 1; }),
            (Calls{"SetPen 000000 0",
                   // the macroblock grid
                   "MoveTo 16 0", "LineTo 16 16", "MoveTo 32 0", "LineTo 32 16", "MoveTo 48 0", "LineTo 48 16",
                   // I_NxN
                   "MoveTo 4 0", "LineTo 4 16", "MoveTo 8 0", "LineTo 8 16", "MoveTo 12 0", "LineTo 12 16",
                   "MoveTo 0 4", "LineTo 16 4", "MoveTo 0 8", "LineTo 16 8", "MoveTo 0 12", "LineTo 16 12",
                   // B_Skip
                   "MoveTo 16 8", "LineTo 32 8", "MoveTo 24 0", "LineTo 24 16",
                   // 16x8
                   "MoveTo 32 8", "LineTo 48 8",
                   // 8x8, then 8x4 top-right and 4x4 bottom-right
                   "MoveTo 48 8", "LineTo 64 8", "MoveTo 56 0", "LineTo 56 16", "MoveTo 56 4", "LineTo 64 4",
                   "MoveTo 56 12", "LineTo 64 12", "MoveTo 60 8", "LineTo 60 16"}));
}

TEST(AvcViewOverlays, VectorsStartAtTheirPartitionInWholePixels) {
  ViewRig rig;
  const AvcColors c = rig.settings.Current()->m_avcColors;
  BuiltPicture picture(3, 2);
  AvcMbInfo& mb = picture.Mb(2, 1);
  MakeInter(mb, kB);
  // Direction 3 predicts from both lists, so each list draws a line of its own.
  std::fill(mb.pred_direction, mb.pred_direction + 4, 3);
  // Vectors are in quarter pixels and are cut towards zero: -3 and 5 become 0 and 1, 9 and -9
  // become 2 and -2. Rounding down would give -1 and -3 for the negative ones.
  mb.mv[0] = {-3, 5, 0, 0};
  // Entry 16 is the first block of list 1.
  mb.mv[16] = {9, -9, 1, 0};
  ASSERT_EQ(rig.Show(picture), S_OK);
  EXPECT_EQ(rig.Drawn([](AppSettings& s) { s.m_bMbMVectorsVisible = 1; }),
            (Calls{"SetPen " + Hex(c.m_clrMVL0) + " 0", "MoveTo 32 16", "LineTo 32 17",
                   "SetPen " + Hex(c.m_clrMVL1) + " 0", "MoveTo 32 16", "LineTo 34 14"}));
}

TEST(AvcViewOverlays, ReferenceTextsUseTheQuantisersTextColour) {
  ViewRig rig;
  BuiltPicture picture(2, 1);
  picture.Mb(0, 0).qp = 40;
  AvcMbInfo& mb = picture.Mb(1, 0);
  MakeInter(mb, kP);
  mb.qp = 40;
  mb.pred_direction[0] = 1;
  // Index 33 is expected as "1", 32 less than the record holds.
  mb.mv[0] = {0, 0, 33, 0};
  ASSERT_EQ(rig.Show(picture), S_OK);
  const Calls calls = rig.Drawn([](AppSettings& s) {
    s.m_bMbQuantVisible = s.m_bNumbersOnQuantizer = s.m_bFirstRefIDVisible = 1;
  });
  const auto lastColour = std::find(calls.rbegin(), calls.rend(), "SetTextColor ffffff");
  // This box starts at 1, 1, while the quantiser's fill starts at 0, 0, so the search finds the
  // start of the reference overlay.
  const auto references = std::find(calls.begin(), calls.end(), "FillRect 1 1 16 16 ffffff");
  ASSERT_NE(references, calls.end());
  // base() of a reverse iterator points one past the match, so the strict comparison also wants a
  // call between the colour and the first box, such as the number's text.
  EXPECT_LT(lastColour.base() - calls.begin(), references - calls.begin());
  // The intra macroblock gets an empty box. The inter one is split at x = 24, with list 0 on the
  // left and "-" for list 1, which direction 1 does not use.
  EXPECT_EQ(Calls(references, calls.end()),
            (Calls{"FillRect 1 1 16 16 ffffff", "FillRect 17 1 32 16 ffffff", "SetPen 646464 0", "MoveTo 24 3",
                   "LineTo 24 14", "DrawText \"1\" 17 1 24 16 1", "DrawText \"-\" 25 1 32 16 1"}));
}

}  // namespace
