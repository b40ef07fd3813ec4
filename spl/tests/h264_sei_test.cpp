// H.264 SEI units built bit by bit: message types and sizes with 0xFF
// bytes, unknown types stepped over by size, buffering period and picture
// timing read with the right sequence parameter set.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "spl/h264/h264_hdr_sei.h"
#include "spl/h264/h264_parameter_sets.h"
#include "spl/tests/h264_builder.h"

namespace {

using namespace SPL_H264;
using namespace spl_test::h264;

// A sequence whose VUI has what picture timing needs: pic_struct, and a NAL
// HRD with the given delay lengths when nalBits is not 0.
H264HdrSeqParSet TimedSeqParSet(uint32_t id, uint8_t nalBits, bool vclOnly = false) {
  H264HdrSeqParSet sps = MakeSeqParSet(id);
  sps.vui_parameters_present_flag = 1;
  sps.vui.timing_info_present_flag = 1;
  sps.vui.num_units_in_tick = 1;
  sps.vui.time_scale = 50;
  sps.vui.pic_struct_present_flag = 1;
  // With nalBits 0 no HRD is present, and picture timing then carries no delays at all; otherwise
  // the HRD goes into one of the two places, never both.
  if (nalBits) {
    H264HrdParameters& hrd = vclOnly ? sps.vui.vcl_hrd : sps.vui.nal_hrd;
    (vclOnly ? sps.vui.vcl_hrd_parameters_present_flag : sps.vui.nal_hrd_parameters_present_flag) = 1;
    // Value 1 means two CPB entries, which is why the buffering periods below are built with
    // nal_count 2.
    hrd.cpb_cnt_minus1 = 1;
    hrd.initial_cpb_removal_delay_length_minus1 = 17;
    // The two delays get different lengths so that swapping them is noticed: nalBits 12 gives 12
    // bits for the CPB delay and 14 for the DPB delay. nalBits can go up to 30, since the second
    // element is a 5-bit field.
    hrd.cpb_removal_delay_length_minus1 = static_cast<uint8_t>(nalBits - 1);
    hrd.dpb_output_delay_length_minus1 = static_cast<uint8_t>(nalBits + 1);
    hrd.time_offset_length = 7;
  }
  return Parsed(sps);
}

H264SeiPicTiming Timing(uint32_t picStruct, uint32_t cpbDelay = 0, uint32_t dpbDelay = 0) {
  H264SeiPicTiming pt;
  pt.pic_struct = picStruct;
  // The number of clock timestamp flags follows from pic_struct and is not sent itself; it is
  // filled in here so that the struct agrees with its pic_struct.
  pt.num_clock_ts = NumClockTS(picStruct);
  pt.cpb_removal_delay = cpbDelay;
  pt.dpb_output_delay = dpbDelay;
  return pt;
}

// Each test stores its sequence parameter sets in sets_ before parsing, since the layout of the
// timing messages depends on them.
class H264Sei : public testing::Test {
 protected:
  // Parses the unit from a block of exactly its size.
  bool Parse(const std::vector<uint8_t>& unit) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[unit.size()]);
    std::copy(unit.begin(), unit.end(), copy.get());
    return sei_.ParseInContext(copy.get(), static_cast<uint32_t>(unit.size()), sets_);
  }
  std::vector<uint32_t> Types() const {
    std::vector<uint32_t> types;
    for (const auto& m : sei_.messages) types.push_back(m.payloadType);
    return types;
  }

  H264ParameterSets sets_;
  H264HdrSEI sei_;
};

// x264 writes its settings as a user-data message of several hundred bytes:
// its size takes 0xFF bytes, which a reader must add up to find the next
// message.
TEST_F(H264Sei, SizesAbove254TakeFFBytesAndTheNextMessageIsFound) {
  const H264HdrSeqParSet sps = TimedSeqParSet(0, 0);
  sets_.Store(sps);
  // 600 is 255 + 255 + 90, so the size is sent as 0xFF 0xFF 0x5A.
  ASSERT_TRUE(Parse(SeiBytes({{5, std::vector<uint8_t>(600, 0x55)}, {1, PicTimingPayload(Timing(3), sps)}})));
  EXPECT_EQ(Types(), (std::vector<uint32_t>{5, 1}));
  EXPECT_EQ(sei_.messages[0].payloadSize, 600u);
  EXPECT_EQ(sei_.pic_timing.pic_struct, 3u);
  EXPECT_EQ(sei_.pic_timing.num_clock_ts, 2u);
  EXPECT_TRUE(sei_.HasPayloadType(1));
  EXPECT_FALSE(sei_.HasPayloadType(0));
}

TEST_F(H264Sei, UnknownTypesAreSteppedOverBySize) {
  const H264HdrSeqParSet sps = TimedSeqParSet(0, 20);
  sets_.Store(sps);
  H264SeiBufferingPeriod bp;
  bp.nal_count = 2;
  // The largest value of the 18-bit delay set up by TimedSeqParSet.
  bp.nal_initial_cpb_removal_delay[1] = 0x3FFFF;
  bp.nal_initial_cpb_removal_delay_offset[0] = 77;
  // Type 300 is sent as 0xFF and 45, so a reader that forgets the 0xFF would list 45 twice. Its
  // payload of 0xFF bytes would pass for the start of another long type if the size were not
  // honoured.
  ASSERT_TRUE(Parse(SeiBytes({{45, {1, 2, 3}}, {300, {0xFF, 0xFF}}, {0, BufferingPeriodPayload(bp, sps)}})));
  EXPECT_EQ(Types(), (std::vector<uint32_t>{45, 300, 0}));
  ASSERT_EQ(sei_.buffering_period.present, 1);
  EXPECT_EQ(sei_.buffering_period.nal_count, 2u);
  EXPECT_EQ(sei_.buffering_period.vcl_count, 0u);
  EXPECT_EQ(sei_.buffering_period.nal_initial_cpb_removal_delay[1], 0x3FFFFu);
  EXPECT_EQ(sei_.buffering_period.nal_initial_cpb_removal_delay_offset[0], 77u);
}

TEST_F(H264Sei, PicTimingDelaysTakeTheirLengthsFromTheVclHrdWhenOnlyThatIsPresent) {
  const H264HdrSeqParSet sps = TimedSeqParSet(0, 12, true);
  sets_.Store(sps);
  // 0xABC fills the 12 bits of the CPB delay and 0x2345 needs all 14 of the DPB delay, so a reader
  // with other lengths gets different values.
  ASSERT_TRUE(Parse(SeiBytes({{1, PicTimingPayload(Timing(0, 0xABC, 0x2345), sps)}})));
  EXPECT_EQ(sei_.pic_timing.cpb_removal_delay, 0xABCu);
  EXPECT_EQ(sei_.pic_timing.dpb_output_delay, 0x2345u);
}

// A buffering period names its SPS; picture timing after it in the same unit
// is read with that SPS, not with the one active before.
TEST_F(H264Sei, PicTimingAfterABufferingPeriodUsesTheSetItNames) {
  // Set 0 allows only 5 and 7 bits, at most 31 and 127, so 9000 and 15000 can come back only when
  // set 3 with its 14 and 16 bits is used.
  sets_.Store(TimedSeqParSet(0, 5));
  const H264HdrSeqParSet named = TimedSeqParSet(3, 14);
  sets_.Store(named);
  H264SeiBufferingPeriod bp;
  bp.seq_parameter_set_id = 3;
  bp.nal_count = 2;
  ASSERT_TRUE(Parse(SeiBytes({{0, BufferingPeriodPayload(bp, named)}, {1, PicTimingPayload(Timing(4, 9000, 15000), named)}})));
  EXPECT_EQ(Types(), (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(sei_.pic_timing.cpb_removal_delay, 9000u);
  EXPECT_EQ(sei_.pic_timing.dpb_output_delay, 15000u);
  EXPECT_EQ(sei_.pic_timing.pic_struct, 4u);
}

TEST_F(H264Sei, ClockTimestampsFullAndNestedWithASignedTimeOffset) {
  const H264HdrSeqParSet sps = TimedSeqParSet(0, 0);  // no HRD: 24-bit time_offset
  sets_.Store(sps);
  H264SeiPicTiming pt = Timing(5);
  pt.clock_timestamps[0].clock_timestamp_flag = 1;
  pt.clock_timestamps[0].full_timestamp_flag = 1;
  pt.clock_timestamps[0].counting_type = 4;
  pt.clock_timestamps[0].n_frames = 24;
  pt.clock_timestamps[0].seconds_value = 59;
  pt.clock_timestamps[0].minutes_value = 7;
  pt.clock_timestamps[0].hours_value = 23;
  // In 24 bits -5 is 0xFFFFFB; without sign extension it would read as 16777211.
  pt.clock_timestamps[0].time_offset = -5;
  // Entry 1 stays unset, so the reader has to step over a lone flag. Entry 2 uses the nested form,
  // where minutes follow only after seconds_flag and hours only after minutes_flag.
  pt.clock_timestamps[2].clock_timestamp_flag = 1;
  pt.clock_timestamps[2].seconds_flag = pt.clock_timestamps[2].minutes_flag = 1;
  pt.clock_timestamps[2].seconds_value = 1;
  pt.clock_timestamps[2].minutes_value = 2;
  pt.clock_timestamps[2].time_offset = 1000;
  ASSERT_TRUE(Parse(SeiBytes({{1, PicTimingPayload(pt, sps)}, {6, {0x84}}})));
  EXPECT_EQ(Types(), (std::vector<uint32_t>{1, 6}));
  const H264SeiPicTiming& read = sei_.pic_timing;
  EXPECT_EQ(read.num_clock_ts, 3u);
  EXPECT_FLOAT_EQ(read.frame_periods, 1.5f);
  EXPECT_EQ(read.clock_timestamps[0].hours_value, 23);
  EXPECT_EQ(read.clock_timestamps[0].time_offset, -5);
  EXPECT_EQ(read.clock_timestamps[1].clock_timestamp_flag, 0u);
  EXPECT_EQ(read.clock_timestamps[2].minutes_value, 2);
  EXPECT_EQ(read.clock_timestamps[2].hours_flag, 0u);
  EXPECT_EQ(read.clock_timestamps[2].time_offset, 1000);
}

// A pic_struct with the clock timestamp flags it calls for and the time it is shown, in frame
// periods: 6 is three fields, so three flags and 1.5 periods.
struct PicStructCase {
  uint32_t pic_struct;
  uint32_t clocks;
  float periods;
};

class H264PicStruct : public testing::TestWithParam<PicStructCase> {};

// One clock_timestamp_flag per NumClockTS: a wrong count shifts the message
// after it.
TEST_P(H264PicStruct, GivesTheClockTimestampCountAndDisplayPeriods) {
  H264ParameterSets sets;
  const H264HdrSeqParSet sps = TimedSeqParSet(0, 0);
  sets.Store(sps);
  // Two bytes are too few for the UUID of a type 5 message, but it is listed all the same, and the
  // check of the list size needs only that.
  const auto unit = SeiBytes({{1, PicTimingPayload(Timing(GetParam().pic_struct), sps)}, {5, {9, 9}}});
  H264HdrSEI sei;
  ASSERT_TRUE(sei.ParseInContext(unit.data(), static_cast<uint32_t>(unit.size()), sets));
  ASSERT_EQ(sei.messages.size(), 2u);
  EXPECT_EQ(sei.pic_timing.num_clock_ts, GetParam().clocks);
  EXPECT_FLOAT_EQ(sei.pic_timing.frame_periods, GetParam().periods);
}

INSTANTIATE_TEST_SUITE_P(Values, H264PicStruct,
                         testing::Values(PicStructCase{0, 1, 1.0f}, PicStructCase{2, 1, 1.0f},
                                         PicStructCase{4, 2, 1.0f}, PicStructCase{6, 3, 1.5f},
                                         PicStructCase{7, 2, 2.0f}, PicStructCase{8, 3, 3.0f}),
                         [](const auto& info) { return "PicStruct" + std::to_string(info.param.pic_struct); });

TEST_F(H264Sei, MessagesThatCannotBeReadAreLeftOutOfTheList) {
  H264HdrSeqParSet plain = Parsed(MakeSeqParSet(0));  // no VUI: no picture timing
  sets_.Store(plain);
  // This set is used only to write payloads and is never stored, so the reader knows just set 0,
  // which has no VUI.
  const H264HdrSeqParSet timed = TimedSeqParSet(1, 0);
  H264SeiBufferingPeriod unknown;
  unknown.seq_parameter_set_id = 9;  // never sent
  ASSERT_TRUE(Parse(SeiBytes({{1, PicTimingPayload(Timing(1), timed)},
                              {0, BufferingPeriodPayload(unknown, timed)},
                              {1, PicTimingPayload(Timing(12), timed)},
                              {4, {0xB5, 0, 0x31}}})));
  EXPECT_EQ(Types(), (std::vector<uint32_t>{4}));
  EXPECT_EQ(sei_.pic_timing.present, 0);
  EXPECT_EQ(sei_.buffering_period.present, 0);
}

TEST_F(H264Sei, AReservedPicStructIsNotListed) {
  const H264HdrSeqParSet sps = TimedSeqParSet(0, 0);
  sets_.Store(sps);
  // Here the stored set fits the message, so the reserved value 9 alone keeps it off the list.
  ASSERT_TRUE(Parse(SeiBytes({{1, PicTimingPayload(Timing(9), sps)}})));
  EXPECT_FALSE(sei_.HasPayloadType(1));
}

TEST_F(H264Sei, AMessageLongerThanTheUnitFailsTheUnit) {
  sets_.Store(TimedSeqParSet(0, 0));
  std::vector<uint8_t> unit = SeiBytes({{5, std::vector<uint8_t>(40, 0x11)}});
  // Offset 6 follows four start code bytes, the NAL header and the type.
  unit[6] = 200;  // the size byte: 200 bytes, 40 present
  // A size running past the unit leaves no next message to find, so the whole parse fails, where
  // an unreadable message of valid size is merely skipped.
  EXPECT_FALSE(Parse(unit));
  EXPECT_TRUE(sei_.messages.empty());
}

}  // namespace
