// The MPEG-2 view's texts and figures from built records: the macroblock
// text and the macroblock under a point in each arrangement, the
// statistics, and the stream description.

#include <gtest/gtest.h>

#include <cmath>

#include "mainprog/views/mpeg2/tests/mpeg2_view_harness.h"

namespace {

using namespace mpeg2_view_test;

// Fixes the whole text of one macroblock, spacing included. The other tests, in this file and in
// the one on real streams, find their values by these labels.
TEST(Mpeg2ViewTexts, BidirectionalMacroblockWithSingleVectors) {
  ViewRig rig;
  // Two macroblocks in one row, with the second one filled in. Its text must show column 1, pixel
  // 16 and address 1, which a mix-up with the first macroblock would not give.
  BuiltPicture picture(2, 1);
  Mpeg2MbInfo& mb = picture.Mb(1, 0);
  mb.modes = kForward | kBackward | kMotion2 | kMpeg2MbPattern | kMpeg2MbQuant;
  mb.quantiser = 5;
  // Binary 101001 is 41. The text splits the six bits into the four luminance blocks and the two
  // chrominance blocks, "1010 01", and adds the decimal value.
  mb.coded_block_pattern = 0b101001;
  // residual_bits is not set: the residual line is what the other parts leave, 100 - 10 - 5 - 20 =
  // 65.
  mb.size_bits = 100, mb.mode_bits = 10, mb.quantiser_bits = 5, mb.mv_bits = 20;
  // Vector figures are padded to four characters with the sign counted in, so -4 prints as "-004"
  // and 3 as "0003".
  mb.forward[0] = 3, mb.forward[1] = -4;
  mb.backward[0] = -12, mb.backward[1] = 7;
  ASSERT_EQ(rig.Show(picture), S_OK);
  EXPECT_EQ(rig.Text(16, 0),
            "position          : 1x0 (16x0) [1]\n"
            "mb_type           : Inter Quant Pattern Backward Forward \n"
            "quantizer         : 5\n"
            "size mb (in bits) : 100\n"
            "     mode         : 10\n"
            "     quant        : 5\n"
            "     mv           : 20\n"
            "     resudual     : 65\n"
            "cbp               : 1010 01 (41)\n"
            "motion type       : MC_FRAME\n"
            "mv forward        : x:0003 y:-004\n"
            "mv backward       : x:-012 y:0007\n");
}

// The lines after the quantiser's: type, motion type and vectors.
std::string TypeAndVectors(const std::string& text) {
  // Reduces a text to the lines the table of cases is about, so that the bit counts and the
  // pattern need not be repeated in each case.
  std::string kept;
  size_t at = 0;
  while (at < text.size()) {
    // The end lies just past the newline, and the loop moves on by it. Each line of the text, the
    // last one too, must therefore end in a newline.
    const size_t end = text.find('\n', at) + 1;
    const std::string line = text.substr(at, end - at);
    if (line.starts_with("mb_type") || line.starts_with("motion") || line.starts_with("mv") ||
        line.starts_with("           (bot)"))
      kept += line;
    at = end;
  }
  return kept;
}

// The same motion bits mean different things in frame and field pictures. With kMotion1 a frame
// picture has two vectors per direction and prints MC_FIELD, while a field picture has one and
// prints MC_FRAME; with kMotion2 it is the other way round.
TEST(Mpeg2ViewTexts, TypesMotionTypesAndVectorLines) {
  struct Case {
    const char* what;
    // Selects the picture structure the case is built with: 1 for a field picture, otherwise a
    // frame picture.
    bool field;
    // A plain integer, so a case can also pass -1, a set of flags that no stream would produce.
    int32_t modes;
    std::string expected;
  };
  // When all bits are set, skipped wins over intra and the motion bits read as dual prime. Dual
  // prime prints only the forward vector, on both lines, so the bottom values 3 and 4 and all
  // backward values must not appear.
  const Case cases[] = {
      {"intra", false, kMpeg2MbIntra, "mb_type           : Intra\nmotion type       : MC_ZERO\n"},
      {"intra with a quantiser", false, kMpeg2MbIntra | kMpeg2MbQuant,
       "mb_type           : Intra Quant\nmotion type       : MC_ZERO\n"},
      {"no flags", false, 0, "mb_type           : Inter \nmotion type       : MC_ZERO\n"},
      {"skipped", false, kMpeg2MbSkipped | kForward | kMotion2,
       "mb_type           : Inter skip\nmotion type       : MC_FRAME\nmv forward        : x:0001 y:0002\n"},
      {"frame picture, field prediction", false, kForward | kBackward | kMotion1,
       "mb_type           : Inter Backward Forward \nmotion type       : MC_FIELD\n"
       "mv forward (top)  : x:0001 y:0002\n           (bot)  : x:0003 y:0004\n"
       "mv backward(top)  : x:0005 y:0006\n           (bot)  : x:0007 y:0008\n"},
      {"field picture, the same bits predict the field", true, kBackward | kMotion1,
       "mb_type           : Inter Backward \nmotion type       : MC_FRAME\nmv backward       : x:0005 y:0006\n"},
      {"field picture, 16x8 prediction", true, kForward | kMotion2,
       "mb_type           : Inter Forward \nmotion type       : MC_FIELD\n"
       "mv forward (top)  : x:0001 y:0002\n           (bot)  : x:0003 y:0004\n"},
      {"dual prime prints the forward vector twice", false, kForward | kMotion3,
       "mb_type           : Inter Forward \nmotion type       : MC_DMV\n"
       "mv forward (top)  : x:0001 y:0002\n           (bot)  : x:0001 y:0002\n"},
      {"dual prime without the forward flag", false, kBackward | kMotion3,
       "mb_type           : Inter Backward \nmotion type       : MC_DMV\n"},
      {"every bit set", false, -1,
       "mb_type           : Inter skip\nmotion type       : MC_DMV\n"
       "mv forward (top)  : x:0001 y:0002\n           (bot)  : x:0001 y:0002\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new rig for each case keeps anything the view remembers from one picture out of the next.
    ViewRig rig;
    BuiltPicture picture(1, 2, c.field ? 1 : kMpeg2FramePicture);
    Mpeg2MbInfo& mb = picture.Mb(0, 0);
    mb.modes = c.modes;
    // Eight different numbers, so a swapped component, half or direction shows up in the text.
    mb.forward[0] = 1, mb.forward[1] = 2, mb.forward_bottom[0] = 3, mb.forward_bottom[1] = 4;
    mb.backward[0] = 5, mb.backward[1] = 6, mb.backward_bottom[0] = 7, mb.backward_bottom[1] = 8;
    ASSERT_EQ(rig.Show(picture), S_OK);
    EXPECT_EQ(TypeAndVectors(rig.Text(0, 0)), c.expected);
  }
}

// Feeds figures no stream would produce, to check that the text is built without overflow and
// without cutting off wide numbers.
TEST(Mpeg2ViewTexts, BitPartsSumToTheSizeAndBrokenFiguresStayBounded) {
  ViewRig rig;
  BuiltPicture picture(1, 1);
  Mpeg2MbInfo& mb = picture.Mb(0, 0);
  // The residual is -2147483648 - 2147483647 - 2147483647 - 1 = -6442450943. That does not fit in
  // 32 bits, so the expected text holds only if the subtraction is done in a wider type.
  mb.size_bits = INT32_MIN, mb.mv_bits = INT32_MAX, mb.mode_bits = INT32_MAX, mb.quantiser_bits = 1;
  // The low six bits are all set and give "1111 11", while the bracket shows the raw value.
  mb.coded_block_pattern = -1;
  mb.quantiser = INT32_MIN;
  mb.modes = kForward | kMotion2;
  // Both values are far wider than four characters; the padding is a minimum width and must not
  // shorten them.
  mb.forward[0] = INT32_MIN, mb.forward[1] = INT32_MAX;
  ASSERT_EQ(rig.Show(picture), S_OK);
  const std::string text = rig.Text(0, 0);
  EXPECT_NE(text.find("     resudual     : -6442450943\n"), std::string::npos) << text;
  EXPECT_NE(text.find("cbp               : 1111 11 (-1)\n"), std::string::npos);
  EXPECT_NE(text.find("mv forward        : x:-2147483648 y:2147483647\n"), std::string::npos);
}

bool SameRect(const RECT& r, int left, int top, int right, int bottom) {
  return r.left == left && r.top == top && r.right == right && r.bottom == bottom;
}

// The position line of the text at (x, y).
std::string PositionAt(ViewRig& rig, int x, int y) {
  // Keeps the first line without its newline. A text of a single line, such as "incorrect block
  // info", comes back whole.
  const std::string text = rig.Text(x, y);
  return text.substr(0, text.find('\n'));
}

// A point is looked up in the displayed arrangement, while the text gives the macroblock's place
// in the coded picture. The cases compare both, and also the points just past the edges.
TEST(Mpeg2ViewTexts, TheMacroblockUnderAPointInEachArrangement) {
  ViewRig rig;
  RECT r;
  // A frame picture in solid fields: rows 8 high, the lower half the same
  // rows again.
  BuiltPicture frame(2, 3);
  ASSERT_EQ(rig.Show(frame), S_OK);
  // Three macroblock rows show as six rows of 8 lines. At y = 27 the displayed row is 3, the first
  // of the lower half, so it is macroblock row 0 again, with the rectangle from 24 to 32. At y =
  // 47 it is row 5, macroblock row 2, address 2 * 2 + 0 = 4.
  rig.Settings([](AppSettings& s) { s.m_eInterlaceView = 1; });
  EXPECT_TRUE(SameRect(*rig.view.GetMbRect(&r, 20, 8 * 3 + 3), 16, 24, 32, 32));
  EXPECT_EQ(PositionAt(rig, 20, 8 * 3 + 3), "position          : 1x0 (16x0) [1]");
  EXPECT_EQ(PositionAt(rig, 0, 8 * 5 + 7), "position          : 0x2 (0x32) [4]");
  // 48 is the first line below the picture. The text says so, while the rectangle falls back to
  // that of the first macroblock, here 8 lines high.
  EXPECT_EQ(rig.Text(0, 48), "incorrect block info");
  EXPECT_TRUE(SameRect(*rig.view.GetMbRect(&r, 0, 48), 0, 0, 16, 8));
  EXPECT_TRUE(SameRect(*rig.view.GetMbRect(&r, 32, 0), 0, 0, 16, 8));
  // The same picture in the pair view: plain 16-high rows.
  rig.Settings([](AppSettings& s) { s.m_eInterlaceView = 0; });
  // The same point now lies in row 27 / 16 = 1, so the address is 1 * 2 + 1 = 3.
  EXPECT_TRUE(SameRect(*rig.view.GetMbRect(&r, 20, 27), 16, 16, 32, 32));
  EXPECT_EQ(PositionAt(rig, 20, 27), "position          : 1x1 (16x16) [3]");
  EXPECT_TRUE(SameRect(*rig.view.GetMbRect(&r, 0, 48), 0, 0, 16, 16));

  // A field picture in the pair view: the first field's rows at 32r, the
  // second's 16 below.
  BuiltPicture field(2, 4, 1);
  // 64 lines make four macroblock rows: rows 0 and 1 belong to the first field, rows 2 and 3 to
  // the second.
  field.info.sequence_header.vertical_size_value = 64;
  ASSERT_EQ(rig.Show(field), S_OK);
  // 40 is 32 + 8, in the upper 16 lines of pair 1, so it is row 1 of the first field, address 1 *
  // 2 = 2.
  EXPECT_EQ(PositionAt(rig, 0, 40), "position          : 0x1 (0x16) [2]");
  // 56 is 32 + 24, in the lower 16 lines of pair 1, so it is row 1 of the second field, picture
  // row 2 + 1 = 3, address 6.
  EXPECT_EQ(PositionAt(rig, 0, 56), "position          : 0x3 (0x48) [6]");
  EXPECT_EQ(PositionAt(rig, 0, 16), "position          : 0x2 (0x32) [4]");
  EXPECT_EQ(rig.Text(0, 80), "incorrect block info");
  EXPECT_EQ(rig.Text(32, 0), "incorrect block info");
  EXPECT_TRUE(SameRect(*rig.view.GetMbRect(&r, 0, 40), 0, 32, 16, 48));
}

// Intra macroblocks are left out of the vector extremes, but their bits and quantiser still count.
TEST(Mpeg2ViewTexts, StatisticsCountEveryVectorOfInterMacroblocks) {
  ViewRig rig;
  BuiltPicture picture(3, 1);
  Mpeg2MbInfo& intra = picture.Mb(0, 0);
  // Left as built, so it counts as intra. The values are larger than all the others and would show
  // up as extremes if they were taken in.
  intra.forward[0] = 1000, intra.backward_bottom[1] = -1000;  // not counted
  intra.quantiser = 5, intra.size_bits = 100, intra.residual_bits = 60, intra.mv_bits = 20;
  Mpeg2MbInfo& noFlags = picture.Mb(1, 0);
  noFlags.modes = 0;
  // No direction flag is set, yet these vectors count: being an inter macroblock is enough. They
  // supply the largest x, 11, and both minima, -7 and -3.
  noFlags.forward_bottom[0] = -7, noFlags.forward_bottom[1] = 9;
  noFlags.backward[0] = 11, noFlags.backward[1] = -3;
  noFlags.quantiser = 3, noFlags.size_bits = 300, noFlags.residual_bits = 200, noFlags.mv_bits = 50;
  Mpeg2MbInfo& forward = picture.Mb(2, 0);
  forward.modes = kForward | kMotion2;
  forward.forward[0] = 2, forward.forward[1] = 12;
  forward.quantiser = 3, forward.size_bits = 50, forward.residual_bits = 10, forward.mv_bits = 30;
  ASSERT_EQ(rig.Show(picture), S_OK);
  FrameStatistics s;
  ASSERT_EQ(rig.view.GetStatistics(&s), S_OK);
  EXPECT_EQ(s.mbCount, 3);
  EXPECT_EQ(std::tuple(s.maxMvX, s.maxMvXAddress, s.maxMvY, s.maxMvYAddress), std::tuple(11, 1, 12, 2));
  EXPECT_EQ(std::tuple(s.minMvX, s.minMvXAddress, s.minMvY, s.minMvYAddress), std::tuple(-7, 1, -3, 1));
  EXPECT_EQ(std::tuple(s.maxMbBits, s.maxMbBitsAddress), std::tuple(300, 1));
  // Addresses 1 and 2 share the smallest quantiser, 3, and the later one is reported; the maxima
  // keep the first.
  EXPECT_EQ(std::tuple(s.maxQp, s.maxQpAddress, s.minQp, s.minQpAddress), std::tuple(5, 0, 3, 2));
  // The sums are 100 + 300 + 50, 60 + 200 + 10 and 20 + 50 + 30. The coefficient figure comes from
  // residual_bits, not from the remainder the macroblock text prints.
  EXPECT_EQ(std::tuple(s.pictureBits, s.coefficientBits, s.mvBits, s.intraPredBits), std::tuple(450, 270, 100, 0));
  // 270 of 450 bits are 60 percent, and the 100 vector bits are 22.222 percent.
  EXPECT_FLOAT_EQ(s.coefficientPercent, 60.0f);
  EXPECT_NEAR(s.mvPercent, 22.222f, 0.001f);
  EXPECT_EQ(s.intraPredPercent, 0.0f);
  EXPECT_EQ(rig.view.GetStatistics(nullptr), E_POINTER);
}

// Covers both ends of the sums: a total of zero, by which the percentages cannot be divided, and a
// total too large for 32 bits.
TEST(Mpeg2ViewTexts, StatisticsOfEmptyAndOverfullPicturesStayFinite) {
  ViewRig rig;
  BuiltPicture empty(2, 1);
  ASSERT_EQ(rig.Show(empty), S_OK);
  FrameStatistics s;
  ASSERT_EQ(rig.view.GetStatistics(&s), S_OK);
  EXPECT_EQ(std::tuple(s.pictureBits, s.coefficientPercent, s.mvPercent), std::tuple(0, 0.0f, 0.0f));
  BuiltPicture full(2, 1);
  // Two macroblocks already pass the 32-bit limit; the totals must stop at INT32_MAX and not wrap
  // round to a negative number.
  for (Mpeg2MbInfo& mb : full.mbs) mb.size_bits = mb.residual_bits = mb.mv_bits = INT32_MAX;
  ASSERT_EQ(rig.Show(full), S_OK);
  FrameStatistics f;
  ASSERT_EQ(rig.view.GetStatistics(&f), S_OK);
  EXPECT_EQ(std::tuple(f.pictureBits, f.coefficientBits, f.mvBits), std::tuple(INT32_MAX, INT32_MAX, INT32_MAX));
  EXPECT_TRUE(std::isfinite(f.mvPercent));
}

// One row of the description table: the change is made to a freshly built picture before it is
// shown, and the check gets whatever the view then filled in, even when the call failed.
struct DescriptionCase {
  const char* what;
  std::function<void(BuiltPicture&)> change;
  std::function<void(const StreamDescription&)> check;
  // Rows that leave this out expect success.
  HRESULT result = S_OK;
};

TEST(Mpeg2ViewTexts, StreamDescription) {
  // The first case changes nothing and fixes the values the built sequence gives. Each later case
  // alters the fields under test and checks only what depends on them.
  const DescriptionCase cases[] = {
      {"the built sequence", [](BuiltPicture&) {},
       [](const StreamDescription& d) {
         EXPECT_EQ(d.videoStreamType, "MPEG2");
         EXPECT_EQ(std::tuple(d.width, d.height), std::tuple(32, 48));
         EXPECT_EQ(d.declaredFrameRate, 25.0);
         EXPECT_EQ(d.declaredBitrate, 400000);
         EXPECT_EQ(d.aspectRatio, "4:3");
         EXPECT_EQ(d.interlace, "yes");
         EXPECT_EQ(d.profileLevel, "Main:Main");
       }},
      {"frame_rate_code 0", [](BuiltPicture& p) { p.info.sequence_header.frame_rate_code = 0; },
       [](const StreamDescription& d) { EXPECT_EQ(d.declaredFrameRate, 0.0); }},
      {"frame_rate_code 9", [](BuiltPicture& p) { p.info.sequence_header.frame_rate_code = 9; },
       [](const StreamDescription& d) { EXPECT_EQ(d.declaredFrameRate, 0.0); }},
      {"frame_rate_code 4", [](BuiltPicture& p) { p.info.sequence_header.frame_rate_code = 4; },
       [](const StreamDescription& d) { EXPECT_EQ(d.declaredFrameRate, 29.97); }},
      {"aspect 1", [](BuiltPicture& p) { p.info.sequence_header.aspect_ratio_information = 1; },
       [](const StreamDescription& d) { EXPECT_EQ(d.aspectRatio, "square pel"); }},
      {"aspect 5", [](BuiltPicture& p) { p.info.sequence_header.aspect_ratio_information = 5; },
       [](const StreamDescription& d) { EXPECT_EQ(d.aspectRatio, "unspecified"); }},
      {"aspect -1", [](BuiltPicture& p) { p.info.sequence_header.aspect_ratio_information = -1; },
       [](const StreamDescription& d) { EXPECT_EQ(d.aspectRatio, "unspecified"); }},
      {"0x48", [](BuiltPicture& p) { p.info.sequence_extension.profile_and_level_indication = 0x48; },
       [](const StreamDescription& d) { EXPECT_EQ(d.profileLevel, "Main:Main"); }},
      {"4:2:2 at High level", [](BuiltPicture& p) { p.info.sequence_extension.profile_and_level_indication = 0x82; },
       [](const StreamDescription& d) { EXPECT_EQ(d.profileLevel, "422:Main"); }},
      {"0x9F", [](BuiltPicture& p) { p.info.sequence_extension.profile_and_level_indication = 0x9F; },
       [](const StreamDescription& d) { EXPECT_EQ(d.profileLevel, "incorrect:Main"); }},
      {"0xFF", [](BuiltPicture& p) { p.info.sequence_extension.profile_and_level_indication = 0xFF; },
       [](const StreamDescription& d) { EXPECT_EQ(d.profileLevel, "incorrect:Main"); }},
      {"negative", [](BuiltPicture& p) { p.info.sequence_extension.profile_and_level_indication = -2; },
       [](const StreamDescription& d) { EXPECT_EQ(d.profileLevel, "incorrect:reserved"); }},
      {"progressive", [](BuiltPicture& p) { p.info.sequence_extension.progressive_sequence = 1; },
       [](const StreamDescription& d) { EXPECT_EQ(d.interlace, "no"); }},
      {"no sequence extension", [](BuiltPicture& p) { p.info.sequence_extension_present = 0; },
       [](const StreamDescription& d) {
         // Interlacing is read from the sequence extension; without one the answer is "no",
         // although the unchanged picture answers "yes".
         EXPECT_EQ(d.interlace, "no");
         EXPECT_EQ(d.profileLevel, "unspecified");
       }},
      {"MPEG-1", [](BuiltPicture& p) { p.info.mpeg2 = 0, p.info.sequence_extension_present = 0; },
       [](const StreamDescription& d) { EXPECT_EQ(d.videoStreamType, "MPEG1"); }},
      {"bit rate with its extension",
       [](BuiltPicture& p) {
         // The extension supplies the bits above the header's 18: 1 * 262144 + 262143 = 524287, in
         // units of 400 bits per second.
         p.info.sequence_header.bit_rate_value = 0x3FFFF;
         p.info.sequence_extension.bit_rate_extension = 1;
       },
       [](const StreamDescription& d) { EXPECT_EQ(d.declaredBitrate, 524287 * 400); }},
      {"bit rate beyond 32 bits",
       [](BuiltPicture& p) {
         // All 30 bits are set: 1073741823 * 400 is about 429 thousand million, so the result is
         // held at INT32_MAX.
         p.info.sequence_header.bit_rate_value = 0x3FFFF;
         p.info.sequence_extension.bit_rate_extension = 0xFFF;
       },
       [](const StreamDescription& d) { EXPECT_EQ(d.declaredBitrate, INT32_MAX); }},
      {"sizes with their extensions",
       [](BuiltPicture& p) {
         // The extensions are the bits above the low 12: the width is 1 * 4096 + 0 = 4096 and the
         // height 2 * 4096 + 16 = 8208.
         p.info.sequence_header.horizontal_size_value = 0;
         p.info.sequence_extension.horizontal_size_extension = 1;
         p.info.sequence_header.vertical_size_value = 16;
         p.info.sequence_extension.vertical_size_extension = 2;
       },
       [](const StreamDescription& d) { EXPECT_EQ(std::tuple(d.width, d.height), std::tuple(4096, 8208)); }},
      {"no sequence header: kind and internal figures only",
       [](BuiltPicture& p) {
         p.info.sequence_header_present = 0;
         p.Mb(0, 0).size_bits = 80, p.Mb(1, 2).size_bits = 17;
         p.Mb(0, 0).mv_bits = 7, p.Mb(1, 1).mv_bits = 5;
       },
       [](const StreamDescription& d) {
         EXPECT_EQ(d.videoStreamType, "MPEG2");
         // The sizes add up to 80 + 17 = 97 bits, reported as 12 whole bytes. The vector sum, 7 +
         // 5 = 12, stays in bits, so the equal numbers are in different units.
         EXPECT_EQ(std::tuple(d.internalMbSizeSum, d.internalMvSizeSum), std::tuple(12, 12));
         EXPECT_EQ(d.width, 0);
         EXPECT_EQ(d.profileLevel, "");
       },
       E_FAIL},
  };
  for (const DescriptionCase& c : cases) {
    SCOPED_TRACE(c.what);
    ViewRig rig;
    BuiltPicture picture(2, 3);
    c.change(picture);
    // Showing must succeed in every case, the one without a sequence header included; only the
    // description call reports that.
    ASSERT_EQ(rig.Show(picture), S_OK);
    StreamDescription d;
    EXPECT_EQ(rig.view.GetFileInfoText(&d), c.result);
    c.check(d);
  }
}

TEST(Mpeg2ViewTexts, InterlaceAnswerIsTheSequencesAndSolidFieldsAlwaysApply) {
  ViewRig rig;
  // Before the first picture the answer is 0, so callers need not wait for one.
  EXPECT_EQ(rig.view.IsInterlacedPicture(), 0);
  EXPECT_TRUE(rig.view.UseSolidFields());
  BuiltPicture interlaced(1, 1);
  ASSERT_EQ(rig.Show(interlaced), S_OK);
  EXPECT_EQ(rig.view.IsInterlacedPicture(), 1);
  BuiltPicture progressive(1, 1);
  progressive.info.sequence_extension.progressive_sequence = 1;
  ASSERT_EQ(rig.Show(progressive), S_OK);
  EXPECT_EQ(rig.view.IsInterlacedPicture(), 0);
  BuiltPicture mpeg1(1, 1);
  mpeg1.info.sequence_extension_present = 0;
  // The interlaced picture is shown again first, so that the 0 for MPEG-1 has to come from that
  // picture and cannot be left over from the progressive one.
  ASSERT_EQ(rig.Show(interlaced), S_OK);
  EXPECT_EQ(rig.view.IsInterlacedPicture(), 1);
  ASSERT_EQ(rig.Show(mpeg1), S_OK);
  EXPECT_EQ(rig.view.IsInterlacedPicture(), 0);
  // Without a picture the last answer stays.
  ASSERT_EQ(rig.Show(interlaced), S_OK);
  EXPECT_EQ(rig.view.IsInterlacedPicture(), 1);
  // The decoder now hands out no picture. The result of the fetch is not looked at, since only the
  // remembered answer matters here.
  rig.decoder->GiveAddress(nullptr);
  rig.view.FetchPictureData();
  EXPECT_EQ(rig.view.IsInterlacedPicture(), 1);
  EXPECT_TRUE(rig.view.UseSolidFields());
}

}  // namespace
