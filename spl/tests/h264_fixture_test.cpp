// The H.264 fixtures of testdata/ against FFmpeg's view of them: every
// header field trace_headers printed, pictures (count, types, display order
// and where each access unit starts) and the stream's size and profile.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "spl/tests/h264_run.h"
#include "spl/tests/trace_oracle.h"
#include "tests/support/test_data.h"
#include "tests/support/test_seed.h"

namespace {

using namespace SPL_H264;
using namespace spl_test;

const char* const kFixtures[] = {"es_h264.264",           "es_h264_poc2.264",    "es_h264_slices8.264",
                                 "es_h264_high422.264",   "es_h264_interlaced.264", "es_h264_hrd.264",
                                 "es_h264_444.264",       "es_h264_cavlc_id3.264"};

const char* TraceName(E_H264StreamState state) {
  switch (state) {
    case SeqParSet: return "Sequence Parameter Set";
    case PictParSet: return "Picture Parameter Set";
    case SEI: return "Supplemental Enhancement Information";
    case Slice: return "Slice Header";
    case AccessUD: return "Access Unit Delimiter";
    case Filler: return "Filler Data";
  }
  return "?";
}

// trace_headers lines no header keeps: stop and alignment bits, payload
// padding, user data.
bool NotKept(const std::string& name) {
  for (const char* prefix : {"rbsp_stop_one_bit", "rbsp_alignment_zero_bit", "cabac_alignment_one_bit",
                             "bit_equal_to_one", "bit_equal_to_zero", "uuid_iso_iec_11578", "user_data_payload_byte"})
    if (name.starts_with(prefix)) return true;
  return false;
}

// One unit per NAL unit: trace_headers prints each SEI message as a unit of
// its own after the SEI's NAL header.
std::vector<TraceUnit> NalUnitsOf(const std::vector<TraceUnit>& traced) {
  std::vector<TraceUnit> units;
  for (const TraceUnit& unit : traced) {
    const bool continues = !units.empty() && (unit.fields.empty() || unit.fields[0].first != "forbidden_zero_bit");
    if (!continues) units.push_back({unit.name, {}});
    for (const auto& field : unit.fields)
      if (!NotKept(field.first)) units.back().fields.push_back(field);
  }
  return units;
}

class H264Fixture : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    bytes_ = test_support::ReadTestData(GetParam());
    ASSERT_FALSE(bytes_.empty());
    events_ = RunH264(bytes_);
    for (const auto& e : events_)
      if (e.state == Slice && e.newPicture) pictures_.push_back(&e);
  }
  std::string Oracle(const char* kind) const { return std::string(GetParam()) + kind; }

  std::vector<uint8_t> bytes_;
  std::vector<H264Event> events_;
  std::vector<const H264Event*> pictures_;  // the first slice of each picture
};

TEST_P(H264Fixture, EveryHeaderFieldMatchesTraceHeaders) {
  const std::vector<TraceUnit> units = NalUnitsOf(ReadTrace(Oracle(".trace.txt"), {}));
  ASSERT_EQ(events_.size(), units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "unit " << i << ": " << Describe(events_[i]));
    ASSERT_EQ(units[i].name, TraceName(events_[i].state));
    EXPECT_EQ(SyntaxFields(events_[i]), units[i].fields);
  }
}

TEST_P(H264Fixture, PicturesMatchFFmpegsFramesInCountTypeAndDisplayOrder) {
  const auto frames = test_support::ReadCsv(Oracle(".frames.csv"));
  const auto coded = test_support::CsvColumn(frames, "coded_picture_number");
  const auto types = test_support::CsvColumn(frames, "pict_type");
  ASSERT_EQ(pictures_.size(), coded.size());
  // Decoding-order indexes sorted by our display numbers give FFmpeg's
  // output order.
  std::vector<size_t> order(pictures_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [this](size_t a, size_t b) { return pictures_[a]->pictureNumber < pictures_[b]->pictureNumber; });
  for (size_t row = 0; row < coded.size(); ++row) {
    EXPECT_EQ(std::to_string(order[row]), coded[row]) << "output row " << row;
    const auto& slice = std::get<H264HdrSlice>(pictures_[std::stoul(coded[row])]->header);
    EXPECT_EQ(std::string(1, "PBISS"[slice.Kind()]), types[row]) << "output row " << row;
  }
}

// An access unit starts at the first unit after the previous picture's
// slices: a delimiter, a parameter set, an SEI, or the picture's own first
// slice.
TEST_P(H264Fixture, AccessUnitsStartWhereFFmpegsPacketsStart) {
  std::vector<std::string> starts;
  bool open = false;  // units of the next access unit have been seen, its slices not yet
  for (const auto& e : events_) {
    if (e.state != Slice) {
      if (!open) starts.push_back(std::to_string(e.offset));
      open = true;
    } else {
      if (e.newPicture && !open) starts.push_back(std::to_string(e.offset));
      open = false;
    }
  }
  EXPECT_EQ(starts, test_support::CsvColumn(test_support::ReadCsv(Oracle(".packets.csv")), "pos"));
}

TEST_P(H264Fixture, SequenceMatchesFFmpegsStream) {
  const auto streams = test_support::ReadCsv(Oracle(".streams.csv"));
  const auto first = std::find_if(events_.begin(), events_.end(), [](const auto& e) { return e.state == SeqParSet; });
  ASSERT_NE(first, events_.end());
  const auto& sps = std::get<H264HdrSeqParSet>(first->header);
  const uint64_t cropUnitY = (sps.ChromaArrayType() == 1 ? 2 : 1) * (sps.frame_mbs_only_flag ? 1 : 2);
  EXPECT_EQ(std::to_string(sps.PicWidthInMbs() * 16), test_support::CsvColumn(streams, "width").at(0));
  EXPECT_EQ(std::to_string(sps.FrameHeightInMbs() * 16 - cropUnitY * sps.frame_crop_bottom_offset),
            test_support::CsvColumn(streams, "height").at(0));
  EXPECT_EQ(std::to_string(sps.level_idc), test_support::CsvColumn(streams, "level").at(0));
  const std::map<std::string, int> profiles = {{"High", 100}, {"High 4:2:2", 122}, {"High 4:4:4 Predictive", 244},
                                               {"Main", 77}, {"Constrained Baseline", 66}};
  const std::string profile = test_support::CsvColumn(streams, "profile").at(0);
  ASSERT_TRUE(profiles.count(profile)) << profile;
  EXPECT_EQ(sps.profile_idc, profiles.at(profile));
  EXPECT_EQ(sps.GetFrameDuration(), 400'000) << "25 pictures per second";
}

// The same units, at the same offsets and with the same pictures, however
// the bytes arrive: in one go, in small reads of random sizes, or as
// container payload in pieces of 184 bytes (a transport packet's payload)
// or of random sizes. Headers cut by a piece boundary are completed.
TEST_P(H264Fixture, EveryReadingPathAnnouncesTheSameUnits) {
  const uint64_t seed = test_support::Seed();
  std::mt19937 rng(static_cast<uint32_t>(seed));
  auto random = [&rng](uint32_t max) { return [&rng, max] { return 1 + rng() % max; }; };
  auto sizes = [](std::vector<uint32_t> list) {
    return [list, i = size_t{0}]() mutable { return list[i++ % list.size()]; };
  };
  const std::vector<std::string> expected = Describe(events_);
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  EXPECT_EQ(Describe(RunH264(bytes_, {.nextChunk = random(4000)})), expected);
  EXPECT_EQ(Describe(RunH264(bytes_, {.bufferCapacity = 40000, .nextChunk = random(3000)})), expected);
  EXPECT_EQ(Describe(RunH264InPieces(bytes_, sizes({184}))), expected);
  EXPECT_EQ(Describe(RunH264InPieces(bytes_, random(300))), expected);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, H264Fixture, testing::ValuesIn(kFixtures),
                         [](const auto& info) { return FixtureTestName(info.param); });

}  // namespace
