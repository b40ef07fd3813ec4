// Macroblock geometry and text, statistics and the stream description of
// the MPEG-4 / H.263 view over built records.

#include <gtest/gtest.h>

#include "mainprog/views/mpeg4/tests/mpeg4_view_harness.h"

namespace {

using namespace mpeg4_view_test;

// Division by 16 truncates toward zero, so -5 / 16 is 0 and a point just left of the picture still
// selects column 0. The frame is 2x2 macroblocks, 32x32 pixels, so the accepted points run from
// -15 to 31 on both axes.
TEST(Mpeg4ViewTexts, PointsTruncateTowardZeroSoMinusFiveIsColumnZero) {
  ViewRig rig;
  BuiltFrame frame(2, 2);
  ASSERT_EQ(rig.Show(frame), S_OK);
  RECT r;
  EXPECT_EQ(*rig.view.GetMbRect(&r, -5, 10), (RECT{0, 0, 16, 16}));
  // 17 / 16 and 31 / 16 are both 1, which selects the last macroblock. Its right and bottom edges
  // of 32 are exclusive.
  EXPECT_EQ(*rig.view.GetMbRect(&r, 17, 31), (RECT{16, 16, 32, 32}));
  std::string text;
  EXPECT_EQ(rig.view.GetMbInfoText(-5, 10, &text), S_OK);
  EXPECT_TRUE(text.starts_with("position     : 0x0 (0x0)\n")) << text;
  // -16 / 16 is -1, the first column that is refused. The text is replaced on failure too, so the
  // old macroblock text does not survive.
  EXPECT_EQ(rig.view.GetMbInfoText(-16, 10, &text), E_FAIL);
  EXPECT_EQ(text, "incorrect block info");
  // 32 / 16 is 2, equal to the column count and so one past the end; the next check does the same
  // for rows.
  EXPECT_EQ(rig.view.GetMbInfoText(32, 0, &text), E_FAIL);
  EXPECT_EQ(rig.view.GetMbInfoText(0, 32, &text), E_FAIL);
  EXPECT_EQ(rig.view.IsInterlacedPicture(), 0);
  EXPECT_FALSE(rig.view.UseSolidFields());
}

// Pins the whole text, so any change in label width, line order or number format fails here.
TEST(Mpeg4ViewTexts, OneVectorMacroblockText) {
  ViewRig rig;
  BuiltFrame frame(2, 2);
  MacroblockInfo& mb = frame.Mb(1, 1);
  mb.type = mpeg4dec::MB_INTERPOLATE;
  mb.bits = 321;
  mb.quantiser = 7;
  mb.packet_number = 3;
  // The text shows this in decimal: 0x2B is 43.
  mb.cbp = 0x2B;
  mb.ac_pred_flag = 1;
  mb.forward[0] = {-12, 5};
  mb.backward[0] = {3, -1};
  ASSERT_EQ(rig.Show(frame), S_OK);
  std::string text;
  // Pixel (20, 20) gives 20 / 16 = 1 on both axes, the macroblock filled above. The position line
  // shows its index first, then its pixel origin, 1 * 16 = 16.
  ASSERT_EQ(rig.view.GetMbInfoText(20, 20, &text), S_OK);
  // Vector components take four characters with the sign counted among them: -12 becomes -012 and
  // 5 becomes 0005. The slice line shows packet_number.
  EXPECT_EQ(text,
            "position     : 1x1 (16x16)\n"
            "slice        : 3\n"
            "mb_type      : MB_INTERPOLATE\n"
            "quantizer    : 7\n"
            "cpb          : 43\n"
            "size(in bits): 321\n"
            "ac pred      : yes\n"
            "mv forward   : x:-012 y:0005\n"
            "mv backward  : x:0003 y:-001\n");
}

// Covers the three shapes of the vector part: four vectors in both directions, one forward vector
// alone, and none for a type without a name.
TEST(Mpeg4ViewTexts, FourVectorTextsAndUnknownCodes) {
  ViewRig rig;
  BuiltFrame frame(3, 1);
  MacroblockInfo& direct = frame.Mb(0, 0);
  direct.type = mpeg4dec::MB_DIRECT_4MV;
  // Each vector gets its own values, so a swapped index or direction shows in the text. Vectors 0
  // and 1 share the first line, 2 and 3 the indented second one.
  for (int i = 0; i < 4; ++i) {
    direct.forward[i] = {i, 10 + i};
    direct.backward[i] = {-i, -10 - i};
  }
  frame.Mb(1, 0).type = mpeg4dec::MB_FORWARD_Q;
  frame.Mb(1, 0).forward[0] = {1, 2};
  // A type code without a name. Its text must say error and stop after the ac pred line, without
  // vectors.
  frame.Mb(2, 0).type = 14;
  ASSERT_EQ(rig.Show(frame), S_OK);
  std::string text;
  ASSERT_EQ(rig.view.GetMbInfoText(0, 0, &text), S_OK);
  EXPECT_TRUE(text.ends_with("ac pred      : no\n"
                             "mv forward   : x:0000 y:0010 | x:0001 y:0011\n"
                             "             : x:0002 y:0012 | x:0003 y:0013\n"
                             "mv backward  : x:0000 y:-010 | x:-001 y:-011\n"
                             "             : x:-002 y:-012 | x:-003 y:-013\n"))
      << text;
  // Column 1 holds a forward-only type, so no backward line may follow. The quantizer of 2 is not
  // set in this test; it comes with the built frame.
  ASSERT_EQ(rig.view.GetMbInfoText(16, 0, &text), S_OK);
  EXPECT_TRUE(text.ends_with("mb_type      : MB_FORWARD_Q\nquantizer    : 2\ncpb          : 0\n"
                             "size(in bits): 0\nac pred      : no\nmv forward   : x:0001 y:0002\n"))
      << text;
  ASSERT_EQ(rig.view.GetMbInfoText(32, 0, &text), S_OK);
  EXPECT_NE(text.find("mb_type      : error\n"), std::string::npos);
  EXPECT_TRUE(text.ends_with("ac pred      : no\n"));
}

// In a frame of one row the index in mbs is also the macroblock address that the statistics
// report. Repeated values are placed on purpose, to fix which address wins a tie.
TEST(Mpeg4ViewStatistics, TotalsSharesAndExtremesWithTheirTieRules) {
  ViewRig rig;
  BuiltFrame frame(4, 1);
  // Both extremes occur twice: 9 at addresses 1 and 2, 5 at 0 and 3. The maximum must report 1 and
  // the minimum 3, so the two searches treat equal values differently.
  const int32_t qp[4] = {5, 9, 9, 5};
  const int32_t bits[4] = {100, 300, 300, 0};
  for (int i = 0; i < 4; ++i) {
    MacroblockInfo& mb = frame.mbs[size_t(i)];
    mb.quantiser = qp[i];
    mb.bits = bits[i];
    // Sums to 50 + 150 + 150 + 0 = 350, half of the 700 picture bits. The vector bits sum to 10 +
    // 30 + 30 + 0 = 70, a tenth.
    mb.texture_bits = bits[i] / 2;
    mb.vector_bits = bits[i] / 10;
  }
  frame.mbs[1].type = mpeg4dec::MB_INTER_4MV;
  // Only the last two of the four vectors are set, so reading just the first would miss the
  // minimum x of -9 and the minimum y of -2.
  frame.mbs[1].forward[2] = {-9, 4};
  frame.mbs[1].forward[3] = {6, -2};
  frame.mbs[2].type = mpeg4dec::MB_BACKWARD;
  // x ties with the 6 at address 1 and must not displace it, while y = 8 is the largest.
  frame.mbs[2].backward[0] = {6, 8};
  frame.mbs[2].forward[0] = {-100, -100};  // not this code's
  frame.mbs[3].type = mpeg4dec::MB_INTRA;
  frame.mbs[3].forward[0] = {50, 50};  // intra: none counted
  ASSERT_EQ(rig.Show(frame), S_OK);
  FrameStatistics s;
  // A starting value that has to be overwritten by 50, because this picture does have bits.
  s.coefficientPercent = 77;
  ASSERT_EQ(rig.view.GetStatistics(&s), S_OK);
  EXPECT_EQ(s.mbCount, 4);
  EXPECT_EQ(s.pictureBits, 700);
  EXPECT_EQ(s.coefficientBits, 350);
  EXPECT_EQ(s.mvBits, 70);
  EXPECT_FLOAT_EQ(s.coefficientPercent, 50.0f);
  EXPECT_FLOAT_EQ(s.mvPercent, 10.0f);
  EXPECT_EQ(s.intraPredBits, 0);
  EXPECT_EQ(s.minMvX, -9);
  EXPECT_EQ(s.minMvXAddress, 1);
  EXPECT_EQ(s.maxMvX, 6);
  EXPECT_EQ(s.maxMvXAddress, 1);  // the first with 6
  EXPECT_EQ(s.maxMvY, 8);
  EXPECT_EQ(s.maxMvYAddress, 2);
  EXPECT_EQ(s.minMvY, -2);
  // Addresses 1 and 2 both have 300 bits; the first one is reported.
  EXPECT_EQ(s.maxMbBits, 300);
  EXPECT_EQ(s.maxMbBitsAddress, 1);
  EXPECT_EQ(s.maxQp, 9);
  EXPECT_EQ(s.maxQpAddress, 1);  // the earlier of the largest
  EXPECT_EQ(s.minQp, 5);
  EXPECT_EQ(s.minQpAddress, 3);  // the later of the smallest
}

// A share divides by the picture's bits, so with a total of 0 there is nothing to compute and the
// caller's percentages of 3 and 4 must stay as they were.
TEST(Mpeg4ViewStatistics, SharesOfAPictureWithoutBitsKeepTheirValue) {
  ViewRig rig;
  BuiltFrame frame(1, 1);
  frame.mbs[0].texture_bits = 40;  // a hostile count beside a 0-bit picture
  ASSERT_EQ(rig.Show(frame), S_OK);
  FrameStatistics s;
  s.coefficientPercent = 3;
  s.mvPercent = 4;
  ASSERT_EQ(rig.view.GetStatistics(&s), S_OK);
  EXPECT_EQ(s.coefficientPercent, 3);
  EXPECT_EQ(s.mvPercent, 4);
  EXPECT_EQ(rig.view.GetStatistics(nullptr), E_POINTER);
}

// One row of the table below: set edits the frame record before it is shown, and the remaining
// members are the description expected from it.
struct DescriptionCase {
  const char* what;
  std::function<void(DecodedFrameInfo&)> set;
  const char* type;
  int width, height;
  const char* aspect;
  const char* profileLevel;
};

class Mpeg4Description : public testing::TestWithParam<DescriptionCase> {};

// Width and height have to come from the stream headers and not from the built frame. The no_vol
// case expects 0x0 although the frame is 2x1 macroblocks.
TEST_P(Mpeg4Description, DescribesTheStream) {
  ViewRig rig;
  BuiltFrame frame(2, 1);
  // 17 + 16 = 33 bits make 4 whole bytes, and the odd bit is dropped; rounding up would give 5.
  frame.mbs[0].bits = 17;
  frame.mbs[1].bits = 16;
  GetParam().set(frame.info);
  ASSERT_EQ(rig.Show(frame), S_OK);
  StreamDescription d;
  ASSERT_EQ(rig.view.GetFileInfoText(&d), S_OK);
  EXPECT_EQ(d.internalMbSizeSum, 4);
  EXPECT_EQ(d.videoStreamType, GetParam().type);
  EXPECT_EQ(d.width, GetParam().width);
  EXPECT_EQ(d.height, GetParam().height);
  EXPECT_EQ(d.aspectRatio, GetParam().aspect);
  EXPECT_EQ(d.profileLevel, GetParam().profileLevel);
}

// Fills a layer header. The casts narrow silently, so sizes must fit 16 bits and the aspect values
// 8. The indication 0xF5 is what the cases expect to read as Advanced Simple Profile/Level 5.
void Vol(DecodedFrameInfo& i, int w, int h, int aspect, int parW = 0, int parH = 0) {
  i.vol.filled = 1;
  i.vol.width = uint16_t(w);
  i.vol.height = uint16_t(h);
  i.vol.aspect_ratio_info = uint8_t(aspect);
  i.vol.par_width = uint8_t(parW);
  i.vol.par_height = uint8_t(parH);
  i.profile_and_level_indication = 0xF5;
}
// Fills an H.263 short header and leaves any layer header in the record alone, so both can be
// present together. Profile 3 is expected as a name, level 45 as a plain number.
void H263(DecodedFrameInfo& i, int format, bool plus = false, int pwi = 0, int phi = 0, int par = 0) {
  i.short_header.filled = 1;
  i.short_header.source_format = format;
  i.short_header.plusptype = plus;
  // Custom sizes count in steps of four, the width less one: 79 gives (79 + 1) * 4 = 320 and a
  // height of 60 gives 60 * 4 = 240. A width field of 0 therefore still means 4 pixels.
  i.short_header.picture_width_indication = pwi;
  i.short_header.picture_height_indication = phi;
  i.short_header.pixel_aspect_ratio = par;
  i.short_header.profile = 3;
  i.short_header.level = 45;
}

// Aspect ratios are the size scaled by the pixel shape, then reduced: 720x576 with 16:15 pixels is
// 768x576, or 4x3. The last argument names each test after its what, so these must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Streams, Mpeg4Description,
    testing::Values(
        DescriptionCase{"vol_12_11", [](auto& i) { Vol(i, 352, 288, 2); }, "MPEG4", 352, 288, "4x3",
                        "Advanced Simple Profile/Level 5"},
        DescriptionCase{"vol_aspect_0", [](auto& i) { Vol(i, 352, 288, 0); }, "MPEG4", 352, 288, "4x3",
                        "Advanced Simple Profile/Level 5"},
        DescriptionCase{"vol_square", [](auto& i) { Vol(i, 640, 360, 1); }, "MPEG4", 640, 360, "16x9",
                        "Advanced Simple Profile/Level 5"},
        DescriptionCase{"vol_extended", [](auto& i) { Vol(i, 720, 576, 15, 16, 15); }, "MPEG4", 720, 576, "4x3",
                        "Advanced Simple Profile/Level 5"},
        DescriptionCase{"vol_extended_zero", [](auto& i) { Vol(i, 640, 480, 15, 0, 9); }, "MPEG4", 640, 480, "4x3",
                        "Advanced Simple Profile/Level 5"},
        DescriptionCase{"vol_reserved_code", [](auto& i) { Vol(i, 100, 100, 9); }, "MPEG4", 100, 100, "4x3",
                        "Advanced Simple Profile/Level 5"},
        DescriptionCase{"vol_empty", [](auto& i) { Vol(i, 0, 288, 1); }, "MPEG4", 0, 288, "error",
                        "Advanced Simple Profile/Level 5"},
        DescriptionCase{"no_vol", [](auto&) {}, "MPEG4", 0, 0, "", ""},
        DescriptionCase{"h263_qcif", [](auto& i) { H263(i, 2); }, "H.263", 176, 144, "11x9",
                        "Version 2 Interactive and Streaming Wireless Profile:45"},
        DescriptionCase{"h263_cif_beside_a_vol",
                        [](auto& i) {
                          // With both headers filled the short header decides everything: the
                          // type, the 11x9 ratio and the profile text.
                          Vol(i, 352, 288, 1);
                          H263(i, 3);
                        },
                        "H.263", 352, 288, "11x9", "Version 2 Interactive and Streaming Wireless Profile:45"},
        DescriptionCase{"h263_format_0", [](auto& i) { H263(i, 0); }, "H.263", 1, 1, "1x1",
                        "Version 2 Interactive and Streaming Wireless Profile:45"},
        DescriptionCase{"h263_format_6_without_plusptype", [](auto& i) { H263(i, 6, false, 79, 60); }, "H.263", 1, 1,
                        "1x1", "Version 2 Interactive and Streaming Wireless Profile:45"},
        DescriptionCase{"h263_custom_qvga", [](auto& i) { H263(i, 6, true, 79, 60, 1); }, "H.263", 320, 240, "4x3",
                        "Version 2 Interactive and Streaming Wireless Profile:45"},
        DescriptionCase{"h263_extended_ptype_sized", [](auto& i) { H263(i, 7, true, 79, 60, 2); }, "H.263", 320,
                        240, "349x240", "Version 2 Interactive and Streaming Wireless Profile:45"},
        DescriptionCase{"h263_extended_ptype_unsized", [](auto& i) { H263(i, 7, true); }, "H.263", 1, 1, "1x1",
                        "Version 2 Interactive and Streaming Wireless Profile:45"},
        DescriptionCase{"h263_custom_no_width", [](auto& i) { H263(i, 6, true, 0, 60, 1); }, "H.263", 4, 240,
                        "1x60", "Version 2 Interactive and Streaming Wireless Profile:45"},
        DescriptionCase{"h263_custom_extended_par",
                        [](auto& i) {
                          // (87 + 1) * 4 = 352 and 72 * 4 = 288. The 16:11 pixels set below widen
                          // 352 to 512, and 512:288 reduces to 16x9.
                          H263(i, 6, true, 87, 72, 15);
                          i.short_header.epar_width = 16;
                          i.short_header.epar_height = 11;
                        },
                        "H.263", 352, 288, "16x9", "Version 2 Interactive and Streaming Wireless Profile:45"},
        DescriptionCase{"h263_profile_out_of_table",
                        [](auto& i) {
                          H263(i, 1);
                          // Must follow H263(), which writes 3. A profile without a name turns
                          // into error, but the level is still printed.
                          i.short_header.profile = 9;
                        },
                        "H.263", 128, 96, "4x3", "error:45"}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
