// The MPEG-2 view's overlays, drawn onto a recording canvas from built
// records, in the three arrangements: rows of a frame picture, solid fields
// of a frame picture (two passes of half-height bands), and field pairs of
// a field picture.

#include <gtest/gtest.h>

#include "mainprog/views/mpeg2/tests/mpeg2_view_harness.h"

namespace {

using namespace mpeg2_view_test;
using Calls = std::vector<std::string>;

// Splits a frame picture into two bands of half-height rows, but leaves a field picture in plain
// table order. A plain function, so that case tables can hold it as a pointer.
void SolidFields(AppSettings& s) { s.m_eInterlaceView = 1; }
// The opposite choice: a frame picture keeps plain rows, while a field picture has the rows of its
// two fields interleaved.
void PairMb(AppSettings& s) { s.m_eInterlaceView = 0; }

// A field picture of W × rows macroblocks with the matching frame height.
BuiltPicture FieldPicture(int width, int rows) {
  BuiltPicture p(width, rows, 1);
  // The rows shown of a field picture follow from this height, so it has to cover the table: 4
  // rows need 64 lines.
  p.info.sequence_header.vertical_size_value = 16 * rows;
  return p;
}

TEST(Mpeg2ViewOverlays, SaysItDrawsOverlaysWhenOneIsSwitchedOnOverAPicture) {
  ViewRig rig;
  // Asked before a picture is fetched, so the answer is no whatever the switches say.
  EXPECT_FALSE(rig.view.DrawsOverlays());
  BuiltPicture picture(2, 2);
  ASSERT_EQ(rig.Show(picture), S_OK);
  view_test::ExpectDrawsOverlaysAsSwitched(rig.view, rig.settings);
}

TEST(Mpeg2ViewOverlays, NothingSwitchedOnDrawsNothingAndEachOverlayKeepsTheSelectionInOrder) {
  ViewRig rig;
  BuiltPicture picture(1, 1);
  ASSERT_EQ(rig.Show(picture), S_OK);
  EXPECT_TRUE(rig.Drawn([](AppSettings&) {}).empty());
  // The switches are set directly and DrawOverlays is called on a canvas of the test's own,
  // because Drawn() leaves out the very selection calls this test is about.
  rig.Settings([](AppSettings& s) {
    s.m_bMbQuantVisible = s.m_bMbSizeVisible = s.m_bMbSliceBndVisible = s.m_bMbTypesVisible = 1;
    s.m_bMbPartitionVisible = s.m_bMbMVectorsVisible = 1;
  });
  RecordingCanvas canvas;
  ASSERT_EQ(rig.view.DrawOverlays(canvas), S_OK);
  // Keeps the calls that tell the overlays apart and drops the rest. Six Save/Restore pairs
  // remain, one per overlay in drawing order; a pair with nothing between them, as for the
  // vectors, still has to be there.
  Calls marks;
  for (const std::string& c : canvas.Calls())
    if (c == "SaveSelection" || c == "RestoreSelection" || c.starts_with("FillRect") || c.starts_with("Ellipse") ||
        c.starts_with("SetPen"))
      marks.push_back(c);
  // Quantiser, sizes, boundaries (none in one slice), types, partitions (no
  // line in one macroblock), vectors (none for intra).
  EXPECT_EQ(marks, (Calls{"SaveSelection", "SetPen 000000 0", "FillRect 0 0 16 16 efefef", "RestoreSelection",
                          "SaveSelection", "FillRect 0 0 16 16 000000", "RestoreSelection", "SaveSelection",
                          "SetPen ff3232 0", "RestoreSelection", "SaveSelection", "SetPen 000000 0",
                          "Ellipse 4 4 13 13", "RestoreSelection", "SaveSelection", "SetPen 000000 0",
                          "RestoreSelection", "SaveSelection", "RestoreSelection"}));
}

TEST(Mpeg2ViewOverlays, QuantiserGreysAndNumbersBlackUpTo16) {
  ViewRig rig;
  BuiltPicture picture(5, 1);
  // 16 and 17 lie on either side of the change from black to white text, 0 and 31 give the
  // lightest and darkest grey, and 255 is beyond the scale. The grey is 255 - 8 * code: 16 gives
  // 127 (7f), 31 gives 7 (07). 255 is held at the grey of 31 but still printed as 255.
  const int codes[] = {16, 17, 31, 0, 255};
  for (int c = 0; c < 5; ++c) picture.Mb(c, 0).quantiser = codes[c];
  ASSERT_EQ(rig.Show(picture), S_OK);
  EXPECT_EQ(rig.Drawn([](AppSettings& s) { s.m_bMbQuantVisible = s.m_bNumbersOnQuantizer = 1; }),
            (Calls{"SetPen 000000 0", "SelectFont 0", "SetTransparentBackground 1",
                   "FillRect 0 0 16 16 7f7f7f", "SetTextColor 000000", "DrawText \"16\" 1 1 16 16 1",
                   "FillRect 16 0 32 16 777777", "SetTextColor ffffff", "DrawText \"17\" 17 1 32 16 1",
                   "FillRect 32 0 48 16 070707", "SetTextColor ffffff", "DrawText \"31\" 33 1 48 16 1",
                   "FillRect 48 0 64 16 ffffff", "SetTextColor 000000", "DrawText \"0\" 49 1 64 16 1",
                   "FillRect 64 0 80 16 070707", "SetTextColor ffffff", "DrawText \"255\" 65 1 80 16 1"}));
}

TEST(Mpeg2ViewOverlays, QuantiserInEachArrangement) {
  // A picture kind, a view setting and the calls they must give together. The font is selected
  // even though the numbers are switched off.
  struct Case {
    const char* what;
    bool field;
    void (*view)(AppSettings&);
    Calls expected;
  };
  // Rows' codes 1..4 grey f7, ef, e7, df.
  const Case cases[] = {
      {"frame picture, solid fields: both halves, 8 high, small font", false, &SolidFields,
       {"SetPen 000000 0", "SelectFont 2", "SetTransparentBackground 1", "FillRect 0 0 16 8 f7f7f7",
        "FillRect 0 8 16 16 efefef", "FillRect 0 16 16 24 e7e7e7", "FillRect 0 24 16 32 dfdfdf",
        "FillRect 0 32 16 40 f7f7f7", "FillRect 0 40 16 48 efefef", "FillRect 0 48 16 56 e7e7e7",
        "FillRect 0 56 16 64 dfdfdf"}},
      {"frame picture, pair view: plain rows", false, &PairMb,
       {"SetPen 000000 0", "SelectFont 0", "SetTransparentBackground 1", "FillRect 0 0 16 16 f7f7f7",
        "FillRect 0 16 16 32 efefef", "FillRect 0 32 16 48 e7e7e7", "FillRect 0 48 16 64 dfdfdf"}},
      {"field picture, pair view: first field's row r above the second's", true, &PairMb,
       {"SetPen 000000 0", "SelectFont 0", "SetTransparentBackground 1", "FillRect 0 0 16 16 f7f7f7",
        "FillRect 0 16 16 32 e7e7e7", "FillRect 0 32 16 48 efefef", "FillRect 0 48 16 64 dfdfdf"}},
      {"field picture, solid fields view: plain rows", true, &SolidFields,
       {"SetPen 000000 0", "SelectFont 0", "SetTransparentBackground 1", "FillRect 0 0 16 16 f7f7f7",
        "FillRect 0 16 16 32 efefef", "FillRect 0 32 16 48 e7e7e7", "FillRect 0 48 16 64 dfdfdf"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new view per case, so that neither settings nor picture carry over.
    ViewRig rig;
    BuiltPicture picture = c.field ? FieldPicture(1, 4) : BuiltPicture(1, 4);
    // A code of its own for each row makes the grey in a call tell which table row was drawn
    // there.
    for (int r = 0; r < 4; ++r) picture.Mb(0, r).quantiser = r + 1;
    ASSERT_EQ(rig.Show(picture), S_OK);
    EXPECT_EQ(rig.Drawn([&](AppSettings& s) {
      c.view(s);
      s.m_bMbQuantVisible = 1;
    }),
              c.expected);
  }
}

TEST(Mpeg2ViewOverlays, SizesScaleToTheLargestAndAnEmptyPictureIsBlack) {
  ViewRig rig;
  BuiltPicture picture(3, 1);
  picture.Mb(0, 0).size_bits = 400;
  // The largest size maps to 255, so 100 of 400 gives 63.75, cut to 63 (3f). The third macroblock
  // keeps size 0 and comes out black.
  picture.Mb(1, 0).size_bits = 100;
  ASSERT_EQ(rig.Show(picture), S_OK);
  EXPECT_EQ(rig.Drawn([](AppSettings& s) { s.m_bMbSizeVisible = 1; }),
            (Calls{"FillRect 0 0 16 16 ffffff", "FillRect 16 0 32 16 3f3f3f", "FillRect 32 0 48 16 000000"}));
  // With no size above zero there is nothing to scale by; the largest must not be used as a
  // divisor, and the macroblocks are drawn black.
  for (int size : {0, -5}) {
    BuiltPicture empty(2, 1);
    empty.Mb(0, 0).size_bits = empty.Mb(1, 0).size_bits = size;
    ASSERT_EQ(rig.Show(empty), S_OK);
    EXPECT_EQ(rig.Drawn([](AppSettings& s) { s.m_bMbSizeVisible = 1; }),
              (Calls{"FillRect 0 0 16 16 000000", "FillRect 16 0 32 16 000000"}))
        << size;
  }
}

TEST(Mpeg2ViewOverlays, SliceBoundariesOnBothSidesAndTheBorderBetweenSolidFields) {
  ViewRig rig;
  BuiltPicture columns(2, 1);
  // The other macroblock stays in slice 0, which puts the one boundary at x = 16. It is drawn as a
  // line on the edge and then as three lines, one pixel before, on and after it, so x = 16 appears
  // twice.
  columns.Mb(1, 0).slice_number = 1;
  ASSERT_EQ(rig.Show(columns), S_OK);
  EXPECT_EQ(rig.Drawn([](AppSettings& s) { s.m_bMbSliceBndVisible = 1; }),
            (Calls{"SetPen ff3232 0", "MoveTo 16 0", "LineTo 16 16", "MoveTo 15 0", "LineTo 15 16", "MoveTo 16 0",
                   "LineTo 16 16", "MoveTo 17 0", "LineTo 17 16"}));
  BuiltPicture rows(1, 2);
  rows.Mb(0, 1).slice_number = 1;
  ASSERT_EQ(rig.Show(rows), S_OK);
  // The picture is 32 high, so the border between the two bands comes first, three lines around y
  // = 16. Inside the bands a row is 8 high, which puts the same slice boundary at 8 and, 16 lower,
  // at 24.
  EXPECT_EQ(rig.Drawn([](AppSettings& s) {
    s.m_eInterlaceView = 1;
    s.m_bMbSliceBndVisible = 1;
  }),
            (Calls{"SetPen ff3232 0", "MoveTo 0 15", "LineTo 16 15", "MoveTo 0 16", "LineTo 16 16", "MoveTo 0 17",
                   "LineTo 16 17",
                   // Upper half: rows 0 and 1, 8 high.
                   "MoveTo 0 8", "LineTo 16 8", "MoveTo 0 7", "LineTo 16 7", "MoveTo 0 8", "LineTo 16 8",
                   "MoveTo 0 9", "LineTo 16 9",
                   // Lower half.
                   "MoveTo 0 24", "LineTo 16 24", "MoveTo 0 23", "LineTo 16 23", "MoveTo 0 24", "LineTo 16 24",
                   "MoveTo 0 25", "LineTo 16 25"}));
  // A field picture in the pair view keeps the rows arrangement: its
  // fields' rows are neighbours in the table.
  BuiltPicture field = FieldPicture(1, 2);
  field.Mb(0, 1).slice_number = 1;
  ASSERT_EQ(rig.Show(field), S_OK);
  // The boundary falls at y = 16, full height, with no border between fields.
  EXPECT_EQ(rig.Drawn([](AppSettings& s) { s.m_bMbSliceBndVisible = 1; }),
            (Calls{"SetPen ff3232 0", "MoveTo 0 16", "LineTo 16 16", "MoveTo 0 15", "LineTo 16 15", "MoveTo 0 16",
                   "LineTo 16 16", "MoveTo 0 17", "LineTo 16 17"}));
}

TEST(Mpeg2ViewOverlays, TypeMarkersPiesForBothDirectionsAndTheFieldPredictionLine) {
  ViewRig rig;
  // The expected brushes are taken from the settings in use, so the test holds whatever the
  // default colours are.
  const Mpeg2Colors c = rig.settings.Current()->m_mpeg2Colors;
  // Column 0 keeps the intra mode it was built with; the other four each get one kind of
  // prediction.
  BuiltPicture picture(5, 1);
  picture.Mb(1, 0).modes = kForward | kBackward | kMotion2;  // bidirectional, single vectors
  picture.Mb(2, 0).modes = kForward | kMotion1;              // field prediction
  picture.Mb(3, 0).modes = kBackward | kMotion2;
  picture.Mb(4, 0).modes = kMpeg2MbSkipped;
  ASSERT_EQ(rig.Show(picture), S_OK);
  // A marker spans 4 to 13 within its macroblock, so column 1 has 20 to 29. The two pies of the
  // bidirectional one share that box and swap their end points, so each fills the half the other
  // leaves. The line across column 2 lies at y = 8, the middle of the macroblock.
  EXPECT_EQ(rig.Drawn([](AppSettings& s) { s.m_bMbTypesVisible = 1; }),
            (Calls{"SetPen 000000 0", "SetBrush " + Hex(c.m_clrIntraBlk), "Ellipse 4 4 13 13",
                   "SetBrush " + Hex(c.m_clrForwardBlk), "Pie 20 4 29 13 24 0 24 16",
                   "SetBrush " + Hex(c.m_clrBackwardBlk), "Pie 20 4 29 13 24 16 24 0",
                   "SetBrush " + Hex(c.m_clrForwardBlk), "Ellipse 36 4 45 13", "MoveTo 32 8", "LineTo 48 8",
                   "SetBrush " + Hex(c.m_clrBackwardBlk), "Ellipse 52 4 61 13", "SetBrush " + Hex(c.m_clrInterSkip),
                   "Ellipse 68 4 77 13"}));
  // Solid fields: the small marker in both halves, the line at half the band.
  BuiltPicture one(1, 1);
  one.Mb(0, 0).modes = kForward | kMotion1;
  ASSERT_EQ(rig.Show(one), S_OK);
  // A band row is 8 high: the marker spans y 1 to 7 with the line at 4, and the second pass
  // repeats both 8 lower, at 9 to 15 and 12.
  EXPECT_EQ(rig.Drawn([](AppSettings& s) {
    s.m_eInterlaceView = 1;
    s.m_bMbTypesVisible = 1;
  }),
            (Calls{"SetPen 000000 0", "SetBrush " + Hex(c.m_clrForwardBlk), "Ellipse 4 1 13 7", "MoveTo 0 4",
                   "LineTo 16 4", "SetBrush " + Hex(c.m_clrForwardBlk), "Ellipse 4 9 13 15", "MoveTo 0 12",
                   "LineTo 16 12"}));
  // A field picture predicts its fields apart with the other motion type;
  // an intra macroblock with every mode bit is still intra.
  BuiltPicture field = FieldPicture(3, 2);
  // The motion types change roles against the frame picture above: here kMotion1 has no line and
  // kMotion2 has one.
  field.Mb(0, 0).modes = kForward | kMotion1;
  field.Mb(1, 0).modes = kForward | kMotion2;
  field.Mb(2, 0).modes = -1;
  ASSERT_EQ(rig.Show(field), S_OK);
  const Calls drawn = rig.Drawn([](AppSettings& s) { s.m_bMbTypesVisible = 1; });
  EXPECT_EQ(Calls(drawn.begin(), drawn.begin() + 8),
            (Calls{"SetPen 000000 0", "SetBrush " + Hex(c.m_clrForwardBlk), "Ellipse 4 4 13 13",
                   "SetBrush " + Hex(c.m_clrForwardBlk), "Ellipse 20 4 29 13", "MoveTo 16 8", "LineTo 32 8",
                   "SetBrush " + Hex(c.m_clrIntraBlk)}));
  // Motion type 0x300 (every bit) is dual prime: no line. The second
  // field's row follows, 16 lower.
  ASSERT_EQ(drawn.size(), 15u);
  EXPECT_EQ(drawn[8], "Ellipse 36 4 45 13");
  EXPECT_EQ(drawn[9], "SetBrush " + Hex(c.m_clrIntraBlk));
  EXPECT_EQ(drawn[10], "Ellipse 4 20 13 29");
}

TEST(Mpeg2ViewOverlays, PartitionsEveryMacroblockOrEveryHalfInSolidFields) {
  ViewRig rig;
  BuiltPicture picture(3, 2);
  ASSERT_EQ(rig.Show(picture), S_OK);
  // Lines run between macroblocks and not along the outer edge: x = 16 and 32 over the full
  // height, y = 16 over the full width.
  EXPECT_EQ(rig.Drawn([](AppSettings& s) { s.m_bMbPartitionVisible = 1; }),
            (Calls{"SetPen 000000 0", "MoveTo 16 0", "LineTo 16 32", "MoveTo 32 0", "LineTo 32 32", "MoveTo 0 16",
                   "LineTo 48 16"}));
  // The column lines stay as they were, while the row lines come every 8 instead of 16. The one at
  // 16 is both a row edge and the border between the bands.
  EXPECT_EQ(rig.Drawn([](AppSettings& s) {
    s.m_eInterlaceView = 1;
    s.m_bMbPartitionVisible = 1;
  }),
            (Calls{"SetPen 000000 0", "MoveTo 16 0", "LineTo 16 32", "MoveTo 32 0", "LineTo 32 32", "MoveTo 0 8",
                   "LineTo 48 8", "MoveTo 0 16", "LineTo 48 16", "MoveTo 0 24", "LineTo 48 24"}));
}

// A kind of motion, the arrangement it is drawn in and the calls expected. Pens are written by
// name because their colours are known only once a view has its settings.
struct VectorCase {
  const char* what;
  bool field;
  void (*view)(AppSettings&);
  int rows;
  int32_t modes;
  Calls expected;  // pens by name: F B FT BT FB BB DT DB
};

// Turns a pen name into the SetPen call recorded for its colour. A string that is no pen name,
// such as "MoveTo 0 0", comes back unchanged, so a whole expected list can be passed through.
std::string PenOf(const Mpeg2Colors& c, const std::string& name) {
  const std::pair<const char*, COLORREF> pens[] = {
      {"F", c.m_clrFrwFrame},      {"B", c.m_clrBkwFrame},      {"FT", c.m_clrFrwTopField},
      {"BT", c.m_clrBkwTopField},  {"FB", c.m_clrFrwBotField},  {"BB", c.m_clrBkwBotField},
      {"DT", c.m_clrDMVTopField}, {"DB", c.m_clrDMVBotField}};
  for (const auto& [n, colour] : pens)
    if (name == n) return "SetPen " + Hex(colour) + " 0";
  return name;
}

TEST(Mpeg2ViewOverlays, VectorsByMotionTypeArrangementAndPass) {
  // Forward top (4, 8), bottom (6, -8); backward top (-4, 4), bottom (2, 2).
  const VectorCase cases[] = {
      {"pairs in solid fields: tops above, bottoms below, vertical halved", false, &SolidFields, 1,
       kForward | kBackward | kMotion1,
       {"FT", "MoveTo 0 0", "LineTo 2 2", "BT", "MoveTo 0 0", "LineTo -2 1", "FB", "MoveTo 0 8", "LineTo 3 6", "BB",
        "MoveTo 0 8", "LineTo 1 8"}},
      {"pairs in rows: both", false, &PairMb, 1, kForward | kMotion1,
       {"FT", "MoveTo 0 0", "LineTo 2 4", "FB", "MoveTo 0 0", "LineTo 3 -4"}},
      {"single vectors in both solid halves", false, &SolidFields, 1, kForward | kBackward | kMotion2,
       {"F", "MoveTo 0 0", "LineTo 2 2", "B", "MoveTo 0 0", "LineTo -2 1", "F", "MoveTo 0 8", "LineTo 2 10", "B",
        "MoveTo 0 8", "LineTo -2 9"}},
      {"dual prime: forward and backward in their own pens", false, &PairMb, 1, kForward | kBackward | kMotion3,
       {"DT", "MoveTo 0 0", "LineTo 2 4", "DB", "MoveTo 0 0", "LineTo -2 2"}},
      {"no motion type: nothing", false, &PairMb, 1, kForward | kBackward, {}},
      {"field pairs: single vectors undivided", true, &PairMb, 2, kForward | kMotion1,
       {"F", "MoveTo 0 0", "LineTo 2 4", "MoveTo 0 16", "LineTo 2 20"}},
      {"field pairs: no vector pairs", true, &PairMb, 2, kForward | kBackward | kMotion2, {}},
  };
  for (const VectorCase& c : cases) {
    SCOPED_TRACE(c.what);
    ViewRig rig;
    // Read from this case's own view, the one whose drawing is compared.
    const Mpeg2Colors colours = rig.settings.Current()->m_mpeg2Colors;
    BuiltPicture picture = c.field ? FieldPicture(1, c.rows) : BuiltPicture(1, c.rows);
    // All four vectors are filled in whatever the mode uses, with differing values, so a vector
    // taken from the wrong field or direction shows in the end point.
    for (Mpeg2MbInfo& mb : picture.mbs) {
      mb.modes = c.modes;
      mb.forward[0] = 4, mb.forward[1] = 8;
      mb.forward_bottom[0] = 6, mb.forward_bottom[1] = -8;
      mb.backward[0] = -4, mb.backward[1] = 4;
      mb.backward_bottom[0] = 2, mb.backward_bottom[1] = 2;
    }
    ASSERT_EQ(rig.Show(picture), S_OK);
    Calls expected;
    for (const std::string& e : c.expected) expected.push_back(PenOf(colours, e));
    // The case's arrangement is set in the same change as the vector switch, so one drawing pass
    // sees both.
    EXPECT_EQ(rig.Drawn([&](AppSettings& s) {
      c.view(s);
      s.m_bMbMVectorsVisible = 1;
    }),
              expected);
  }
}

TEST(Mpeg2ViewOverlays, IntraAndExtremeVectorsDrawNothingWrong) {
  ViewRig rig;
  BuiltPicture picture(2, 1);
  picture.Mb(0, 0).modes = -1;  // intra, whatever else is set
  // A vector that would show as a line to x = 50 if the intra bit did not win over the direction
  // bits.
  picture.Mb(0, 0).forward[0] = 100;
  picture.Mb(1, 0).modes = kForward | kMotion2;
  // The extremes of both components: halving first leaves room for the macroblock's offset, so 16
  // + INT32_MIN / 2 still fits in 32 bits.
  picture.Mb(1, 0).forward[0] = INT32_MIN;
  picture.Mb(1, 0).forward[1] = INT32_MAX;
  ASSERT_EQ(rig.Show(picture), S_OK);
  const Calls drawn = rig.Drawn([](AppSettings& s) { s.m_bMbMVectorsVisible = 1; });
  // A pen, a move and a line: the second macroblock's vector alone. Checked first, because the
  // next lines index into the list.
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(drawn[1], "MoveTo 16 0");
  EXPECT_EQ(drawn[2], "LineTo " + std::to_string(16 + INT32_MIN / 2) + " " + std::to_string(INT32_MAX / 2));
}

}  // namespace
