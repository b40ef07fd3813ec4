// What the H.264 view shows of a picture whose decoder could not fill some
// field groups: "n/a", nothing drawn, "?" and zeros, never the zeros or
// leftovers of the record taken as values.

#include <gtest/gtest.h>

#include "mainprog/views/avc/tests/view/avc_view_harness.h"

namespace {

using namespace avc_view_test;

// One inter macroblock of a B slice beside an intra one, every field filled.
BuiltPicture Filled(uint32_t available) {
  // The mask goes to the record as a whole, while every field below is filled whatever it says.
  // Both tests can so use the same contents, and a value that shows with mask 0 has leaked past
  // the mask.
  BuiltPicture picture(2, 1, available);
  for (AvcMbInfo& mb : picture.mbs) {
    mb.size_bits = 200;
    mb.mv_bits = 20;
    mb.coefficient_bits = 100;
    mb.intra_pred_bits = 10;
    // Only the first word is set. With the full mask this gives ones in the 4x4 grid and the
    // single digits of the cbp text, while its two 2x2 groups stay 0.
    mb.coded_block_bits[0] = 0xFFFFFFFFu;
    mb.qp = 30;
    mb.chroma_present = 1;
    mb.intra_chroma_pred_mode = 1;
  }
  AvcMbInfo& mb = picture.Mb(1, 0);
  // Type 22 in a B slice is B_8x8, the type whose four quarters each have their own shape and
  // direction, so the sub_pmode and sub_pdir lines get something to show.
  MakeInter(mb, kB, 1, 22);
  // Added with |= to keep the flags already set. Without kAvcMbBottomOfPair a field macroblock
  // reads "field top".
  mb.flags |= kAvcMbTransform8x8 | kAvcMbField;
  mb.slice_number = 1;
  mb.partition_mode = 3;
  // One entry per 8x8 quarter, in the order top-left, top-right, bottom-left, bottom-right. Shapes
  // 1, 2, 3, 0 read 8x4, 4x8, 4x4, 8x8; directions 4, 4, 1, 3 read BDirect, BDirect, Pred_L0,
  // BiPred.
  const uint8_t sub[4] = {1, 2, 3, 0}, directions[4] = {4, 4, 1, 3};
  std::copy(sub, sub + 4, mb.sub_partition_mode);
  std::copy(directions, directions + 4, mb.pred_direction);
  // Entries 0 to 15 are list 0 and 16 to 31 list 1. List 1 is not filled here, so its rows in the
  // full text read 0, 0 with index -1.
  for (int b = 0; b < 16; ++b) mb.mv[b] = {8, -8, 3, 0};
  return picture;
}

TEST(AvcViewMask, EveryBitClearShowsNotAvailable) {
  ViewRig rig;
  BuiltPicture picture = Filled(0);
  ASSERT_EQ(rig.Show(picture), S_OK);
  std::string text;
  // The position is in pixels: x = 16 lies in column 1, which is macroblock address 1.
  ASSERT_EQ(rig.view.GetMbInfoText(16, 0, &text), S_OK);
  // Position, address and the split into Inter and Intra do not depend on the mask. The sub_pmode,
  // sub_pdir and mvL1 parts are absent, and mvL0 shrinks from a table to one "n/a".
  EXPECT_EQ(text,
            "position       : 1x0 (0x0)\n"
            "mb_addr        : 1\n"
            "size (in bits) : n/a\n"
            "mb_type        : n/a\n"
            "pmode          : n/a\n"
            "mb_type        : Inter(n/a)\n"
            "slice_number   : n/a\n"
            "transform_8x8  : n/a\n"
            "field\\frame    : n/a\n"
            "cbp bits       : n/a\n"
            "quant_param    : n/a\n"
            "pmode          : n/a\n"
            "mvL0           : n/a\n");
  // An intra macroblock ends with its two prediction lines in place of the vectors. Only the tail
  // is compared, as the head has the same layout as above.
  ASSERT_EQ(rig.view.GetMbInfoText(0, 0, &text), S_OK);
  EXPECT_TRUE(text.ends_with("mb_type        : Intra(n/a)\n"
                             "slice_number   : n/a\n"
                             "transform_8x8  : n/a\n"
                             "field\\frame    : n/a\n"
                             "cbp bits       : n/a\n"
                             "quant_param    : n/a\n"
                             "pmode          : n/a\n"
                             "ipred          : n/a\n"
                             "ipred chroma   : n/a\n"))
      << text;

  FrameStatistics stats;
  ASSERT_EQ(rig.view.GetStatistics(&stats), S_OK);
  // If the mask were ignored, the two macroblocks of 200 bits would give 400 here.
  EXPECT_EQ(stats.pictureBits, 0);
  EXPECT_EQ(stats.coefficientBits, 0);
  EXPECT_EQ(stats.mvBits, 0);
  EXPECT_EQ(stats.intraPredBits, 0);
  EXPECT_EQ(stats.coefficientPercent, 0.0f);
  EXPECT_EQ(stats.maxMbBits, 0);
  EXPECT_EQ(stats.maxQp, 0);
  // The caller's preset minimum is 64, so 0 shows that the view replaced it although no quantiser
  // was rated.
  EXPECT_EQ(stats.minQp, 0);
  EXPECT_EQ(stats.maxMvX, 0);  // no vectors either

  // Draws with one overlay switched on and returns its calls. The save and restore pair is
  // dropped, because it is recorded even when an overlay draws nothing and would defeat the
  // empty() checks.
  auto drawn = [&](const std::function<void(AppSettings&)>& on) {
    rig.Settings([&](AppSettings& s) {
      // The rig keeps its settings between calls, so without this reset the overlays of earlier
      // calls would be drawn again.
      s = AppSettings{};
      on(s);
    });
    RecordingCanvas canvas;
    EXPECT_EQ(rig.view.DrawOverlays(canvas), S_OK);
    std::vector<std::string> calls = canvas.Calls();
    std::erase_if(calls, [](const std::string& c) { return c == "SaveSelection" || c == "RestoreSelection"; });
    return calls;
  };
  EXPECT_TRUE(drawn([](AppSettings& s) { s.m_bMbSizeVisible = 1; }).empty());
  EXPECT_TRUE(drawn([](AppSettings& s) { s.m_bMbQuantVisible = 1; }).empty());
  // The two macroblocks have different slice numbers, so a known slice_number would give lines
  // around x = 16.
  EXPECT_TRUE(drawn([](AppSettings& s) { s.m_bMbSliceBndVisible = 1; }).empty());
  EXPECT_TRUE(drawn([](AppSettings& s) { s.m_bMbMVectorsVisible = 1; }).empty());
  const AvcColors colours;
  char inter[32];
  snprintf(inter, sizeof inter, "SetBrush %06x", colours.m_clrInterBlk);
  // The inter colour, no direct quarters, no field bar.
  EXPECT_EQ(drawn([](AppSettings& s) { s.m_bMbTypesVisible = 1; }),
            (std::vector<std::string>{"SetPen 000000 0", "SetBrush " + [&] {
                                        char t[8];
                                        snprintf(t, sizeof t, "%06x", colours.m_clrIntraBlk);
                                        return std::string(t);
                                      }(),
                                      "Ellipse 4 4 13 13", inter, "Ellipse 20 4 29 13"}));
  // The grid only: no type, shape or sub-shape is known.
  EXPECT_EQ(drawn([](AppSettings& s) { s.m_bMbPartitionVisible = 1; }),
            (std::vector<std::string>{"SetPen 000000 0", "MoveTo 16 0", "LineTo 16 16"}));
  // Only the last two calls are compared: the left half of the box is list 0, the right half list
  // 1. The size check comes first because size() - 2 would wrap around on a shorter list.
  const std::vector<std::string> references = drawn([](AppSettings& s) { s.m_bFirstRefIDVisible = 1; });
  ASSERT_GE(references.size(), 2u);
  EXPECT_EQ(references[references.size() - 2], "DrawText \"?\" 17 1 24 16 1");
  EXPECT_EQ(references.back(), "DrawText \"-\" 25 1 32 16 1");
}

TEST(AvcViewMask, EveryBitSetShowsTheValues) {
  ViewRig rig;
  BuiltPicture picture = Filled(kEverything);
  ASSERT_EQ(rig.Show(picture), S_OK);
  std::string text;
  ASSERT_EQ(rig.view.GetMbInfoText(16, 0, &text), S_OK);
  EXPECT_EQ(text,
            "position       : 1x0 (0x0)\n"
            "mb_addr        : 1\n"
            "size (in bits) : 200\n"
            "mb_type        : 22\n"
            "pmode          : 3\n"
            "mb_type        : Inter(B_8x8)\n"
            "slice_number   : 1\n"
            "transform_8x8  : 1\n"
            "field\\frame    : field top\n"
            "cbp bits       : 1 1111 1 00 1 00\n"
            "               :   1111   00   00\n"
            "               :   1111\n"
            "               :   1111\n"
            "quant_param    : 30\n"
            "pmode          : Part_8x8\n"
            "sub_pmode      : SubPart_8x4 SubPart_4x8\n"
            "               : SubPart_4x4 SubPart_8x8\n"
            "sub_pdir       : BDirect BDirect\n"
            "               : Pred_L0 BiPred \n"
            "mvL0           : \n"
            "   8,  -8, 3|   8,  -8, 3|   8,  -8, 3|   8,  -8, 3\n"
            "   8,  -8, 3|   8,  -8, 3|   8,  -8, 3|   8,  -8, 3\n"
            "   8,  -8, 3|   8,  -8, 3|   8,  -8, 3|   8,  -8, 3\n"
            "   8,  -8, 3|   8,  -8, 3|   8,  -8, 3|   8,  -8, 3\n"
            "mvL1           : \n"
            "   0,   0,-1|   0,   0,-1|   0,   0,-1|   0,   0,-1\n"
            "   0,   0,-1|   0,   0,-1|   0,   0,-1|   0,   0,-1\n"
            "   0,   0,-1|   0,   0,-1|   0,   0,-1|   0,   0,-1\n"
            "   0,   0,-1|   0,   0,-1|   0,   0,-1|   0,   0,-1\n");
  FrameStatistics stats;
  ASSERT_EQ(rig.view.GetStatistics(&stats), S_OK);
  // Two macroblocks of 200 bits make 400; their coefficient bits, 2 x 100, are half of that.
  EXPECT_EQ(stats.pictureBits, 400);
  EXPECT_FLOAT_EQ(stats.coefficientPercent, 50.0f);
  EXPECT_EQ(stats.maxQp, 30);
  EXPECT_EQ(stats.maxMvX, 8);
  EXPECT_EQ(stats.minMvY, -8);
  // Macroblock 0 is intra and adds no vectors, so the extremes come from address 1.
  EXPECT_EQ(stats.maxMvXAddress, 1);
}

// Indices available for the picture, but not for a macroblock marked
// unknown: that one shows "na" and "?" where the others show numbers.
TEST(AvcViewMask, AMacroblockWithUnknownIndicesShowsThemAsUnknown) {
  ViewRig rig;
  BuiltPicture picture = Filled(kEverything);
  picture.Mb(1, 0).flags |= kAvcMbRefIdxUnknown;
  ASSERT_EQ(rig.Show(picture), S_OK);
  std::string text;
  ASSERT_EQ(rig.view.GetMbInfoText(16, 0, &text), S_OK);
  // Just the index turns into "na"; the vector itself, 8 and -8, is still printed.
  EXPECT_NE(text.find("mvL0           : \n   8,  -8,na|   8,  -8,na|"), std::string::npos) << text;
  rig.Settings([](AppSettings& s) {
    s = AppSettings{};
    s.m_bFirstRefIDVisible = 1;
  });
  RecordingCanvas canvas;
  ASSERT_EQ(rig.view.DrawOverlays(canvas), S_OK);
  const std::vector<std::string> calls = canvas.Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "DrawText \"?\" 17 1 24 16 1"), calls.end());
  // With the flag cleared the same record must show its index 3, which proves that the "?" came
  // from the flag and not from the mask or the index.
  picture.Mb(1, 0).flags &= ~static_cast<uint32_t>(kAvcMbRefIdxUnknown);
  ASSERT_EQ(rig.Show(picture), S_OK);
  RecordingCanvas known;
  ASSERT_EQ(rig.view.DrawOverlays(known), S_OK);
  const std::vector<std::string> knownCalls = known.Calls();
  EXPECT_NE(std::find(knownCalls.begin(), knownCalls.end(), "DrawText \"3\" 17 1 24 16 1"), knownCalls.end());
}

}  // namespace
