// H.264 pictures become entries: hand-built streams with what encoders at
// hand do not write (no VUI timing, frame doubling and tripling, field
// pairs, timing that yields no period, damaged order counts), indexed end to
// end.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "indexbuilder/sequence_h264.h"
#include "indexbuilder/tests/index_run.h"
#include "spl/h264/h264_hdr_sei.h"
#include "spl/tests/h264_builder.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace SPL_H264;
using namespace spl_test::h264;

enum Structure { Frame, Top, Bottom };

struct Pic {
  uint8_t nal;  // 0x65 IDR, 0x41 reference, 0x01 non-reference
  uint8_t type;  // slice_type
  uint32_t frameNum;
  uint32_t lsb;  // pic_order_cnt_lsb
  int32_t picStruct = -1;  // a picture timing SEI before it, when >= 0
  Structure structure = Frame;
  uint32_t pps = 0;
};

using Expect = index_test::ExpectedEntry;

struct Case {
  const char* name;
  std::function<void(H264HdrSeqParSet&)> sequence;
  std::vector<Pic> pics;
  std::vector<Expect> entries;
  // Pictures written before the parameter sets.
  size_t leading = 0;
};

// The stream, with the offset each picture's entry should carry: the first
// unit after the previous picture (the sets for the first, an SEI, or the
// slice itself).
std::vector<uint8_t> Build(const Case& c, std::vector<int64_t>* opens) {
  H264HdrSeqParSet seq = MakeSeqParSet();
  c.sequence(seq);
  const H264HdrSeqParSet sps = Parsed(seq);
  const H264HdrPictParSet pps0 = Parsed(MakePictParSet(0), &sps);
  const H264HdrPictParSet pps5 = Parsed(MakePictParSet(5), &sps);
  std::vector<uint8_t> bytes;
  uint32_t idrId = 0;
  for (size_t i = 0; i < c.pics.size(); ++i) {
    const Pic& p = c.pics[i];
    opens->push_back(static_cast<int64_t>(bytes.size()));
    if (i == c.leading) test_support::Append(bytes, Join({SeqParSetBytes(sps), PictParSetBytes(pps0, &sps)}));
    if (p.picStruct >= 0) {
      H264SeiPicTiming timing;
      timing.pic_struct = static_cast<uint32_t>(p.picStruct);
      timing.num_clock_ts = NumClockTS(timing.pic_struct);  // the writer codes as many flags
      test_support::Append(bytes, SeiBytes({{SeiPicTiming, PicTimingPayload(timing, sps)}}));
    }
    H264HdrSlice slice = MakeSlice(p.type, p.pps);
    slice.frame_num = p.frameNum;
    slice.pic_order_cnt_lsb = p.lsb;
    slice.field_pic_flag = p.structure != Frame;
    slice.bottom_field_flag = p.structure == Bottom;
    if ((p.nal & 0x1F) == 5 && p.structure != Bottom) ++idrId;
    slice.idr_pic_id = idrId;
    test_support::Append(bytes, SliceBytes(slice, sps, p.pps == 5 ? pps5 : pps0, p.nal));
  }
  return bytes;
}

class H264Pictures : public testing::TestWithParam<Case> {};

TEST_P(H264Pictures, BecomeNumberedTimedEntries) {
  const Case& c = GetParam();
  std::vector<int64_t> opens;
  index_test::ExpectIndexedEntries(Build(c, &opens), ".264", "AVC", opens, c.entries);
}

constexpr uint8_t kIdr = 0x65, kRef = 0x41, kNonRef = 0x01;
constexpr uint8_t P = 5, B = 6, I = 7;

// A delimiter opens an access unit: one whose slices cannot be read (they
// name a picture parameter set the stream never sends) lends the picture
// after it nothing, not even its offset.
TEST(H264Delimiters, OpenTheEntryOfThePictureAfterThem) {
  const H264HdrSeqParSet sps = Parsed(MakeSeqParSet());
  const H264HdrPictParSet pps = Parsed(MakePictParSet(0), &sps);
  const H264HdrPictParSet unsent = Parsed(MakePictParSet(5), &sps);
  std::vector<uint8_t> bytes;
  std::vector<int64_t> opens;
  test_support::Append(bytes, AccessUnitDelimiterBytes(0));
  test_support::Append(bytes, SliceBytes(MakeSlice(P, 5), sps, unsent, kRef));
  opens.push_back(static_cast<int64_t>(bytes.size()));
  test_support::Append(bytes, Join({AccessUnitDelimiterBytes(0), SeqParSetBytes(sps), PictParSetBytes(pps, &sps)}));
  H264HdrSlice idr = MakeSlice(I);
  idr.idr_pic_id = 1;
  test_support::Append(bytes, SliceBytes(idr, sps, pps, kIdr));
  opens.push_back(static_cast<int64_t>(bytes.size()));
  test_support::Append(bytes, AccessUnitDelimiterBytes(0));
  H264HdrSlice p = MakeSlice(P);
  p.frame_num = 1;
  p.pic_order_cnt_lsb = 2;
  test_support::Append(bytes, SliceBytes(p, sps, pps, kRef));
  index_test::ExpectIndexedEntries(bytes, ".264", "AVC", opens, {{0, 0, "IDR", 0}, {1, 1, "P", 400'000}});
}

// Lines of a frames-only sequence without VUI: 16 per map unit.
std::function<void(H264HdrSeqParSet&)> Lines(uint32_t lines) {
  return [lines](H264HdrSeqParSet& s) { s.pic_height_in_map_units_minus1 = lines / 16 - 1; };
}
// VUI with pic_struct and, when scale is not 0, timing.
std::function<void(H264HdrSeqParSet&)> Vui(uint32_t lines, uint32_t units, uint32_t scale) {
  return [=](H264HdrSeqParSet& s) {
    s.pic_height_in_map_units_minus1 = lines / 16 - 1;
    s.vui_parameters_present_flag = 1;
    s.vui.pic_struct_present_flag = 1;
    s.vui.timing_info_present_flag = scale != 0 || units != 0;
    s.vui.num_units_in_tick = units;
    s.vui.time_scale = scale;
  };
}
// Field pictures allowed; 18 map units are 576 lines.
void Fields(H264HdrSeqParSet& s) { s.frame_mbs_only_flag = 0; }

const std::vector<Pic> kThreeFrames = {{kIdr, I, 0, 0}, {kRef, P, 1, 2}, {kRef, P, 2, 4}};

INSTANTIATE_TEST_SUITE_P(
    Streams, H264Pictures,
    testing::Values(
        // Without VUI timing the period goes by the picture height.
        Case{"NoTiming288Lines", Lines(288), kThreeFrames,
             {{0, 0, "IDR", 0}, {1, 1, "P", 400'000}, {2, 2, "P", 800'000}}},
        Case{"NoTiming576Lines", Lines(576), kThreeFrames,
             {{0, 0, "IDR", 0}, {1, 1, "P", 400'000}, {2, 2, "P", 800'000}}},
        Case{"NoTiming1088Lines", Lines(1088), kThreeFrames,
             {{0, 0, "IDR", 0}, {1, 1, "P", 333'333}, {2, 2, "P", 666'666}}},
        // VUI timing: 2 ticks per frame.
        Case{"Timing50", Vui(1088, 1, 50), kThreeFrames,
             {{0, 0, "IDR", 0}, {1, 1, "P", 400'000}, {2, 2, "P", 800'000}}},
        // Timing that gives no period (a tick of 0, or one beyond 32 bits
        // of 100 ns) falls back to the default by height.
        Case{"TickOfZero", Vui(288, 0, 50), kThreeFrames,
             {{0, 0, "IDR", 0}, {1, 1, "P", 400'000}, {2, 2, "P", 800'000}}},
        Case{"ScaleOfZero", Vui(1088, 1, 0), kThreeFrames,
             {{0, 0, "IDR", 0}, {1, 1, "P", 333'333}, {2, 2, "P", 666'666}}},
        Case{"TickBeyond32Bits", Vui(288, 0xFFFFFFFF, 1), kThreeFrames,
             {{0, 0, "IDR", 0}, {1, 1, "P", 400'000}, {2, 2, "P", 800'000}}},
        // pic_struct stretches the picture it comes before: bottom-top stays
        // one frame, three fields 1.5, doubling 2, tripling 3.
        Case{"PicStructFactors", Vui(1088, 0, 0),
             {{kIdr, I, 0, 0, 4}, {kRef, P, 1, 2, 5}, {kRef, P, 2, 4, 7}, {kRef, P, 3, 6, 8}, {kRef, P, 4, 8, 0}},
             {{0, 0, "IDR", 0},
              {1, 1, "P", 333'333},
              {2, 2, "P", 833'333},
              {3, 3, "P", 1'499'999},
              {4, 4, "P", 2'499'998}}},
        // B pictures between their anchors; a non-IDR I picture opens a group
        // and the B pictures coded after it but shown before it join it.
        Case{"OpenGroup", Lines(288),
             {{kIdr, I, 0, 0}, {kRef, P, 1, 6}, {kNonRef, B, 2, 2}, {kNonRef, B, 2, 4}, {kRef, I, 2, 14},
              {kNonRef, B, 3, 8}, {kNonRef, B, 3, 10}, {kNonRef, B, 3, 12}},
             {{0, 0, "IDR", 0},
              {1, 3, "P", 1'200'000},
              {2, 1, "B", 400'000},
              {3, 2, "B", 800'000},
              {4, 7, "I", 2'800'000},
              {5, 4, "B", 1'600'000},
              {6, 5, "B", 2'000'000},
              {7, 6, "B", 2'400'000}}},
        // A field pair is one entry, at its first field, typed by it.
        Case{"FieldPairs", Fields,
             {{kIdr, I, 0, 0}, {kRef, I, 1, 2, -1, Top}, {kRef, P, 1, 3, -1, Bottom}, {kRef, P, 2, 4, -1, Top},
              {kRef, P, 2, 5, -1, Bottom}},
             {{0, 0, "IDR", 0}, {1, 1, "I", 400'000}, {3, 2, "P", 800'000}}},
        // An order count that jumps back puts the picture before the ones
        // coded ahead of it.
        Case{"OrderCountJumpsBack", Lines(288), {{kIdr, I, 0, 0}, {kRef, P, 1, 100}, {kRef, P, 2, 10}},
             {{0, 0, "IDR", 0}, {1, 2, "P", 800'000}, {2, 1, "P", 400'000}}},
        // Slices before the first parameter sets are read with the sets the
        // stream sends later (the probe found them): their picture is a
        // group of its own.
        Case{"SliceBeforeTheSets", Lines(288), {{kRef, P, 1, 2}, {kIdr, I, 0, 0}, {kRef, P, 1, 2}},
             {{0, 0, "P", 0}, {1, 1, "IDR", 400'000}, {2, 2, "P", 800'000}}, 1},
        // A slice naming a picture parameter set the stream never sent is
        // not read, so it is no picture.
        Case{"SliceOfAMissingSet", Lines(288), {{kIdr, I, 0, 0}, {kRef, P, 1, 2, -1, Frame, 5}, {kRef, P, 2, 4}},
             {{0, 0, "IDR", 0}, {2, 1, "P", 400'000}}}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

struct PeriodCase {
  const char* name;
  uint32_t lines, units, scale;
  SPL::PicturePeriod period;
};

class H264FramePeriod : public testing::TestWithParam<PeriodCase> {};

TEST_P(H264FramePeriod, OfASequence) {
  const PeriodCase& c = GetParam();
  H264HdrSeqParSet seq = MakeSeqParSet();
  (c.units || c.scale ? Vui(c.lines, c.units, c.scale) : Lines(c.lines))(seq);
  EXPECT_EQ(CSequenceH264::FramePeriodOf(Parsed(seq)), c.period);
}

INSTANTIATE_TEST_SUITE_P(Sequences, H264FramePeriod,
                         testing::Values(PeriodCase{"Lines288", 288, 0, 0, 400'000},
                                         PeriodCase{"Lines576", 576, 0, 0, 400'000},
                                         PeriodCase{"Lines1088", 1088, 0, 0, 333'333},
                                         PeriodCase{"Lines480", 480, 0, 0, 333'333},
                                         PeriodCase{"Ntsc", 480, 1001, 60000, SPL::PicturePeriod::OfRate(30'000, 1001)},
                                         PeriodCase{"Film", 1088, 1001, 48000, SPL::PicturePeriod::OfRate(24'000, 1001)},
                                         PeriodCase{"TickOfZero", 576, 0, 50, 400'000},
                                         PeriodCase{"ScaleOfZero", 1088, 1, 0, 333'333},
                                         PeriodCase{"PeriodOfZero", 1088, 1, 0xFFFFFFFF, 333'333},
                                         PeriodCase{"PeriodBeyond32Bits", 576, 0xFFFFFFFF, 1, 400'000}),
                         [](const testing::TestParamInfo<PeriodCase>& info) { return std::string(info.param.name); });

// A slice is read with the sets stored when it comes: one naming sets not
// stored (yet) is passed over, and the next one after a set that completes
// them is a picture; a picture set naming a sequence set not stored takes
// the slices after it out until that set comes.
enum class Unit { Sps0, Sps1, PpsOfSps0, PpsOfSps1, Slice };

struct SliceSetsCase {
  const char* name;
  std::vector<Unit> units;
  std::vector<int64_t> pictures;  // counted after each slice
};

class H264SliceSets : public testing::TestWithParam<SliceSetsCase> {};

TEST_P(H264SliceSets, AreTheSetsStoredWhenTheSliceComes) {
  const SliceSetsCase& c = GetParam();
  const H264HdrSeqParSet sps0 = Parsed(MakeSeqParSet(0));
  const H264HdrSeqParSet sps1 = Parsed(MakeSeqParSet(1));
  const H264HdrPictParSet ppsOf0 = Parsed(MakePictParSet(0, 0), &sps0);
  const H264HdrPictParSet ppsOf1 = Parsed(MakePictParSet(0, 1), &sps1);
  H264ParameterSets readWith;
  readWith.Store(sps0);
  readWith.Store(ppsOf0);
  CSequenceH264 builder(SPL::StreamID(), nullptr);
  builder.SetMode(1);
  std::vector<int64_t> counted;
  uint32_t idrId = 0;
  for (Unit unit : c.units) {
    switch (unit) {
      case Unit::Sps0: builder.OnH264Sps(0, sps0); break;
      case Unit::Sps1: builder.OnH264Sps(0, sps1); break;
      case Unit::PpsOfSps0: builder.OnH264Pps(0, ppsOf0); break;
      case Unit::PpsOfSps1: builder.OnH264Pps(0, ppsOf1); break;
      case Unit::Slice: {
        H264HdrSlice idr = MakeSlice(I);
        idr.idr_pic_id = idrId++;
        const std::vector<uint8_t> bytes = SliceBytes(idr, sps0, ppsOf0, kIdr);
        H264HdrSlice slice;
        ASSERT_TRUE(slice.ParseNal(bytes.data() + 4, static_cast<uint32_t>(bytes.size() - 4), readWith));
        builder.OnH264Slice(0, slice, kMissingTime);
        counted.push_back(builder.GetAccessUnitCount());
        break;
      }
    }
  }
  EXPECT_EQ(counted, c.pictures);
}

using enum Unit;
INSTANTIATE_TEST_SUITE_P(
    Orders, H264SliceSets,
    testing::Values(SliceSetsCase{"BothSetsFirst", {Sps0, PpsOfSps0, Slice, Slice}, {1, 2}},
                    SliceSetsCase{"PictureSetAfterASlice", {Sps0, Slice, PpsOfSps0, Slice}, {0, 1}},
                    SliceSetsCase{"SequenceSetAfterASlice", {PpsOfSps0, Slice, Sps0, Slice}, {0, 1}},
                    SliceSetsCase{"PictureSetNamingAnUnsentSequenceSet",
                                  {Sps0, PpsOfSps0, Slice, PpsOfSps1, Slice, Sps1, Slice, PpsOfSps0, Slice},
                                  {1, 1, 2, 3}}),
    [](const testing::TestParamInfo<SliceSetsCase>& info) { return std::string(info.param.name); });

// Streams send their sequence sets again before each IDR picture: a set
// sent again is the one stored, one with the same id that changed replaces
// it, and a set that cannot be read leaves the stored one. Pictures take
// the period of the set stored last, of whichever id.
enum class SeqSet { A, ChangedA, OtherId, DamagedA };

struct RepeatCase {
  const char* name;
  std::vector<SeqSet> sets;  // sent before each pair of an IDR and a P picture
  std::vector<Expect> entries;
};

class H264RepeatedSeqSets : public testing::TestWithParam<RepeatCase> {};

TEST_P(H264RepeatedSeqSets, TimeThePicturesBehindThem) {
  const RepeatCase& c = GetParam();
  H264HdrSeqParSet a = MakeSeqParSet(0), changedA = MakeSeqParSet(0), other = MakeSeqParSet(1);
  Vui(1088, 1, 50)(a);
  Vui(1088, 1, 60)(changedA);
  Vui(1088, 1001, 60000)(other);
  a = Parsed(a), changedA = Parsed(changedA), other = Parsed(other);
  const H264HdrPictParSet pps = Parsed(MakePictParSet(0), &a);
  std::vector<uint8_t> bytes;
  std::vector<int64_t> opens;
  uint32_t idrId = 0;
  for (SeqSet set : c.sets) {
    opens.push_back(static_cast<int64_t>(bytes.size()));
    switch (set) {
      case SeqSet::A: test_support::Append(bytes, SeqParSetBytes(a)); break;
      case SeqSet::ChangedA: test_support::Append(bytes, SeqParSetBytes(changedA)); break;
      case SeqSet::OtherId: test_support::Append(bytes, SeqParSetBytes(other)); break;
      case SeqSet::DamagedA: {
        // Cut inside the VUI: the set cannot be read.
        const std::vector<uint8_t> whole = SeqParSetBytes(a);
        test_support::Append(bytes, std::vector<uint8_t>(whole.begin(), whole.end() - 6));
        opens.back() = static_cast<int64_t>(bytes.size());  // it opens no picture
        break;
      }
    }
    test_support::Append(bytes, PictParSetBytes(pps, &a));
    H264HdrSlice idr = MakeSlice(I);
    idr.idr_pic_id = idrId++;
    test_support::Append(bytes, SliceBytes(idr, a, pps, kIdr));
    opens.push_back(static_cast<int64_t>(bytes.size()));
    H264HdrSlice p = MakeSlice(P);
    p.frame_num = 1;
    p.pic_order_cnt_lsb = 2;
    test_support::Append(bytes, SliceBytes(p, a, pps, kRef));
  }
  index_test::ExpectIndexedEntries(bytes, ".264", "AVC", opens, c.entries);
}

using enum SeqSet;
INSTANTIATE_TEST_SUITE_P(
    Streams, H264RepeatedSeqSets,
    testing::Values(
        RepeatCase{"Repeated",
                   {A, A, A},
                   {{0, 0, "IDR", 0},
                    {1, 1, "P", 400'000},
                    {2, 2, "IDR", 800'000},
                    {3, 3, "P", 1'200'000},
                    {4, 4, "IDR", 1'600'000},
                    {5, 5, "P", 2'000'000}}},
        RepeatCase{"ChangedWithTheSameId",
                   {A, ChangedA, ChangedA, A},
                   {{0, 0, "IDR", 0},
                    {1, 1, "P", 400'000},
                    {2, 2, "IDR", 800'000},
                    {3, 3, "P", 1'133'333},
                    {4, 4, "IDR", 1'466'667},
                    {5, 5, "P", 1'800'000},
                    {6, 6, "IDR", 2'133'333},
                    {7, 7, "P", 2'533'333}}},
        RepeatCase{"RepeatedAfterAnotherId",
                   {A, OtherId, A, OtherId},
                   {{0, 0, "IDR", 0},
                    {1, 1, "P", 400'000},
                    {2, 2, "IDR", 800'000},
                    {3, 3, "P", 1'133'667},
                    {4, 4, "IDR", 1'467'333},
                    {5, 5, "P", 1'867'333},
                    {6, 6, "IDR", 2'267'333},
                    {7, 7, "P", 2'601'000}}},
        RepeatCase{"DamagedBetween",
                   {A, ChangedA, DamagedA, A},
                   {{0, 0, "IDR", 0},
                    {1, 1, "P", 400'000},
                    {2, 2, "IDR", 800'000},
                    {3, 3, "P", 1'133'333},
                    {4, 4, "IDR", 1'466'667},
                    {5, 5, "P", 1'800'000},
                    {6, 6, "IDR", 2'133'333},
                    {7, 7, "P", 2'533'333}}}),
    [](const testing::TestParamInfo<RepeatCase>& info) { return std::string(info.param.name); });

}  // namespace
