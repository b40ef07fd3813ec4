// Pictures and their display order from built slice sequences: picture
// order count types 0, 1 and 2, wraps of the counters, IDR pictures and
// memory_management_control_operation 5, field pictures, several slices per
// picture and redundant pictures.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "spl/tests/h264_builder.h"
#include "spl/tests/h264_run.h"

namespace {

using namespace SPL_H264;
using namespace spl_test;
using namespace spl_test::h264;

enum Structure { Frame, Top, Bottom };

struct Pic {
  uint8_t nal;  // 0x65 IDR, 0x41 reference, 0x01 non-reference
  uint8_t type;
  uint32_t frameNum;
  uint32_t lsb = 0;
  Structure structure = Frame;
  bool resetAll = false;  // memory_management_control_operation 5
  uint32_t firstMb = 0;
  uint32_t redundant = 0;
};

struct PocCase {
  const char* name;
  std::function<void(H264HdrSeqParSet&)> sequence;
  std::vector<Pic> slices;
  std::vector<bool> newPicture;  // per slice
  std::vector<int64_t> number;   // per slice: the display number after it
  std::function<void(H264HdrPictParSet&)> picture = [](H264HdrPictParSet&) {};
};

// The name says it all in messages.
void PrintTo(const PocCase& c, std::ostream* os) { *os << c.name; }

class H264Pictures : public testing::TestWithParam<PocCase> {};

TEST_P(H264Pictures, StartAndAreNumberedInDisplayOrder) {
  H264HdrSeqParSet seq = MakeSeqParSet();
  GetParam().sequence(seq);
  const H264HdrSeqParSet sps = Parsed(seq);
  H264HdrPictParSet pic = MakePictParSet();
  GetParam().picture(pic);
  const H264HdrPictParSet pps = Parsed(pic, &sps);
  std::vector<uint8_t> bytes = Join({SeqParSetBytes(sps), PictParSetBytes(pps)});
  uint32_t idrId = 0;
  for (const Pic& p : GetParam().slices) {
    H264HdrSlice slice = MakeSlice(p.type);
    slice.first_mb_in_slice = p.firstMb;
    slice.frame_num = p.frameNum;
    slice.pic_order_cnt_lsb = p.lsb;
    slice.field_pic_flag = p.structure != Frame;
    slice.bottom_field_flag = p.structure == Bottom;
    slice.redundant_pic_cnt = p.redundant;
    if ((p.nal & 0x1F) == 5 && p.firstMb == 0) ++idrId;
    slice.idr_pic_id = idrId;
    if (p.resetAll) {
      slice.dec_ref_pic_marking.adaptive_ref_pic_marking_mode_flag = 1;
      slice.dec_ref_pic_marking.operations[0].memory_management_control_operation = 5;
    }
    test_support::Append(bytes, SliceBytes(slice, sps, pps, p.nal));
  }
  const auto events = RunH264(bytes);
  std::vector<bool> isNew;
  std::vector<int64_t> numbers;
  for (const auto& e : events) {
    if (e.state != Slice) continue;
    isNew.push_back(e.newPicture);
    numbers.push_back(e.pictureNumber);
  }
  EXPECT_EQ(isNew, GetParam().newPicture);
  EXPECT_EQ(numbers, GetParam().number);
}

void Lsb16(H264HdrSeqParSet& s) { s.log2_max_pic_order_cnt_lsb_minus4 = 0; }
void Lsb256(H264HdrSeqParSet& s) { s.log2_max_pic_order_cnt_lsb_minus4 = 4; }
void Fields(H264HdrSeqParSet& s) {
  s.frame_mbs_only_flag = 0;
  s.pic_height_in_map_units_minus1 = 8;
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, H264Pictures,
    testing::Values(
        // B pictures between P pictures; the lsb wraps at 16 between 18 and 14.
        PocCase{"Type0WithBPicturesAndAnLsbWrap", Lsb16,
                {{0x65, 7, 0, 0}, {0x41, 5, 1, 6}, {0x01, 6, 2, 2}, {0x01, 6, 2, 4}, {0x41, 5, 2, 12}, {0x01, 6, 3, 8},
                 {0x01, 6, 3, 10}, {0x41, 5, 3, 2}, {0x01, 6, 4, 14}, {0x01, 6, 4, 0}, {0x65, 7, 0, 0}},
                {true, true, true, true, true, true, true, true, true, true, true},
                {0, 6, 2, 4, 12, 8, 10, 18, 14, 16, 20}},
        PocCase{"IdrAfterCount14WithLsb16", Lsb16, {{0x65, 7, 0, 0}, {0x41, 5, 1, 6}, {0x41, 5, 2, 14}, {0x65, 7, 0, 0}},
                {true, true, true, true}, {0, 6, 14, 16}},
        // Counting restarts at an IDR picture: the numbers go on past the
        // largest count before it, however far below half the lsb range.
        PocCase{"IdrAfterCount100WithLsb256", Lsb256,
                {{0x65, 7, 0, 0}, {0x41, 5, 1, 50}, {0x41, 5, 2, 100}, {0x65, 7, 0, 0}, {0x41, 5, 1, 2}},
                {true, true, true, true, true}, {0, 50, 100, 102, 104}},
        // Non-reference pictures take frame_num of the next reference
        // picture; the count keeps rising across the frame_num wrap at 16.
        PocCase{"Type2AcrossTheFrameNumWrap",
                [](H264HdrSeqParSet& s) { s.pic_order_cnt_type = 2; },
                {{0x65, 7, 0}, {0x41, 5, 1}, {0x01, 5, 2}, {0x41, 5, 2}, {0x41, 5, 15}, {0x01, 5, 0}, {0x41, 5, 0},
                 {0x41, 5, 1}},
                {true, true, true, true, true, true, true, true}, {0, 2, 3, 4, 30, 31, 32, 34}},
        // Cycle of two offsets (2, 4), offset_for_non_ref_pic -1.
        PocCase{"Type1Cycle",
                [](H264HdrSeqParSet& s) {
                  s.pic_order_cnt_type = 1;
                  s.delta_pic_order_always_zero_flag = 1;
                  s.offset_for_non_ref_pic = -1;
                  s.num_ref_frames_in_pic_order_cnt_cycle = 2;
                  s.offset_for_ref_frame[0] = 2;
                  s.offset_for_ref_frame[1] = 4;
                },
                {{0x65, 7, 0}, {0x41, 5, 1}, {0x01, 6, 2}, {0x41, 5, 2}, {0x01, 6, 3}, {0x41, 5, 3}},
                {true, true, true, true, true, true}, {0, 2, 1, 6, 5, 8}},
        // Two slices per picture; a new IDR picture with another idr_pic_id.
        PocCase{"SeveralSlicesPerPicture", Lsb256,
                {{0x65, 7, 0, 0, Frame, false, 0}, {0x65, 7, 0, 0, Frame, false, 200}, {0x41, 5, 1, 4, Frame, false, 0},
                 {0x41, 5, 1, 4, Frame, false, 150}, {0x65, 7, 0, 0, Frame, false, 0}},
                {true, false, true, false, true}, {0, 0, 4, 4, 6}},
        // A picture that differs only in being a reference picture is another picture.
        PocCase{"ReferenceAndNonReferencePictureWithEqualFields", Lsb256,
                {{0x65, 7, 0, 0}, {0x41, 5, 1, 2}, {0x01, 5, 1, 2}}, {true, true, true}, {0, 2, 2}},
        // Field pairs: one picture each, numbered by the lower of their counts;
        // two non-reference pairs share a frame_num; an unpaired field.
        PocCase{"FieldPairs",
                [](H264HdrSeqParSet& s) {
                  Lsb256(s);
                  Fields(s);
                },
                {{0x65, 7, 0, 0, Top}, {0x41, 5, 0, 1, Bottom}, {0x41, 5, 1, 12, Top}, {0x41, 5, 1, 13, Bottom},
                 {0x01, 6, 2, 5, Bottom}, {0x01, 6, 2, 4, Top}, {0x01, 6, 2, 8, Top}, {0x01, 6, 2, 9, Bottom},
                 {0x41, 5, 2, 20, Top}, {0x41, 5, 3, 24, Top}},
                {true, false, true, false, true, false, true, false, true, true},
                {0, 0, 12, 12, 5, 4, 8, 8, 20, 24}},
        // After operation 5 the picture counts as 0 and later counts start
        // from it; the numbers go on rising.
        PocCase{"ResetAllOperation", Lsb256,
                {{0x65, 7, 0, 0}, {0x41, 5, 1, 4}, {0x41, 5, 2, 8, Frame, true}, {0x41, 5, 1, 4}, {0x01, 6, 2, 2}},
                {true, true, true, true, true}, {0, 4, 6, 10, 8}},
        // A redundant coded picture repeats the picture before it.
        PocCase{"RedundantPictureIsNoNewPicture", Lsb256,
                {{0x65, 7, 0, 0}, {0x65, 7, 0, 0, Frame, false, 0, 1}, {0x41, 5, 1, 2}}, {true, false, true},
                {0, 0, 2}, [](H264HdrPictParSet& p) { p.redundant_pic_cnt_present_flag = 1; }}),
    [](const auto& info) { return info.param.name; });

}  // namespace
