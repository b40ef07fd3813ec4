// H.264 slices: their titles and fields, described with the parameter sets
// they were read with; pictures numbered as FFmpeg decodes them, also in
// transport streams; the same descriptions from program and transport
// streams as from the bare stream.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analyser/model/element_kind.h"
#include "analyser/model/h264_elements.h"
#include "analyser/model/tests/description_lines.h"
#include "analyser/model/tests/parsed_stream.h"
#include "spl/tests/h264_builder.h"
#include "spl/tests/mux_builder.h"
#include "tests/support/test_data.h"

namespace {

using namespace SPL_H264;
using model_test::HasLine;
using model_test::Layout;
using model_test::Lines;
using model_test::ParsedStream;
using model_test::Text;
namespace build = spl_test::h264;

// ---------------------------------------------------------------- slices

std::shared_ptr<const H264SliceContext> Context(const H264HdrSeqParSet& sps, const H264HdrPictParSet& pps) {
  // Copies both sets, so a test may go on changing its own and call this again. The slice element
  // takes the result as a bare pointer: a temporary Context(...).get() lasts until the end of the
  // full expression, so a test has to build the element and describe it in one expression or hold
  // the shared pointer in a variable.
  return std::make_shared<H264SliceContext>(
      H264SliceContext{std::make_shared<H264HdrSeqParSet>(sps), std::make_shared<H264HdrPictParSet>(pps)});
}

// A slice outside an IDR picture and not used for reference, unless told otherwise. The syntax has
// dec_ref_pic_marking() where nal_ref_idc is not 0, so a test that expects those lines has to pass
// a refIdc.
H264HdrSlice Slice(uint8_t type, uint8_t nalType = NalSlice, uint8_t refIdc = 0) {
  H264HdrSlice slice = build::MakeSlice(type);
  slice.nal_unit_type = nalType;
  slice.nal_ref_idc = refIdc;
  return slice;
}

// One slice type with the title expected for it. A COLORREF is 0x00BBGGRR, so 0x0000FF is red,
// 0xFF0000 blue and 0x00C800 green.
struct TitleCase {
  const char* name;
  uint8_t sliceType;
  uint8_t nalType;
  const char* title;
  COLORREF colour;
};

class H264SliceTitle : public testing::TestWithParam<TitleCase> {};

// The title line is three runs: the offset in eight hexadecimal digits, the type in its colour,
// and the picture number in a colour of its own whatever the type.
TEST_P(H264SliceTitle, NamesTheTypeInItsColourAndTheIdrPicturesInRed) {
  const TitleCase& c = GetParam();
  const H264HdrSeqParSet sps = build::MakeSeqParSet();
  const H264HdrPictParSet pps = build::MakePictParSet();
  const auto context = Context(sps, pps);
  // The context is held in a variable here because the element is used in later statements. The
  // picture count passed is 3 and the title reads # 2: counts start at 1, the numbers in titles at
  // 0.
  CH264HdrSliceElement element(0xBC, Slice(c.sliceType, c.nalType), context.get(), 3);
  CTextBlock block;
  element.Describe(block);
  const std::vector<CTextRun>& runs = block.Lines()[0].Runs();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].Text(), "0x000000BC");
  EXPECT_EQ(runs[1].Text(), c.title);
  EXPECT_EQ(runs[1].Colour(), c.colour);
  EXPECT_EQ(runs[2].Text(), "# 2");
  EXPECT_EQ(runs[2].Colour(), 0xAD49B6u);
}

INSTANTIATE_TEST_SUITE_P(
    Types, H264SliceTitle,
    testing::Values(TitleCase{"P", 0, NalSlice, "P slice ", 0xFF0000}, TitleCase{"B", 1, NalSlice, "B slice ", 0x00C800},
                    TitleCase{"I", 2, NalSlice, "I  slice ", 0x0000FF}, TitleCase{"SP", 3, NalSlice, "SP slice ", 0x0000FF},
                    TitleCase{"SI", 4, NalSlice, "SI slice ", 0xFF0000}, TitleCase{"AllP", 5, NalSlice, "P slice ", 0xFF0000},
                    TitleCase{"AllB", 6, NalSlice, "B slice ", 0x00C800},
                    TitleCase{"AllI", 7, NalSlice, "I  slice ", 0x0000FF},
                    TitleCase{"AllSP", 8, NalSlice, "SP slice ", 0x0000FF},
                    TitleCase{"AllSI", 9, NalSlice, "SI slice ", 0xFF0000},
                    // An unknown slice type has a white title; the view draws white text grey.
                    TitleCase{"Unknown", 10, NalSlice, "Unknown slice ", 0xFFFFFF},
                    TitleCase{"IdrP", 5, NalSliceIdr, "P slice ", 0x0000FF},
                    TitleCase{"IdrB", 1, NalSliceIdr, "B slice ", 0x0000FF},
                    TitleCase{"IdrI", 7, NalSliceIdr, "I  slice ", 0x0000FF}),
    [](const auto& info) { return std::string(info.param.name); });

// The syntax has field_pic_flag only where the sequence set clears frame_mbs_only_flag, and
// bottom_field_flag only where field_pic_flag is 1. The test goes through the three states in that
// order.
TEST(H264Slice, FieldFlagsFollowTheSequence) {
  H264HdrSeqParSet sps = build::MakeSeqParSet();
  const H264HdrPictParSet pps = build::MakePictParSet();
  H264HdrSlice slice = Slice(0);
  EXPECT_FALSE(HasLine(Text(CH264HdrSliceElement(0, slice, Context(sps, pps).get(), 1), true), "field_pic_flag = 0"));
  sps.frame_mbs_only_flag = 0;
  // The context is made again because it holds a copy taken before the flag changed. The text
  // searched for spans three lines, so it fixes their order, bracketed prefix and colour, and also
  // shows that no bottom_field_flag comes between field_pic_flag = 0 and pic_order_cnt_lsb.
  EXPECT_NE(Layout(CH264HdrSliceElement(0, slice, Context(sps, pps).get(), 1), true)
                .find("[6 0x646400]frame_num = 0\n[7 0x646400]field_pic_flag = 0\n[7 0x646400]pic_order_cnt_lsb = 0\n"),
            std::string::npos);
  slice.field_pic_flag = 1;
  slice.bottom_field_flag = 1;
  EXPECT_NE(Layout(CH264HdrSliceElement(0, slice, Context(sps, pps).get(), 1), true)
                .find("[7 0x646400]field_pic_flag = 1\n[8 0x646400]bottom_field_flag = 1\n"),
            std::string::npos);
}

// Picture order count type 1 codes deltas in place of pic_order_cnt_lsb. The second delta also
// needs pic_order_present_flag from the picture set, hence the flag set below.
TEST(H264Slice, PictureOrderTypeOneShowsItsDeltas) {
  H264HdrSeqParSet sps = build::MakeSeqParSet();
  sps.pic_order_cnt_type = 1;
  H264HdrPictParSet pps = build::MakePictParSet();
  pps.pic_order_present_flag = 1;
  H264HdrSlice slice = Slice(0);
  slice.delta_pic_order_cnt[0] = -4;
  slice.delta_pic_order_cnt[1] = 2;
  EXPECT_NE(Layout(CH264HdrSliceElement(0, slice, Context(sps, pps).get(), 1), true)
                .find("[7 0x646400]delta_pic_order_cnt[0] = -4\n[8 0x646400]delta_pic_order_cnt[1] = 2\n"),
            std::string::npos);
  // The type is still 1, but this flag says the deltas are not coded. The slice keeps its -4, so a
  // line shown from the slice's values alone would be caught.
  sps.delta_pic_order_always_zero_flag = 1;
  EXPECT_FALSE(HasLine(Text(CH264HdrSliceElement(0, slice, Context(sps, pps).get(), 1), true), "delta_pic_order_cnt[0] = -4"));
}

// SI and SP slices both have slice_qs_delta, but sp_for_switch_flag belongs to SP alone. Type 4 is
// SI; type 8 is SP, since 8 % 5 = 3.
TEST(H264Slice, SwitchingSlicesShowTheirQuantiserDelta) {
  const H264HdrSeqParSet sps = build::MakeSeqParSet();
  const H264HdrPictParSet pps = build::MakePictParSet();
  H264HdrSlice si = Slice(4);
  si.slice_qs_delta = -3;
  const std::string siLayout = Layout(CH264HdrSliceElement(0, si, Context(sps, pps).get(), 1), true);
  EXPECT_NE(siLayout.find("[6 0x646400]slice_qp_delta = 0\n[7 0x646400]slice_qs_delta = -3\n"), std::string::npos);
  EXPECT_EQ(siLayout.find("sp_for_switch_flag"), std::string::npos);
  H264HdrSlice sp = Slice(8);
  sp.sp_for_switch_flag = 1;
  sp.slice_qs_delta = 5;
  EXPECT_NE(Layout(CH264HdrSliceElement(0, sp, Context(sps, pps).get(), 1), true)
                .find("[8 0x646400]sp_for_switch_flag = 1\n[7 0x646400]slice_qs_delta = 5\n"),
            std::string::npos);
}

// Builds a slice in which several optional parts follow one another: redundant_pic_cnt from the
// picture set, the L1 count and second list flag because it is a B slice, the weights from
// weighted_bipred_idc, and the reference marking from nal_ref_idc 2.
TEST(H264Slice, RedundantCountAndBipredictiveWeightsFollowThePictureParameterSet) {
  const H264HdrSeqParSet sps = build::MakeSeqParSet();
  H264HdrPictParSet pps = build::MakePictParSet();
  pps.redundant_pic_cnt_present_flag = 1;
  // The value 1 means explicit weights for B slices, which is what puts pred_weight_table() in the
  // slice; weighted_pred_flag would do so for P and SP only.
  pps.weighted_bipred_idc = 1;
  pps.deblocking_filter_control_present_flag = 0;
  H264HdrSlice b = Slice(1, NalSlice, 2);
  b.redundant_pic_cnt = 3;
  b.num_ref_idx_active_override_flag = 1;
  b.num_ref_idx_L1_active_minus1 = 1;
  b.pred_weight_table.luma_log2_weight_denom = 5;
  b.dec_ref_pic_marking.adaptive_ref_pic_marking_mode_flag = 1;
  const std::string layout = Layout(CH264HdrSliceElement(0, b, Context(sps, pps).get(), 1), true);
  // The expected text is one unbroken run of lines, so a line missing, added or moved anywhere in
  // it makes the search fail. Outside an IDR picture the marking shows its adaptive flag, not the
  // two flags of an IDR picture.
  EXPECT_NE(layout.find("[7 0x646400]redundant_pic_cnt = 3\n"
                        "[7 0x646400]direct_spatial_mv_pred_flag = 0\n"
                        "[7 0x646400]num_ref_idx_active_override_flag = 1\n"
                        "[8 0x646400]num_ref_idx_L0_active_minus1 = 0\n"
                        "[9 0x646400]num_ref_idx_L1_active_minus1 = 1\n"
                        "[6 0x64C864]ref_pic_list_reordering():\n"
                        "[7 0x64C864]ref_pic_list_reordering_flag_l0 = 0\n"
                        "[7 0x64C864]ref_pic_list_reordering_flag_l1 = 0\n"
                        "[6 0x649664]pred_weight_table():\n"
                        "[7 0x649664]luma_log2_weight_denom = 5\n"
                        "[7 0x649664]chroma_log2_weight_denom = 0\n"
                        "[6 0x64AA64]dec_ref_pic_marking():\n"
                        "[7 0x64AA64]adaptive_ref_pic_marking_mode_flag = 1\n"
                        "[6 0x646400]slice_qp_delta = 0\n"),
            std::string::npos)
      << layout;
  // The picture set clears deblocking_filter_control_present_flag, so the slice has no deblocking
  // fields to show.
  EXPECT_EQ(layout.find("disable_deblocking_filter_idc"), std::string::npos);
}

TEST(H264Slice, DeblockingOffsetsOnlyWhenTheFilterIsNotOff) {
  const H264HdrSeqParSet sps = build::MakeSeqParSet();
  const H264HdrPictParSet pps = build::MakePictParSet();
  H264HdrSlice slice = Slice(2);
  // The value 1 switches the filter off. The alpha and beta offsets would come after this line, so
  // it has to be the last one.
  slice.disable_deblocking_filter_idc = 1;
  const std::vector<std::string> lines = Lines(Text(CH264HdrSliceElement(0, slice, Context(sps, pps).get(), 1), true));
  EXPECT_EQ(lines.back(), "disable_deblocking_filter_idc = 1");
}

// A null context stands for a slice whose sets were not found. Lines that depend on a set, such as
// field_pic_flag, the picture order count, the weights and the deblocking fields, are left out
// instead of guessed. idr_pic_id and the two marking flags remain, since they follow from the NAL
// unit type and nal_ref_idc of the slice itself.
TEST(H264Slice, WithoutItsParameterSetsShowsOnlyWhatNeedsNone) {
  H264HdrSlice slice = Slice(5, NalSliceIdr, 3);
  EXPECT_EQ(Text(CH264HdrSliceElement(0, slice, nullptr, 1), true),
            "0x00000000 P slice  # 0 \n"
            "first_mb_in_slice = 0 \n"
            "slice_type = 5 \n"
            "pic_parameter_set_id = 0 \n"
            "frame_num = 0 \n"
            "idr_pic_id = 0 \n"
            "num_ref_idx_active_override_flag = 0 \n"
            "ref_pic_list_reordering(): \n"
            "ref_pic_list_reordering_flag_l0 = 0 \n"
            "dec_ref_pic_marking(): \n"
            "no_output_of_prior_pics_flag = 0 \n"
            "long_term_reference_flag = 0 \n"
            "slice_qp_delta = 0 \n");
}

// Neither unit has anything to unfold, so opening it must not change its text.
TEST(H264Units, DelimitersAndFillerAreOneLineOpenOrClosed) {
  for (bool open : {false, true}) {
    EXPECT_EQ(Text(CH264HdrAccessUDElement(0x20, H264HdrAccessUD()), open), "0x00000020 H264 AUD \n");
    EXPECT_EQ(Text(CH264HdrFillerElement(0x30, H264HdrFiller()), open), "0x00000030 H264 Filler \n");
  }
}

// ---------------------------------------------------------------- the sets a slice was read with

// The slice descriptions of a parsed stream, open.
std::vector<std::string> SliceTexts(const ParsedStream& parsed) {
  // Texts come in the order of All(), so texts[i] describes the slice at index i of
  // parsed.All<CH264HdrSliceElement>().
  std::vector<std::string> texts;
  for (const CH264HdrSliceElement* e : parsed.All<CH264HdrSliceElement>()) texts.push_back(Text(*e, true));
  return texts;
}

// Both sequence sets have the same id, so the second takes the place of the first for later
// slices. The first slice must still be described with the set in force when it was read.
TEST(H264Context, ASliceKeepsTheSequenceParameterSetItWasReadWith) {
  H264HdrSeqParSet poc0 = build::MakeSeqParSet();
  H264HdrSeqParSet poc2 = poc0;
  poc2.pic_order_cnt_type = 2;
  const H264HdrPictParSet pps = build::MakePictParSet();
  H264HdrSlice first = build::MakeSlice(7);
  // With type 0 the slice shows this value; 6 differs from the default of 0, so the line can only
  // come from the value coded in the stream.
  first.pic_order_cnt_lsb = 6;
  const H264HdrSlice second = build::MakeSlice(7);
  ParsedStream parsed(build::Join({build::SeqParSetBytes(poc0), build::PictParSetBytes(pps),
                                   build::SliceBytes(first, poc0, pps, 0x65), build::SeqParSetBytes(poc2),
                                   build::PictParSetBytes(pps), build::SliceBytes(second, poc2, pps, 0x65)}));
  const std::vector<std::string> texts = SliceTexts(parsed);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_TRUE(HasLine(texts[0], "pic_order_cnt_lsb = 6")) << texts[0];
  // Type 2 derives the order from frame_num and codes no pic_order_cnt_lsb. Under the earlier set
  // the second slice would show this line with 0.
  EXPECT_FALSE(HasLine(texts[1], "pic_order_cnt_lsb = 0")) << texts[1];
  // The later set is described as it is, the earlier one as it was.
  const auto sets = parsed.All<CH264HdrSeqParSetElement>();
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_TRUE(HasLine(Text(*sets[0], true), "pic_order_cnt_type = 0"));
  EXPECT_TRUE(HasLine(Text(*sets[1], true), "pic_order_cnt_type = 2"));
}

// Here the picture set is replaced under the same id while the sequence set stays, so a change of
// the picture set alone has to give the later slice a new context.
TEST(H264Context, APictureParameterSetChangedBetweenSlicesChangesOnlyTheLaterSlices) {
  const H264HdrSeqParSet sps = build::MakeSeqParSet();
  H264HdrPictParSet deblocking = build::MakePictParSet();
  H264HdrPictParSet plain = deblocking;
  plain.deblocking_filter_control_present_flag = 0;
  H264HdrSlice slice = build::MakeSlice(7);
  ParsedStream parsed(build::Join({build::SeqParSetBytes(sps), build::PictParSetBytes(deblocking),
                                   build::SliceBytes(slice, sps, deblocking, 0x65), build::PictParSetBytes(plain),
                                   build::SliceBytes(slice, sps, plain, 0x65)}));
  const std::vector<std::string> texts = SliceTexts(parsed);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_TRUE(HasLine(texts[0], "disable_deblocking_filter_idc = 0"));
  EXPECT_FALSE(HasLine(texts[1], "disable_deblocking_filter_idc = 0"));
  const auto slices = parsed.All<CH264HdrSliceElement>();
  EXPECT_EQ(slices[0]->PictParSet()->deblocking_filter_control_present_flag, 1);
  EXPECT_EQ(slices[1]->PictParSet()->deblocking_filter_control_present_flag, 0);
}

// Two pairs of sets are in force at once, and the slices switch from one to the other and back.
// Picture set 5 names sequence set 1, so the middle slice must reach its sequence set through its
// picture set and not take the latest or the first one.
TEST(H264Context, SlicesNamingTwoPictureParameterSetsAreEachDescribedWithTheirOwn) {
  H264HdrSeqParSet main = build::MakeSeqParSet(0);
  H264HdrSeqParSet second = build::MakeSeqParSet(1);
  second.frame_mbs_only_flag = 0;
  const H264HdrPictParSet pps0 = build::MakePictParSet(0, 0);
  H264HdrPictParSet pps5 = build::MakePictParSet(5, 1);
  pps5.redundant_pic_cnt_present_flag = 1;
  H264HdrSlice a = build::MakeSlice(7, 0);
  H264HdrSlice b = build::MakeSlice(7, 5);
  b.redundant_pic_cnt = 2;
  ParsedStream parsed(build::Join({build::SeqParSetBytes(main), build::SeqParSetBytes(second),
                                   build::PictParSetBytes(pps0), build::PictParSetBytes(pps5),
                                   build::SliceBytes(a, main, pps0, 0x65), build::SliceBytes(b, second, pps5, 0x65),
                                   build::SliceBytes(a, main, pps0, 0x65)}));
  const std::vector<std::string> texts = SliceTexts(parsed);
  ASSERT_EQ(texts.size(), 3u);
  // The first and third slices use sets that allow neither line, so a context left over from the
  // middle slice would show up in the third.
  for (size_t i : {0u, 2u}) {
    EXPECT_FALSE(HasLine(texts[i], "field_pic_flag = 0")) << texts[i];
    EXPECT_FALSE(HasLine(texts[i], "redundant_pic_cnt = 0")) << texts[i];
  }
  EXPECT_TRUE(HasLine(texts[1], "field_pic_flag = 0")) << texts[1];
  EXPECT_TRUE(HasLine(texts[1], "redundant_pic_cnt = 2")) << texts[1];
  const auto slices = parsed.All<CH264HdrSliceElement>();
  EXPECT_EQ(slices[1]->SeqParSet()->seq_parameter_set_id, 1u);
  // Slices of one set share one context.
  EXPECT_EQ(slices[0]->context, slices[2]->context);
}

// ---------------------------------------------------------------- pictures against FFmpeg

class H264Pictures : public testing::TestWithParam<const char*> {};

// The expected types come from FFmpeg, one for each decoded picture in coding order. Walking the
// slices, a step in pictureCount marks a new picture, whose first slice is compared with the next
// type.
TEST_P(H264Pictures, NumbersThePicturesFFmpegDecodesWithTheirTypes) {
  ParsedStream parsed(GetParam());
  const std::vector<std::string> inCodingOrder = test_support::PictureTypesInCodingOrder(GetParam());
  const auto slices = parsed.All<CH264HdrSliceElement>();
  ASSERT_FALSE(slices.empty());
  int64_t pictures = 0;
  for (const CH264HdrSliceElement* slice : slices) {
    // The count may stay or rise by one. A skipped number or a step back would put the later
    // comparisons against the wrong pictures, so the test stops here.
    ASSERT_TRUE(slice->pictureCount == pictures || slice->pictureCount == pictures + 1);
    if (slice->pictureCount == pictures) continue;
    pictures = slice->pictureCount;
    // Keeps the index pictures - 1 below within the list if the parser counts more pictures than
    // were decoded.
    ASSERT_LE(pictures, static_cast<int64_t>(inCodingOrder.size()));
    const char* const kKinds[] = {"P", "B", "I", "P", "I"};  // SP and SI decode as P and I
    EXPECT_EQ(kKinds[slice->header.slice_type % 5], inCodingOrder[pictures - 1]) << "picture " << pictures - 1;
  }
  // The check in the loop catches too many pictures; this one catches too few.
  EXPECT_EQ(pictures, static_cast<int64_t>(inCodingOrder.size()));
  EXPECT_EQ(slices.front()->pictureCount, 1);
}

// The test names go through FixtureName because GoogleTest accepts only letters, digits and
// underscores there, and file names have a dot.
INSTANTIATE_TEST_SUITE_P(Fixtures, H264Pictures,
                         testing::Values("es_h264.264", "es_h264_poc2.264", "es_h264_slices8.264",
                                         "es_h264_high422.264", "es_h264_interlaced.264", "es_h264_hrd.264",
                                         "es_h264_444.264", "es_h264_cavlc_id3.264", "ts_h264_aac.ts",
                                         "ts_h264_slices_hrd.ts", "m2ts_h264_ac3.m2ts"),
                         [](const auto& info) { return model_test::FixtureName(info.param); });

TEST(H264Pictures, SlicesOfOnePictureShareItsNumber) {
  ParsedStream parsed("es_h264_slices8.264");
  const auto slices = parsed.All<CH264HdrSliceElement>();
  ASSERT_EQ(slices.size(), 400u);
  // With eight slices to a picture, indices 0 to 7 give 1 and index 8 gives 2; the 400 slices make
  // 50 pictures.
  for (size_t i = 0; i < slices.size(); ++i) EXPECT_EQ(slices[i]->pictureCount, static_cast<int64_t>(i / 8 + 1));
  // Index 21 is the sixth slice of the third picture: 21 / 8 + 1 = 3, shown as # 2. The search
  // starts after the type, which does not matter here.
  EXPECT_NE(Text(*slices[8 * 2 + 5], false).find(" slice  # 2 \n"), std::string::npos);
}

// ---------------------------------------------------------------- carried in a program stream

// The bare stream in PES packets of stream 0xE0, each behind a pack header.
std::vector<uint8_t> InProgramStream(const std::vector<uint8_t>& es, size_t packet) {
  // Cuts the stream every packet bytes without looking for start codes, so units may be split
  // between PES packets and the parser has to join them. The last packet takes what is left. The
  // packet size must not be 0, or the loop would not advance.
  std::vector<uint8_t> file;
  int64_t scr = 0;
  for (size_t at = 0; at < es.size(); at += packet) {
    const std::vector<uint8_t> payload(es.begin() + static_cast<std::ptrdiff_t>(at),
                                       es.begin() + static_cast<std::ptrdiff_t>(std::min(es.size(), at + packet)));
    for (const auto& part : {spl_test::PackHeader(scr += 1000), spl_test::PesPacket(0xE0, payload)})
      file.insert(file.end(), part.begin(), part.end());
  }
  return file;
}

// Each element's text without its offset run.
std::vector<std::string> H264Texts(const ParsedStream& parsed) {
  // Takes the H.264 kinds only: the container adds elements of its own, which the bare stream does
  // not have.
  std::vector<std::string> texts;
  for (int64_t i = 0; i < parsed.store.Count(); ++i) {
    const int32_t kind = parsed.store.GetKind(i);
    if (kind != kKindH264SeqParSet && kind != kKindH264PictParSet && kind != kKindH264SEI && kind != kKindH264Slice &&
        kind != kKindH264AccessUD && kind != kKindH264Filler)
      continue;
    // The offset run is 0x, eight digits and a space, 11 characters. It is cut off because the
    // same unit lies at another offset inside a container.
    texts.push_back(Text(*parsed.store.GetElement(i), true).substr(11));
  }
  return texts;
}

TEST(H264InProgramStream, DescribesEveryUnitAsTheBareStreamDoes) {
  for (const char* fixture : {"es_h264_hrd.264", "es_h264_interlaced.264"}) {
    const std::vector<uint8_t> es = test_support::ReadTestData(fixture);
    ParsedStream bare(es);
    ParsedStream carried(InProgramStream(es, 1500));
    const std::vector<std::string> expected = H264Texts(bare);
    // Without this, two empty lists would compare equal and the test would pass having read
    // nothing.
    ASSERT_GT(expected.size(), 100u);
    EXPECT_EQ(H264Texts(carried), expected) << fixture;
  }
}

TEST(H264InTransportStream, DescribesEveryUnitAsTheBareStreamOfTheSameBytes) {
  ParsedStream bare("es_h264_hrd.264");
  ParsedStream carried("ts_h264_slices_hrd.ts");
  const std::vector<std::string> expected = H264Texts(bare);
  // The exact count makes sure that the whole fixture was read before the lists are compared. The
  // slice titles hold picture numbers, so equal texts also mean equal numbering.
  ASSERT_EQ(expected.size(), 316u);
  EXPECT_EQ(H264Texts(carried), expected);
}

}  // namespace
