// The MPEG-4 / H.263 view's overlays, drawn onto a recording canvas from
// built records.

#include <gtest/gtest.h>

#include "mainprog/views/mpeg4/tests/mpeg4_view_harness.h"

namespace {

using namespace mpeg4_view_test;
using Calls = std::vector<std::string>;

// Colours a golden can tell apart.
void TestColours(AppSettings& s) {
  // The recording canvas writes a colour as six hex digits, so 0x000002 reads "000002" in a
  // golden. The values differ from one another, so a marker drawn with the wrong field's colour
  // cannot match.
  Mpeg4Colors& c = s.m_mpeg4Colors;
  c.m_clrIntraBlk = 0x000001;
  c.m_clrInterForwardBlk = 0x000002;
  c.m_clrInterBackwardBlk = 0x000003;
  c.m_clrDirectBlk = 0x000004;
  c.m_clrInterSkipBlk = 0x000005;
  c.m_clrMVForward = 0x0000F0;
  c.m_clrMVBackward = 0x00F000;
}

TEST(Mpeg4ViewOverlays, SaysItDrawsOverlaysWhenOneIsSwitchedOnOverAPicture) {
  ViewRig rig;
  // A connection alone is not enough; the answer stays false until a picture has been fetched.
  EXPECT_FALSE(rig.view.DrawsOverlays());
  BuiltFrame frame(2, 2);
  ASSERT_EQ(rig.Show(frame), S_OK);
  view_test::ExpectDrawsOverlaysAsSwitched(rig.view, rig.settings);
}

TEST(Mpeg4ViewOverlays, NothingSwitchedOnDrawsNothingAndTheReferenceSwitchHasNoOverlay) {
  ViewRig rig;
  BuiltFrame frame(2, 2);
  ASSERT_EQ(rig.Show(frame), S_OK);
  EXPECT_TRUE(rig.Drawn([](AppSettings&) {}).empty());
  // With only this switch on, not even a pen is set, so the list is as empty as with no switch at
  // all.
  EXPECT_TRUE(rig.Drawn([](AppSettings& s) { s.m_bFirstRefIDVisible = 1; }).empty());
}

TEST(Mpeg4ViewOverlays, WithoutAPictureNothingIsDrawnAndWithoutAConnectionItFails) {
  ViewRig rig;
  RecordingCanvas canvas;
  // Connected but without a picture is a normal state, hence S_OK with nothing drawn. Only the
  // missing connection below is an error.
  EXPECT_EQ(rig.view.DrawOverlays(canvas), S_OK);
  EXPECT_TRUE(canvas.Calls().empty());
  Mpeg4View unconnected;
  EXPECT_EQ(unconnected.DrawOverlays(canvas), E_FAIL);
}

TEST(Mpeg4ViewOverlays, EveryOverlayKeepsTheSelectionAndTheyComeInOrder) {
  ViewRig rig;
  BuiltFrame frame(1, 1);
  ASSERT_EQ(rig.Show(frame), S_OK);
  rig.Settings([](AppSettings& s) {
    s.m_bMbQuantVisible = s.m_bMbSizeVisible = s.m_bMbSliceBndVisible = s.m_bMbTypesVisible = 1;
    s.m_bMbPartitionVisible = s.m_bMbMVectorsVisible = s.m_bFirstRefIDVisible = 1;
  });
  RecordingCanvas canvas;
  ASSERT_EQ(rig.view.DrawOverlays(canvas), S_OK);
  // Keeps just the selection calls and the fills and discs, enough to show which overlay each save
  // and restore pair encloses.
  Calls marks;
  for (const std::string& c : canvas.Calls())
    if (c == "SaveSelection" || c == "RestoreSelection" || c.starts_with("FillRect") || c.starts_with("Ellipse"))
      marks.push_back(c);
  // Seven switches give six pairs, in the order quantiser, size, packet boundary, type, partition,
  // vector; the reference switch adds none. The last two pairs and the third are empty because a
  // single intra macroblock has no neighbour, no inner grid line and no vector. The first fill is
  // efefef because quantiser 2 gives 255 - 2 * 8 = 239.
  EXPECT_EQ(marks, (Calls{"SaveSelection", "FillRect 0 0 16 16 efefef", "RestoreSelection", "SaveSelection",
                          "FillRect 0 0 16 16 000000", "RestoreSelection", "SaveSelection", "RestoreSelection",
                          "SaveSelection", "Ellipse 4 4 13 13", "RestoreSelection", "SaveSelection",
                          "RestoreSelection", "SaveSelection", "RestoreSelection"}));
}

TEST(Mpeg4ViewOverlays, QuantiserGreyWrapsAt32AndNumbersTurnWhiteAbove16) {
  ViewRig rig;
  BuiltFrame frame(4, 1);
  // The values sit at the edges of the grey formula 255 - 8 * quantiser, kept to one byte: 1 gives
  // 247 (f7), 16 gives 127 (7f), 31 gives 7 (07), and 32 gives -1, which wraps to ff. The number
  // is still black at 16.
  frame.Mb(0, 0).quantiser = 1;
  frame.Mb(1, 0).quantiser = 16;
  frame.Mb(2, 0).quantiser = 31;
  frame.Mb(3, 0).quantiser = 32;
  ASSERT_EQ(rig.Show(frame), S_OK);
  EXPECT_EQ(rig.Drawn([](AppSettings& s) { s.m_bMbQuantVisible = s.m_bNumbersOnQuantizer = 1; }),
            (Calls{"SetPen 000000 0", "SelectFont 0", "SetTransparentBackground 1",
                   "FillRect 0 0 16 16 f7f7f7", "SetTextColor 000000", "DrawText \"1\" 1 1 16 16 1",
                   "FillRect 16 0 32 16 7f7f7f", "SetTextColor 000000", "DrawText \"16\" 17 1 32 16 1",
                   "FillRect 32 0 48 16 070707", "SetTextColor ffffff", "DrawText \"31\" 33 1 48 16 1",
                   "FillRect 48 0 64 16 ffffff", "SetTextColor ffffff", "DrawText \"32\" 49 1 64 16 1"}));
  // Without numbers only the squares.
  EXPECT_EQ(rig.Drawn([](AppSettings& s) { s.m_bMbQuantVisible = 1; }).size(), 3u + 4u);
}

TEST(Mpeg4ViewOverlays, SizesScaleToTheLargestAndAllZeroIsBlack) {
  ViewRig rig;
  BuiltFrame frame(3, 1);
  // The largest size, 100, becomes white and the others take their share of 255: 50 * 255 / 100 is
  // 127, or 7f, and 0 is black.
  frame.Mb(0, 0).bits = 100;
  frame.Mb(1, 0).bits = 50;
  frame.Mb(2, 0).bits = 0;
  ASSERT_EQ(rig.Show(frame), S_OK);
  EXPECT_EQ(rig.Drawn([](AppSettings& s) { s.m_bMbSizeVisible = 1; }),
            (Calls{"FillRect 0 0 16 16 ffffff", "FillRect 16 0 32 16 7f7f7f", "FillRect 32 0 48 16 000000"}));
  // No size here is above zero, so there is no largest one to divide by. The squares must come out
  // black, the negative size included.
  BuiltFrame empty(2, 1);
  empty.Mb(1, 0).bits = -7;
  ASSERT_EQ(rig.Show(empty), S_OK);
  EXPECT_EQ(rig.Drawn([](AppSettings& s) { s.m_bMbSizeVisible = 1; }),
            (Calls{"FillRect 0 0 16 16 000000", "FillRect 16 0 32 16 000000"}));
}

TEST(Mpeg4ViewOverlays, PacketBoundariesAreDoubleLinesWhereThePacketNumberChanges) {
  ViewRig rig;
  BuiltFrame frame(2, 2);
  // Packet 0 is the top-left macroblock alone; 1 the other three.
  frame.Mb(1, 0).packet_number = frame.Mb(0, 1).packet_number = frame.Mb(1, 1).packet_number = 1;
  ASSERT_EQ(rig.Show(frame), S_OK);
  // Each macroblock compares itself with its neighbours and draws the shared edge plus a line one
  // pixel inside itself. The edge at x = 16 is therefore drawn twice, with 15 from the left
  // macroblock and 17 from the right. Macroblock (1, 1) draws nothing, because both its neighbours
  // are in packet 1 too. The outer border of the picture gets no line.
  EXPECT_EQ(rig.Drawn([](AppSettings& s) { s.m_bMbSliceBndVisible = 1; }),
            (Calls{"SetPen ff3232 0",
                   // (0, 0): right and lower sides.
                   "MoveTo 16 0", "LineTo 16 16", "MoveTo 15 0", "LineTo 15 16", "MoveTo 0 16", "LineTo 16 16",
                   "MoveTo 0 15", "LineTo 16 15",
                   // (1, 0): left side.
                   "MoveTo 16 0", "LineTo 16 16", "MoveTo 17 0", "LineTo 17 16",
                   // (0, 1): upper side.
                   "MoveTo 0 16", "LineTo 16 16", "MoveTo 0 17", "LineTo 16 17"}));
}

TEST(Mpeg4ViewOverlays, PacketNumbersJumpingAnywhereDrawOnlyInsideThePicture) {
  ViewRig rig;
  BuiltFrame frame(3, 3);
  // Neighbours mix both ends of the integer range, negative numbers and repeats, so a packet
  // number used as an index or in arithmetic, rather than just compared, would show up as a stray
  // line.
  const int32_t packets[9] = {INT32_MIN, 7, -1, 0, INT32_MAX, 7, 3, 3, -1};
  for (int i = 0; i < 9; ++i) frame.mbs[size_t(i)].packet_number = packets[i];
  ASSERT_EQ(rig.Show(frame), S_OK);
  for (const std::string& call : rig.Drawn([](AppSettings& s) { s.m_bMbSliceBndVisible = 1; })) {
    int x = 0, y = 0;
    // Skips the call's name and reads its first two numbers as a point. SetPen is left out because
    // a colour made only of digits would also parse as a number. The limit of 48 is three
    // macroblocks of 16 pixels, with the far edge itself allowed.
    if (sscanf(call.c_str(), "%*s %d %d", &x, &y) == 2 && !call.starts_with("SetPen")) {
      EXPECT_GE(x, 0) << call;
      EXPECT_LE(x, 48) << call;
      EXPECT_GE(y, 0) << call;
      EXPECT_LE(y, 48) << call;
    }
  }
}

struct TypeCase {
  // The macroblock type as the record stores it, which may be a value that names no type.
  int32_t code;
  // The calls expected after the pen is set; empty for a code that draws no marker.
  Calls marker;
};

class Mpeg4TypeMarkers : public testing::TestWithParam<TypeCase> {};

TEST_P(Mpeg4TypeMarkers, EachCodeDrawsItsMarker) {
  ViewRig rig;
  BuiltFrame frame(1, 1);
  frame.Mb(0, 0).type = GetParam().code;
  ASSERT_EQ(rig.Show(frame), S_OK);
  // The pen is set once before the macroblocks are looked at, so it is expected even for codes
  // without a marker.
  Calls expected{"SetPen 000000 0"};
  expected.insert(expected.end(), GetParam().marker.begin(), GetParam().marker.end());
  EXPECT_EQ(rig.Drawn([](AppSettings& s) {
    TestColours(s);
    s.m_bMbTypesVisible = 1;
  }),
            expected);
}

// Both pies share the disc's box and are cut by the vertical line x = 8. The first runs from the
// top point to the bottom one and fills the left half in the forward colour; the second swaps the
// points and fills the right half in the backward colour.
const Calls kHalved = {"SetBrush 000002", "Pie 4 4 13 13 8 0 8 16", "SetBrush 000003", "Pie 4 4 13 13 8 16 8 0"};
auto Disc(const char* colour) { return Calls{std::string("SetBrush ") + colour, "Ellipse 4 4 13 13"}; }

// Codes 0 to 13 have markers. 14 and -1 lie just outside that range and INT32_MAX far beyond it,
// and they must draw nothing instead of picking a colour from somewhere else.
INSTANTIATE_TEST_SUITE_P(Codes, Mpeg4TypeMarkers,
                         testing::Values(TypeCase{0, Disc("000001")}, TypeCase{1, Disc("000001")},
                                         TypeCase{2, Disc("000002")}, TypeCase{3, Disc("000002")},
                                         TypeCase{4, Disc("000002")}, TypeCase{5, Disc("000004")},
                                         TypeCase{6, Disc("000004")}, TypeCase{7, Disc("000002")},
                                         TypeCase{8, Disc("000002")}, TypeCase{9, Disc("000003")},
                                         TypeCase{10, Disc("000003")}, TypeCase{11, kHalved},
                                         TypeCase{12, kHalved}, TypeCase{13, Disc("000005")}, TypeCase{14, {}},
                                         TypeCase{-1, {}}, TypeCase{INT32_MAX, {}}));

TEST(Mpeg4ViewOverlays, PartitionsDrawTheGridAndACrossOnFourVectorMacroblocks) {
  ViewRig rig;
  BuiltFrame frame(2, 2);
  // Only the two four-vector types get a cross. The plain inter macroblock and the intra one left
  // at (0, 0) show that other types do not.
  frame.Mb(1, 0).type = mpeg4dec::MB_INTER_4MV;
  frame.Mb(0, 1).type = mpeg4dec::MB_DIRECT_4MV;
  frame.Mb(1, 1).type = mpeg4dec::MB_INTER;
  ASSERT_EQ(rig.Show(frame), S_OK);
  // The grid comes first, with inner lines only, each as long as the picture: x = 16 and y = 16
  // for 2 x 2 macroblocks. The cross of macroblock (1, 0) then halves it at y = 8 and x = 24.
  EXPECT_EQ(rig.Drawn([](AppSettings& s) { s.m_bMbPartitionVisible = 1; }),
            (Calls{"SetPen 000000 0", "MoveTo 16 0", "LineTo 16 32", "MoveTo 0 16", "LineTo 32 16",
                   "MoveTo 16 8", "LineTo 32 8", "MoveTo 24 0", "LineTo 24 16",
                   "MoveTo 0 24", "LineTo 16 24", "MoveTo 8 16", "LineTo 8 32"}));
}

TEST(Mpeg4ViewOverlays, VectorsInHalfPixelsFromTheCornersForwardBeforeBackward) {
  ViewRig rig;
  BuiltFrame frame(3, 1);
  MacroblockInfo& forward = frame.Mb(0, 0);
  forward.type = mpeg4dec::MB_FORWARD_Q;  // drawn like MB_FORWARD
  // Odd values of both signs pin the rounding: 5 / 2 is 2 and -7 / 2 is -3, towards zero, where a
  // right shift would give -4. The line ends at y = -3, so vectors are not clipped to the picture.
  forward.forward[0] = {5, -7};
  forward.forward[1] = {100, 100};  // not this code's
  MacroblockInfo& four = frame.Mb(1, 0);
  four.type = mpeg4dec::MB_DIRECT_4MV;
  // Each block gets its own length, so a swapped block shows. Block 2 starts at (16, 8); its
  // forward vector {6, 0} ends at x = 16 + 3 = 19 and its backward vector {0, -6} at y = 8 - 3 =
  // 5.
  for (int i = 0; i < 4; ++i) {
    four.forward[i] = {2 * (i + 1), 0};
    four.backward[i] = {0, -2 * (i + 1)};
  }
  MacroblockInfo& both = frame.Mb(2, 0);
  both.type = mpeg4dec::MB_INTERPOLATE;
  both.forward[0] = {-3, 3};
  both.backward[0] = {4, 4};
  ASSERT_EQ(rig.Show(frame), S_OK);
  // The pen changes per macroblock and direction, and all four forward lines of a macroblock come
  // before its backward ones. A macroblock with forward vectors only never sets the backward pen.
  EXPECT_EQ(rig.Drawn([](AppSettings& s) {
    TestColours(s);
    s.m_bMbMVectorsVisible = 1;
  }),
            (Calls{"SetPen 0000f0 0", "MoveTo 0 0", "LineTo 2 -3",
                   "MoveTo 16 0", "LineTo 17 0", "MoveTo 24 0", "LineTo 26 0", "MoveTo 16 8", "LineTo 19 8",
                   "MoveTo 24 8", "LineTo 28 8",
                   "SetPen 00f000 0", "MoveTo 16 0", "LineTo 16 -1", "MoveTo 24 0", "LineTo 24 -2",
                   "MoveTo 16 8", "LineTo 16 5", "MoveTo 24 8", "LineTo 24 4",
                   "SetPen 0000f0 0", "MoveTo 32 0", "LineTo 31 1", "SetPen 00f000 0", "MoveTo 32 0",
                   "LineTo 34 2"}));
}

TEST(Mpeg4ViewOverlays, IntraSkipAndUnknownCodesDrawNoVector) {
  ViewRig rig;
  BuiltFrame frame(3, 1);
  frame.Mb(1, 0).type = mpeg4dec::MB_SKIP;
  frame.Mb(2, 0).type = 99;
  // Gives all three macroblocks real vectors, so the empty result can only come from their types.
  // It also shows that no pen is set for them.
  for (MacroblockInfo& mb : frame.mbs) mb.forward[0] = mb.backward[0] = {8, 8};
  ASSERT_EQ(rig.Show(frame), S_OK);
  EXPECT_TRUE(rig.Drawn([](AppSettings& s) { s.m_bMbMVectorsVisible = 1; }).empty());
}

}  // namespace
