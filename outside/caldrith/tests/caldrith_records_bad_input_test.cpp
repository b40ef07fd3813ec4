// Caldrith's records from hand-built access units: what a damaged or
// hostile stream can put in front of them.

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include "outside/caldrith/caldrith_records.h"
#include "spl/tests/h264_builder.h"

namespace {

using namespace avc_records;
namespace h264 = spl_test::h264;

// The record of one access unit given as the picture with serial 0.
const AvcPictureInfo* RecordOf(outside::CaldrithRecords& records, const std::vector<uint8_t>& unit) {
  records.Restart({});
  records.KeepUnit(0, unit);
  AVFrame* frame = av_frame_alloc();
  frame->pts = 0;
  records.NextPicture(*frame);
  av_frame_free(&frame);
  return static_cast<const AvcPictureInfo*>(records.Record());
}

std::vector<uint8_t> IdrSlice(const SPL_H264::H264HdrSeqParSet& sps, const SPL_H264::H264HdrPictParSet& pps) {
  SPL_H264::H264HdrSlice slice = h264::MakeSlice(7, pps.pic_parameter_set_id);
  slice.nal_unit_type = 5;
  return h264::SliceBytes(slice, sps, pps, 0x65);
}

std::vector<uint8_t> RecoveryPointSei() {
  // recovery_frame_cnt 0, exact_match 1, broken_link 0, changing_slice_group_idc 0.
  return h264::SeiBytes({{6, {0xA0}}});
}

TEST(CaldrithRecordsBadInput, NoRecordBeforeTheFirstPicture) {
  outside::CaldrithRecords records;
  EXPECT_EQ(records.Record(), nullptr);
  records.KeepUnit(0, std::vector<uint8_t>{0, 0, 1, 0x65});
  EXPECT_EQ(records.Record(), nullptr);
}

TEST(CaldrithRecordsBadInput, ThirtyThirdSeiUnitIsCountedAndDropped) {
  const auto sps = h264::Parsed(h264::MakeSeqParSet(0));
  const auto pps = h264::Parsed(h264::MakePictParSet(0, 0), &sps);
  std::vector<uint8_t> unit = h264::Join({h264::SeqParSetBytes(sps), h264::PictParSetBytes(pps, &sps)});
  for (int i = 0; i < kAvcSeiSlots + 1; ++i) {
    const auto sei = RecoveryPointSei();
    unit.insert(unit.end(), sei.begin(), sei.end());
  }
  const auto slice = IdrSlice(sps, pps);
  unit.insert(unit.end(), slice.begin(), slice.end());
  outside::CaldrithRecords records;
  const AvcPictureInfo* r = RecordOf(records, unit);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->sei_count, kAvcSeiSlots);
  EXPECT_EQ(records.DroppedSeiUnits(), 1u);
  for (int i = 0; i < kAvcSeiSlots; ++i) EXPECT_EQ(r->sei[i].recovery_point.present, 1) << i;
  ASSERT_NE(r->slices, nullptr);
}

TEST(CaldrithRecordsBadInput, SeiPayloadSizeBeyondItsUnitFillsNothing) {
  const auto sps = h264::Parsed(h264::MakeSeqParSet(0));
  const auto pps = h264::Parsed(h264::MakePictParSet(0, 0), &sps);
  // user_data_unregistered claiming 200 bytes in a unit of 20.
  std::vector<uint8_t> payload = {5, 200};
  for (int i = 0; i < 17; ++i) payload.push_back(uint8_t(0x40 + i));
  payload.push_back(0x80);
  const auto sei = h264::NalUnit(h264::NalByte(0, 6), payload);
  const auto unit = h264::Join({h264::SeqParSetBytes(sps), h264::PictParSetBytes(pps, &sps), sei, IdrSlice(sps, pps)});
  outside::CaldrithRecords records;
  const AvcPictureInfo* r = RecordOf(records, unit);
  ASSERT_NE(r, nullptr);
  for (int i = 0; i < r->sei_count; ++i) {
    EXPECT_EQ(r->sei[i].user_data_unregistered.present, 0);
    EXPECT_LE(r->sei[i].user_data_unregistered.byte_count, 20);
  }
}

TEST(CaldrithRecordsBadInput, ParameterSetIdsOutOfRangeOrWithoutTheirSpsStayInvalid) {
  const auto sps = h264::Parsed(h264::MakeSeqParSet(0));
  const auto pps = h264::Parsed(h264::MakePictParSet(0, 0), &sps);
  auto farSps = h264::MakeSeqParSet(0);
  farSps.seq_parameter_set_id = 40;
  auto farPps = h264::MakePictParSet(0, 0);
  farPps.pic_parameter_set_id = 300;
  auto orphanPps = h264::MakePictParSet(7, 5);  // SPS 5 never sent
  const auto unit = h264::Join({h264::SeqParSetBytes(sps), h264::SeqParSetBytes(farSps), h264::PictParSetBytes(pps, &sps),
                                h264::PictParSetBytes(farPps, &sps), h264::PictParSetBytes(orphanPps, &sps),
                                IdrSlice(sps, pps)});
  outside::CaldrithRecords records;
  const AvcPictureInfo* r = RecordOf(records, unit);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->sps[0].valid, 1);
  for (int id = 1; id < kAvcSpsSlots; ++id) EXPECT_EQ(r->sps[id].valid, 0) << id;
  EXPECT_EQ(r->pps[0].valid, 1);
  EXPECT_EQ(r->pps[7].valid, 0) << "its SPS was never sent";
  for (int id = 1; id < kAvcPpsSlots; ++id) EXPECT_EQ(r->pps[id].valid, 0) << id;
}

TEST(CaldrithRecordsBadInput, SliceCutShortGivesNoSliceAndNoMacroblockPastIt) {
  const auto sps = h264::Parsed(h264::MakeSeqParSet(0));
  const auto pps = h264::Parsed(h264::MakePictParSet(0, 0), &sps);
  auto slice = IdrSlice(sps, pps);
  slice.resize(6);  // start code, NAL header and two bytes of the header
  const auto unit = h264::Join({h264::SeqParSetBytes(sps), h264::PictParSetBytes(pps, &sps), slice});
  outside::CaldrithRecords records;
  const AvcPictureInfo* r = RecordOf(records, unit);
  ASSERT_NE(r, nullptr);
  for (int i = 0; r->mbs && i < r->width_mbs * r->height_mbs; ++i) EXPECT_EQ(r->mbs[i].valid, 0);
}

// The walker runs only when the record is asked for: pictures delivered
// without a view asking cost no walk.
TEST(CaldrithRecordsBadInput, NothingIsWalkedUntilTheRecordIsAsked) {
  const auto sps = h264::Parsed(h264::MakeSeqParSet(0));
  const auto pps = h264::Parsed(h264::MakePictParSet(0, 0), &sps);
  const auto unit = h264::Join({h264::SeqParSetBytes(sps), h264::PictParSetBytes(pps, &sps), IdrSlice(sps, pps)});
  outside::CaldrithRecords records;
  records.Restart({});
  AVFrame* frame = av_frame_alloc();
  for (int64_t serial = 0; serial < 3; ++serial) {
    records.KeepUnit(serial, unit);
    frame->pts = serial;
    records.NextPicture(*frame);
  }
  av_frame_free(&frame);
  auto touched = [&] {
    const outside::CaldrithWalkCounts& n = records.WalkCounts();
    return n.pictures + n.errors + n.unsupported;
  };
  EXPECT_EQ(touched(), 0u);
  ASSERT_NE(records.Record(), nullptr);
  EXPECT_EQ(touched(), 1u);
  records.Record();  // built once per picture
  EXPECT_EQ(touched(), 1u);
}

// Slices whose parameter sets are missing and partitioned slices leave
// the walker's fields unavailable, each counted.
TEST(CaldrithRecordsBadInput, SlicesWithoutTheirSetsOrPartitionedAreCounted) {
  const auto sps = h264::Parsed(h264::MakeSeqParSet(0));
  const auto pps = h264::Parsed(h264::MakePictParSet(0, 0), &sps);
  const auto otherPps = h264::Parsed(h264::MakePictParSet(3, 0), &sps);
  auto partitionA = IdrSlice(sps, pps);
  partitionA[4] = 0x62;  // nal_unit_type 2, after the four-byte start code
  struct Case {
    const char* name;
    std::vector<uint8_t> unit;
    uint32_t errors, unsupported;
  };
  const Case cases[] = {
      {"PPS never sent", h264::Join({h264::SeqParSetBytes(sps), IdrSlice(sps, otherPps)}), 1, 0},
      {"data partition A", h264::Join({h264::SeqParSetBytes(sps), h264::PictParSetBytes(pps, &sps), partitionA}), 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    outside::CaldrithRecords records;
    const AvcPictureInfo* r = RecordOf(records, c.unit);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->available & outside::kCaldrithWalkedAvailable, 0u);
    EXPECT_EQ(records.WalkCounts().errors, c.errors);
    EXPECT_EQ(records.WalkCounts().unsupported, c.unsupported);
    if (c.unsupported) {
      EXPECT_EQ(records.WalkCounts().last_unsupported, h264walk::Unsupported::kDataPartitioning);
    }
  }
}

}  // namespace
