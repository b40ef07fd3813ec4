// Caldrith's records from hand-built access units: what a damaged or
// hostile stream can put in front of them.

#include <gtest/gtest.h>

#include <random>

extern "C" {
#include <libavutil/frame.h>
}

#include "outside/caldrith/caldrith_records.h"
#include "spl/tests/h264_builder.h"
#include "tests/support/test_data.h"
#include "tests/support/test_seed.h"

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

// A stream's access units: each starts at the start code of a slice whose
// first_mb_in_slice is 0 (the first also holds the parameter sets).
std::vector<std::pair<size_t, size_t>> AccessUnits(const std::vector<uint8_t>& s) {
  std::vector<size_t> starts{0};
  bool slices = false;
  for (size_t i = 3; i + 1 < s.size(); ++i) {
    const int type = s[i] & 0x1F;
    if (s[i - 1] != 1 || s[i - 2] != 0 || s[i - 3] != 0 || (type != 1 && type != 5)) continue;
    if (slices && (s[i + 1] & 0x80)) starts.push_back(i - 3 - (i >= 4 && s[i - 4] == 0 ? 1 : 0));
    slices = true;
  }
  std::vector<std::pair<size_t, size_t>> units;
  for (size_t k = 0; k < starts.size(); ++k)
    units.emplace_back(starts[k], (k + 1 < starts.size() ? starts[k + 1] : s.size()) - starts[k]);
  return units;
}

// Temporal direct B pictures with bits flipped in their units, delivered in
// reverse order with every record asked: the co-located pictures are walked
// from kept units or taken from earlier records, and whatever the damage the
// indices stay within a list's range and nothing is read outside a unit.
TEST(CaldrithRecordsBadInput, FlippedUnitsLeaveTemporalDirectIndicesInRange) {
  const std::vector<uint8_t> clean = test_support::ReadTestData("es_h264_direct_temporal_ref3.264");
  const auto units = AccessUnits(clean);
  ASSERT_GT(units.size(), 10u);
  std::mt19937_64 random(test_support::Seed());
  const int iterations = test_support::Iterations(20);
  outside::CaldrithRecords records;
  AVFrame* frame = av_frame_alloc();
  for (int i = 0; i < iterations; ++i) {
    // The first pass is clean: every picture is walked whole.
    std::vector<uint8_t> stream = clean;
    for (int flips = i == 0 ? 0 : 1 + static_cast<int>(random() % 12); flips > 0; --flips) {
      const size_t at = 40 + random() % (stream.size() - 40);
      stream[at] ^= static_cast<uint8_t>(1u << (random() % 8));
    }
    records.Restart({});
    for (size_t u = 0; u < units.size(); ++u)
      records.KeepUnit(static_cast<int64_t>(u), {stream.data() + units[u].first, units[u].second});
    for (size_t u = units.size(); u-- > 0;) {
      frame->pts = static_cast<int64_t>(u);
      records.NextPicture(*frame);
      const auto* r = static_cast<const AvcPictureInfo*>(records.Record());
      ASSERT_NE(r, nullptr);
      if (i == 0) {
        EXPECT_EQ(r->available & outside::kCaldrithWalkedAvailable, outside::kCaldrithWalkedAvailable) << u;
      }
      for (int m = 0; r->mbs && m < r->width_mbs * r->height_mbs; ++m)
        for (const AvcMotionVector& v : r->mbs[m].mv) {
          EXPECT_GE(v.ref_idx, -1);
          EXPECT_LT(v.ref_idx, 32);
        }
    }
    if (HasFailure()) {
      ADD_FAILURE() << "seed " << test_support::Seed() << " iteration " << i;
      break;
    }
  }
  av_frame_free(&frame);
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
