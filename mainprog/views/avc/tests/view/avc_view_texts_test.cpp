// The H.264 view's macroblock information and stream description.

#include <gtest/gtest.h>

#include "mainprog/views/avc/avc_mb_text.h"
#include "mainprog/views/avc/avc_stream_description.h"
#include "mainprog/views/avc/tests/view/avc_view_harness.h"

namespace {

using namespace avc_view_test;

// Shows the picture in a fresh ViewRig and asks for the text at the macroblock's top-left pixel,
// because GetMbInfoText is called with pixel positions: column 1, row 1 becomes (16, 16). The
// checks are EXPECT, since ASSERT cannot be used in a function that returns a value.
std::string TextOf(BuiltPicture& picture, int column = 0, int row = 0) {
  ViewRig rig;
  EXPECT_EQ(rig.Show(picture), S_OK);
  std::string text;
  EXPECT_EQ(rig.view.GetMbInfoText(16 * column, 16 * row, &text), S_OK);
  return text;
}

// Returns the first line that begins with start, without its newline, or an empty string when
// there is none. The newline put before start ties the match to the beginning of a line, so the
// very first line of the text can never be found. If the matched line has no newline after it, the
// computed length is huge and substr cuts it to what is left.
std::string LineWith(const std::string& text, const std::string& start) {
  const size_t at = text.find("\n" + start);
  if (at == std::string::npos) return {};
  return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}

// The macroblock at column 1, row 1 of a picture two macroblocks wide has address 1 * 2 + 1 = 3.
// The text is compared as a whole, so the order of lines, the padding and the trailing spaces are
// all pinned.
TEST(AvcViewMbText, WholeTextOfAnIntra4x4Macroblock) {
  BuiltPicture picture(2, 2);
  AvcMbInfo& mb = picture.Mb(1, 1);
  mb.second_column = 5;
  mb.second_row = 6;
  mb.size_bits = 321;
  mb.kind = 9;
  mb.mb_type = 0;
  mb.slice_number = 2;
  mb.flags |= kAvcMbField | kAvcMbBottomOfPair;
  // Bit 0 is the lone leading digit of the cbp text, bits 1 and 5 begin the first and second luma
  // rows of four, and bits 17 and 18 are the two single chroma digits.
  mb.coded_block_bits[0] = 0x00060023u;  // bits 0, 1, 5, 17, 18
  // Counted on from the first word, bits 32 and 36 begin two rows of the first chroma group and
  // bit 48 the first row of the second. That gives "10" over "10" and then "10" over "00".
  mb.coded_block_bits[1] = 0x00010011u;  // bits 32, 36, 48
  mb.qp = 31;
  const int8_t modes[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1, 0, 2, 2, 2, 2};
  // The stored modes have a row stride of 6 against 4 in the list above, so block row 1 starts at
  // index 6. The values 9 and -1 lie outside modes 0 to 8 and must both print as "error".
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) mb.intra4x4_pred_mode[6 * r + c] = modes[4 * r + c];
  mb.chroma_present = 1;
  mb.intra_chroma_pred_mode = 3;
  EXPECT_EQ(TextOf(picture, 1, 1),
            "position       : 1x1 (5x6)\n"
            "mb_addr        : 3\n"
            "size (in bits) : 321\n"
            "mb_type        : 0\n"
            "pmode          : 0\n"
            "mb_type        : Intra(I_4x4)\n"
            "slice_number   : 2\n"
            "transform_8x8  : 0\n"
            "field\\frame    : field bottom\n"
            "cbp bits       : 1 1000 1 10 1 10\n"
            "               :   1000   10   00\n"
            "               :   0000\n"
            "               :   0000\n"
            "quant_param    : 31\n"
            "pmode          : Intra_4x4\n"
            "ipred Intra_4x4:\n"
            " Vert         Horz         DC           DiagDwnLeft \n"
            " DiagDwnRight VertRight    HorzDown     VertLeft    \n"
            " HorzUp       error error Vert        \n"
            " DC           DC           DC           DC          \n"
            "ipred chroma   : Plane\n");
}

// The name depends on slice type, flags, kind and mb_type together. The transform flag turns an
// intra macroblock into I_8x8 even with mb_type 7, and kind 0 makes P_Skip although mb_type is 5.
// In a B slice the intra types follow 23 inter types, so 48 - 23 = 25 is I_PCM. Numbers past a
// table give "error", and a missing slice type gives "unknown".
TEST(AvcViewMbText, TypeNamesBySliceType) {
  struct Case {
    const char* what;
    int slice;
    bool intra, transform;
    int kind, mbType;
    const char* line;
  } const cases[] = {
      {"I_8x8 whatever its mb_type", kP, true, true, 1, 7, "mb_type        : Intra(I_8x8)"},
      {"I_4x4 in an I slice", kI, true, false, 9, 0, "mb_type        : Intra(I_4x4)"},
      {"I_16x16 in an I slice", kI, true, false, 1, 13, "mb_type        : Intra(I_16x16_0_0_1)"},
      {"I_PCM in a B slice", kB, true, false, 1, 48, "mb_type        : Intra(I_PCM)"},
      {"intra mb_type 26 in an I slice", kI, true, false, 1, 26, "mb_type        : Intra(error)"},
      {"P_Skip", kP, false, false, 0, 5, "mb_type        : Inter(P_Skip)"},
      {"B_Bi_L1_8x16", kB, false, false, 1, 19, "mb_type        : Inter(B_Bi_L1_8x16)"},
      {"B inter beyond the table", kB, false, false, 1, 24, "mb_type        : Inter(error)"},
      {"no slice type", 0, false, false, 1, 0, "mb_type        : Inter(unknown)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BuiltPicture picture(1, 1);
    AvcMbInfo& mb = picture.Mb(0, 0);
    // Every row starts as an inter macroblock; the intra and transform flags are then ORed on top,
    // so this call has to come first.
    MakeInter(mb, c.slice, c.kind, c.mbType);
    if (c.intra) mb.flags |= kAvcMbIntra;
    if (c.transform) mb.flags |= kAvcMbTransform8x8;
    const std::string text = TextOf(picture);
    // The text has two mb_type lines. The trailing "I" skips the numeric one and matches both
    // "Intra(" and "Inter(".
    EXPECT_EQ(LineWith(text, "mb_type        : I"), c.line) << text;
    EXPECT_EQ(LineWith(text, "slice_number"), "slice_number   : 0");  // the lines after keep their form
  }
}

// Covers the 8x8 partition of a B macroblock down to its vectors. The text is compared from the
// pmode line to its end, so nothing may follow the list 1 vectors.
TEST(AvcViewMbText, InterPartitionsDirectionsAndBothVectorLists) {
  BuiltPicture picture(1, 1);
  AvcMbInfo& mb = picture.Mb(0, 0);
  MakeInter(mb, kB, 1, 22);
  mb.partition_mode = 3;
  // Each array ends with a value outside its names, 7 and 9, which must print as "error".
  // Sub-partition 4 is the named "None", while direction 0 prints as blanks that keep the column
  // width.
  const uint8_t sub[4] = {0, 3, 4, 7}, directions[4] = {1, 2, 0, 9};
  std::copy(sub, sub + 4, mb.sub_partition_mode);
  std::copy(directions, directions + 4, mb.pred_direction);
  // Block b gets the vector (b, -b), so a block printed in the wrong place of the 4 x 4 grid shows
  // at once. Entries 0 to 15 belong to list 0 and 16 to 31 to list 1.
  for (int b = 0; b < 16; ++b) mb.mv[b] = {int16_t(b), int16_t(-b), 0, 0};
  // The reference 33 prints as 1, because just its low five bits are kept. The vectors here and in
  // entry 16 are wider than their columns and must be printed in full, pushing the line out rather
  // than being cut.
  mb.mv[1] = {-123, 4567, 33, 0};
  mb.mv[16] = {-32768, 32767, 2, 0};
  const std::string text = TextOf(picture);
  const size_t from = text.find("pmode          : Part_8x8");
  ASSERT_NE(from, std::string::npos) << text;
  EXPECT_EQ(text.substr(from),
            "pmode          : Part_8x8\n"
            "sub_pmode      : SubPart_8x8 SubPart_4x4\n"
            "               : SubPart_None error\n"
            "sub_pdir       : Pred_L0 Pred_L1\n"
            "               :         error\n"
            "mvL0           : \n"
            "   0,   0, 0|-123, 4567, 1|   2,  -2, 0|   3,  -3, 0\n"
            "   4,  -4, 0|   5,  -5, 0|   6,  -6, 0|   7,  -7, 0\n"
            "   8,  -8, 0|   9,  -9, 0|  10, -10, 0|  11, -11, 0\n"
            "  12, -12, 0|  13, -13, 0|  14, -14, 0|  15, -15, 0\n"
            "mvL1           : \n"
            "-32768, 32767, 2|   0,   0,-1|   0,   0,-1|   0,   0,-1\n"
            "   0,   0,-1|   0,   0,-1|   0,   0,-1|   0,   0,-1\n"
            "   0,   0,-1|   0,   0,-1|   0,   0,-1|   0,   0,-1\n"
            "   0,   0,-1|   0,   0,-1|   0,   0,-1|   0,   0,-1\n");
}

// Kind 0 marks the macroblock as skipped, and this wins over partition_mode 3, which would
// otherwise print Part_8x8. The search for "mvL" rules out both vector lists.
TEST(AvcViewMbText, SkippedEightByEightHasNoPartitionLine) {
  BuiltPicture picture(1, 1);
  MakeInter(picture.Mb(0, 0), kP, 0, 5);
  picture.Mb(0, 0).partition_mode = 3;
  const std::string text = TextOf(picture);
  EXPECT_EQ(text.find("Part_"), std::string::npos) << text;
  EXPECT_EQ(text.find("mvL"), std::string::npos) << text;
}

// A macroblock that BuiltPicture leaves as it is already reads as Intra_16x16, so just the two
// modes and the chroma flag are set. Luma mode 7 is still expected to read as Plane, whereas
// chroma mode 4 is an error. Without chroma the ipred line must be the last one, which ends_with
// verifies.
TEST(AvcViewMbText, IntraSixteenBySixteenAndChromaLines) {
  struct Case {
    uint8_t mode;
    int8_t chroma;
    int chromaPresent;
    const char* tail;
  } const cases[] = {
      {0, 0, 1, "ipred          : 16x16_Vertical\nipred chroma   : DC\n"},
      {2, 2, 1, "ipred          : 16x16_DC\nipred chroma   : Vertical\n"},
      {7, 4, 1, "ipred          : 16x16_Plane\nipred chroma   : error\n"},
      {1, -1, 0, "ipred          : 16x16_Horizontal\n"},
  };
  for (const Case& c : cases) {
    BuiltPicture picture(1, 1);
    picture.Mb(0, 0).intra16x16_pred_mode = c.mode;
    picture.Mb(0, 0).intra_chroma_pred_mode = c.chroma;
    picture.Mb(0, 0).chroma_present = c.chromaPresent;
    const std::string text = TextOf(picture);
    EXPECT_TRUE(text.ends_with(std::string("pmode          : Intra_16x16\n") + c.tail)) << text;
  }
}

// List 1, row 1 starts at entry 16 + 4 = 20. Reference 33 becomes 1, 32 becomes 0 and 31 stays; a
// negative one such as -5 prints as -1 and is not masked. With the last argument false the
// non-negative references turn into "na", but -1 remains.
TEST(AvcViewMbText, FormatMvRowKeepsTheLowFiveBitsOfTheReference) {
  AvcMotionVector v[32] = {};
  v[20] = {1, 2, 33, 0};
  v[21] = {-1, -2, -5, 0};
  v[22] = {1000, -1000, 31, 0};
  v[23] = {0, 0, 32, 0};
  EXPECT_EQ(FormatMvRow(v, 1, 1, true), "   1,   2, 1|  -1,  -2,-1| 1000,-1000, 31|   0,   0, 0\n");
  EXPECT_EQ(FormatMvRow(v, 1, 1, false), "   1,   2,na|  -1,  -2,-1| 1000,-1000,na|   0,   0,na\n");
}

// ---------------------------------------------------------------- stream

struct Described {
  // Kept beside the description because a failing call still fills some of the fields, and the
  // tests look at both.
  HRESULT hr;
  StreamDescription info;
};

// Leaves the result code to the caller, but checks here that the stream type is filled whether the
// call succeeds or fails.
Described Describe(BuiltPicture& picture) {
  ViewRig rig;
  EXPECT_EQ(rig.Show(picture), S_OK);
  Described d;
  d.hr = rig.view.GetFileInfoText(&d.info);
  EXPECT_EQ(d.info.videoStreamType, "AVC/H.264");
  return d;
}

// No picture was shown, so even a valid pointer gets E_POINTER. The stream type is nevertheless
// written before that failure.
TEST(AvcViewStream, WithoutPictureOrRecord) {
  ViewRig rig;
  StreamDescription info;
  EXPECT_EQ(rig.view.GetFileInfoText(nullptr), E_POINTER);
  EXPECT_EQ(rig.view.GetFileInfoText(&info), E_POINTER);
  EXPECT_EQ(info.videoStreamType, "AVC/H.264");
}

// Each row changes the parameter sets of a default picture, which describes 1920 x 1080 at High
// 4.0. Width and height come from the sequence parameter set and not from the macroblock grid,
// which is just 1 x 1 here.
TEST(AvcViewStream, DescriptionsOfSequenceParameterSets) {
  struct Case {
    const char* what;
    std::function<void(BuiltPicture&)> set;
    int width, height;
    const char* aspect;
    int32_t bitrate;
    double rate;
    const char* profile;
  } const cases[] = {
      {"no VUI: ratio of the cropped size, no name", [](BuiltPicture&) {}, 1920, 1080, "16x9", 0, 0.0, "High:4.0"},
      {"only set 1, named by the slice's picture set",
       [](BuiltPicture& p) {
         // The copy must come before set 0 is invalidated, or set 1 would be invalid as well.
         p.sps[1] = p.sps[0];
         p.sps[0].valid = 0;
         p.sps[1].profile_idc = 77;
         p.sps[1].level_idc = 31;
         p.pps[3].valid = 1;
         p.pps[3].seq_parameter_set_id = 1;
         // The slice names picture set 3, which in turn names sequence set 1.
         p.AddSlice(0, 3);
       },
       1920, 1080, "16x9", 0, 0.0, "Main:3.1"},
      {"only set 1, the slice naming nothing valid",
       [](BuiltPicture& p) {
         p.sps[1] = p.sps[0];
         p.sps[0].valid = 0;
         // Picture set 200 is not a valid one, so the description falls back to the valid sequence
         // set that exists.
         p.AddSlice(0, 200);
       },
       1920, 1080, "16x9", 0, 0.0, "High:4.0"},
      {"square samples on a 1088-line coded picture read as the cropped 1080",
       [](BuiltPicture& p) {
         p.sps[0].vui_parameters_present_flag = 1;
         p.sps[0].vui.aspect_ratio_info_present_flag = 1;
         p.sps[0].vui.aspect_ratio_idc = 1;
       },
       1920, 1080, "16x9(1:1)", 0, 0.0, "High:4.0"},
      {"extended SAR with sar_width 0",
       [](BuiltPicture& p) {
         p.sps[0].vui_parameters_present_flag = 1;
         p.sps[0].vui.aspect_ratio_info_present_flag = 1;
         p.sps[0].vui.aspect_ratio_idc = 255;
         p.sps[0].vui.sar_height = 1;
       },
       1920, 1080, "16x9(Extended_SAR(0:1))", 0, 0.0, "High:4.0"},
      {"anamorphic 4:3 samples on 1440 x 1080",
       [](BuiltPicture& p) {
         // 89 + 1 macroblocks of 16 samples make the width of 1440.
         p.sps[0].pic_width_in_mbs_minus1 = 89;
         p.sps[0].vui_parameters_present_flag = 1;
         p.sps[0].vui.aspect_ratio_info_present_flag = 1;
         p.sps[0].vui.aspect_ratio_idc = 14;
       },
       1440, 1080, "(reserved)", 0, 0.0, "High:4.0"},
      {"1001 / 60000 and a NAL HRD",
       [](BuiltPicture& p) {
         AvcVuiRecord& v = p.sps[0].vui;
         p.sps[0].vui_parameters_present_flag = 1;
         v.timing_info_present_flag = 1;
         // A frame lasts two ticks: 2 * 1001 / 60000 s is 333666 whole units of 100 ns, hence the
         // expected rate of 10000000 / 333666, about 29.97.
         v.num_units_in_tick = 1001;
         v.time_scale = 60000;
         v.nal_hrd_parameters_present_flag = 1;
         v.nal_hrd.bit_rate_scale = 2;
         // The rate is (15624 + 1) << (6 + 2), which is 15625 * 256 = 4000000 bits per second.
         v.nal_hrd.bit_rate_value_minus1[0] = 15624;
       },
       1920, 1080, "16x9(unspecified)", 4000000, 10000000.0 / 333666, "High:4.0"},
      {"a bitrate past 32 bits is clamped",
       [](BuiltPicture& p) {
         AvcVuiRecord& v = p.sps[0].vui;
         p.sps[0].vui_parameters_present_flag = 1;
         v.nal_hrd_parameters_present_flag = 1;
         v.nal_hrd.bit_rate_scale = 15;
         v.nal_hrd.bit_rate_value_minus1[0] = -2;  // 2^32 - 2 as coded
       },
       1920, 1080, "16x9(unspecified)", INT32_MAX, 0.0, "High:4.0"},
      {"4:2:2 crops in whole lines",
       [](BuiltPicture& p) {
         p.sps[0].chroma_format_idc = 2;
         p.sps[0].profile_idc = 122;
         // 4:2:2 chroma has full height, so in a frame-only stream the crop unit is one line: 1088
         // - 8 = 1080.
         p.sps[0].frame_crop_bottom_offset = 8;
       },
       1920, 1080, "16x9", 0, 0.0, "High 4:2:2:4.0"},
      {"interlaced 4:2:0 crops in pairs of field lines",
       [](BuiltPicture& p) {
         p.sps[0].frame_mbs_only_flag = 0;
         // With field coding allowed a map unit covers 32 lines, so 34 units give 1088. The crop
         // unit is 2 * 2 = 4 lines, and 1088 - 2 * 4 = 1080.
         p.sps[0].pic_height_in_map_units_minus1 = 33;
         p.sps[0].frame_crop_bottom_offset = 2;
       },
       1920, 1080, "16x9", 0, 0.0, "High:4.0"},
      {"4:4:4 crops single samples",
       [](BuiltPicture& p) {
         p.sps[0].chroma_format_idc = 3;
         p.sps[0].profile_idc = 244;
         // Without chroma subsampling the unit is one sample, so an odd crop works: 1920 - 3 =
         // 1917.
         p.sps[0].frame_crop_right_offset = 3;
         p.sps[0].frame_crop_bottom_offset = 8;
       },
       1917, 1080, "7x4", 0, 0.0, "Unknown:4.0"},
      {"a crop larger than the picture keeps the coded size",
       [](BuiltPicture& p) { p.sps[0].frame_crop_left_offset = 5000; }, 1920, 1088, "error", 0, 0.0, "High:4.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BuiltPicture picture(1, 1);
    c.set(picture);
    const Described d = Describe(picture);
    EXPECT_EQ(d.hr, S_OK);
    EXPECT_EQ(d.info.width, c.width);
    EXPECT_EQ(d.info.height, c.height);
    EXPECT_EQ(d.info.aspectRatio, c.aspect);
    EXPECT_EQ(d.info.declaredBitrate, c.bitrate);
    EXPECT_DOUBLE_EQ(d.info.declaredFrameRate, c.rate);
    EXPECT_EQ(d.info.profileLevel, c.profile);
  }
}

// The sizes add up to 816 bits, reported as 102 bytes. They and the interlace text need no
// parameter set, so they are present despite E_FAIL, while the width stays 0.
TEST(AvcViewStream, NoValidSetFailsWithSizeAndInterlaceFilled) {
  BuiltPicture picture(2, 1);
  picture.Mb(0, 0).size_bits = 800;
  picture.Mb(1, 0).size_bits = 16;
  picture.Mb(1, 0).valid = 0;  // counted all the same
  picture.sps[0].valid = 0;
  const Described d = Describe(picture);
  EXPECT_EQ(d.hr, E_FAIL);
  EXPECT_EQ(d.info.internalMbSizeSum, 102);
  EXPECT_EQ(d.info.interlace, "no");
  EXPECT_EQ(d.info.width, 0);
}

// The result can be an approximation: 1920 x 1088 reduces exactly to 30x17 but reads as 7x4. A
// zero or negative side gives "error", and INT32_MAX must pass through without overflow.
TEST(AvcViewStream, AspectFromSize) {
  struct Case {
    int64_t width, height;
    const char* text;
  } const cases[] = {{1920, 1080, "16x9"}, {720, 576, "5x4"}, {1920, 1088, "7x4"}, {352, 288, "11x9"},
                     {100, 0, "error"},   {0, 100, "error"}, {-16, 9, "error"},   {INT32_MAX, 1, "2147483647x1"}};
  for (const Case& c : cases) EXPECT_EQ(AspectFromSize(c.width, c.height), c.text) << c.width << "x" << c.height;
}

}  // namespace
