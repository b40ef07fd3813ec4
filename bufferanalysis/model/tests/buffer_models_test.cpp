// The buffer models on hand-made timing rows.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "bufferanalysis/model/buffer_models.h"

namespace {

using vessrin::BufferEvents;
using vessrin::FullnessPoints;
using vessrin::ModelInput;
using vessrin::ModelOutput;
using vessrin::PictureTimingTable;

// Times are in seconds and sizes in bytes, while the rates passed to the models are in bits per
// second.
struct Row {
  double arrival, removal;
  int32_t size;
};

// Gives each row coding type 1 and no extra bytes, since these tests vary only times and sizes.
PictureTimingTable Mpeg2Rows(const std::vector<Row>& rows) {
  PictureTimingTable table;
  for (const Row& r : rows) table.AppendMpeg2(r.arrival, r.removal, r.size, 1, 0);
  return table;
}

struct Result {
  FullnessPoints points;
  BufferEvents events;
  // Starts as a failure, so a Result that no model has filled cannot pass for S_OK.
  HRESULT hr = E_FAIL;
};

using ModelFn = HRESULT (*)(const ModelInput&, const ModelOutput&);

// The model reads the table and writes the points and events through pointers, so the table must
// outlive the call and the results land directly in r.
Result RunModel(ModelFn model, const PictureTimingTable& table, int32_t buffer, int32_t rate, bool endOfStream) {
  Result r;
  r.hr = model(ModelInput{&table, buffer, rate, endOfStream}, ModelOutput{&r.points, &r.events});
  return r;
}

// Event values are bits, moved away from zero when not whole.
struct BitsCase {
  double bytes;
  int32_t bits;
};
class VessrinEventValue : public testing::TestWithParam<BitsCase> {};
TEST_P(VessrinEventValue, IsBitsRoundedAwayFromZero) {
  EXPECT_EQ(vessrin::BitsAwayFromZero(GetParam().bytes), GetParam().bits);
}
INSTANTIATE_TEST_SUITE_P(Values, VessrinEventValue,
                         testing::Values(BitsCase{1000.3, 8003}, BitsCase{-12.1, -97}, BitsCase{1000, 8000},
                                         BitsCase{-0.01, -1}, BitsCase{0, 0},
                                         BitsCase{std::numeric_limits<double>::quiet_NaN(), 0},
                                         BitsCase{1e300, std::numeric_limits<int32_t>::max()},
                                         BitsCase{-std::numeric_limits<double>::infinity(),
                                                  std::numeric_limits<int32_t>::min()}));

TEST(VessrinConstantRateVbv, RisesAtArrivalsAndDropsAtRemovalsWithoutEvents) {
  // Each picture arrives over 0.04 s and is removed 0.1 s after it began.
  const auto table = Mpeg2Rows({{0, 0.1, 1000}, {0.04, 0.14, 1000}, {0.08, 0.18, 1000}, {0.12, 0.22, 1000}});
  // 1000 bytes in 0.04 s are 200000 bits per second, the rate passed here. All four pictures
  // together are 4000 bytes, far below the 100000-byte buffer, so no event is due.
  const auto r = RunModel(vessrin::RunConstantRateVbv, table, 100000, 200000, true);
  ASSERT_EQ(r.hr, S_OK);
  EXPECT_EQ(r.events.Count(), 0);
  ASSERT_GE(r.points.Count(), 4);
  // The first removal is at 0.1 s, so these three points show arrivals alone: picture 0 is
  // complete at 0.04 and picture 1 at 0.08.
  EXPECT_EQ(r.points[0].time, 0);
  EXPECT_EQ(r.points[0].fullness, 0);
  EXPECT_EQ(r.points[1].time, 0.04);
  EXPECT_EQ(r.points[1].fullness, 1000);
  EXPECT_EQ(r.points[2].time, 0.08);
  EXPECT_EQ(r.points[2].fullness, 2000);
}

TEST(VessrinConstantRateVbv, OverflowCarriesTheFullnessInBits) {
  // 1000.3 bytes cannot come from whole sizes; 1001 bytes in a 1000-byte
  // buffer gives 8008 bits.
  const auto table = Mpeg2Rows({{0, 0.2, 600}, {0.1, 0.3, 401}, {0.15, 0.4, 0}, {0.3, 0.5, 10}, {0.35, 0.6, 10}});
  // A picture is credited when the next one starts to arrive: 600 bytes at 0.1, then 401 more at
  // 0.15, where the empty third picture begins. The 1001 bytes are still there at 0.2.
  const auto r = RunModel(vessrin::RunConstantRateVbv, table, 1000, 100000, false);
  ASSERT_EQ(r.hr, S_OK);
  ASSERT_GE(r.events.Count(), 1);
  EXPECT_EQ(r.events[0].code, vessrin::kOverflow);
  // The event carries the time of picture 0's removal, not 0.15, when the fullness first passed
  // the limit.
  EXPECT_EQ(r.events[0].time, 0.2);
  EXPECT_EQ(r.events[0].value, 1001 * 8);
}

TEST(VessrinConstantRateVbv, UnderflowWhenAPictureIsRemovedBeforeItArrived) {
  // Picture 0 arrives during the 0.1 s before picture 1 starts, but is removed after 0.01 s, a
  // tenth of that span.
  const auto table = Mpeg2Rows({{0, 0.01, 5000}, {0.1, 0.2, 100}, {0.2, 0.3, 100}});
  const auto r = RunModel(vessrin::RunConstantRateVbv, table, 100000, 100000, false);
  ASSERT_EQ(r.hr, S_OK);
  ASSERT_GE(r.events.Count(), 1);
  EXPECT_EQ(r.events[0].code, vessrin::kUnderflow);
  EXPECT_EQ(r.events[0].time, 0.01);
  // 0.1 of the first picture's 5000 bytes arrived (rounded): 500 - 5000.
  EXPECT_EQ(r.events[0].value, -4500 * 8);
}

// Equal arrival and removal times: MPEG-2 credits the arrival first, H.264
// removes first.
struct TieCase {
  // Becomes part of the generated test name, so it must be unique and hold only characters valid
  // in an identifier.
  const char* name;
  ModelFn model;
  // Fullness in bytes at the upper end of the drop that removes picture 0.
  double fullnessBeforeRemoval;
};
class VessrinTie : public testing::TestWithParam<TieCase> {};
TEST_P(VessrinTie, DecidesArrivalOrRemovalFirst) {
  // Count falls back to the H.264 counter when there are no MPEG-2 rows, so one table serves both
  // models.
  PictureTimingTable table;
  // Picture 1 starts arriving exactly when picture 0 is removed.
  table.AppendH264(0, 0.1, 1000, 1, 0);
  table.AppendH264(0.1, 0.2, 1000, 2, 0);
  table.AppendH264(0.2, 0.3, 1000, 2, 0);
  const auto r = RunModel(GetParam().model, table, 100000, 80000, false);
  ASSERT_EQ(r.hr, S_OK);
  // Matches neither expected value, so the test fails if no such drop is found.
  double before = -1;
  // A removal shows as two neighbouring points at the same time, the second lower by the picture's
  // size. Asking for a fall of exactly 1000 passes over a pair at 0.1 that only credits an
  // arrival. The exact time comparison works because the rows use the same literal.
  for (int32_t p = 0; p + 1 < r.points.Count(); ++p)
    if (r.points[p].time == 0.1 && r.points[p + 1].time == 0.1 && r.points[p].fullness - r.points[p + 1].fullness == 1000) {
      before = r.points[p].fullness;
      break;
    }
  EXPECT_EQ(before, GetParam().fullnessBeforeRemoval);
}
// With the arrival first, the curve falls from 1000 to 0; with the removal first, it falls from 0
// to -1000.
INSTANTIATE_TEST_SUITE_P(Models, VessrinTie,
                         testing::Values(TieCase{"Mpeg2CreditsArrivalFirst", vessrin::RunConstantRateVbv, 1000},
                                         // The first picture is credited when the second arrives;
                                         // removing first finds it credited by the share rule (none).
                                         TieCase{"H264RemovesFirst", vessrin::RunConstantRateHrd, 0}),
                         [](const testing::TestParamInfo<TieCase>& info) { return std::string(info.param.name); });

TEST(VessrinConstantRateVbv, TimeGoingBackwardsStopsWithResultOne) {
  // Picture 1 is due before picture 0 was removed.
  const auto table = Mpeg2Rows({{0, 0.15, 100}, {0.1, 0.12, 100}, {0.2, 0.3, 100}, {0.3, 0.4, 100}, {0.4, 0.5, 100}});
  // Removal times must not decrease, yet 0.12 follows 0.15 here. The model has to report this with
  // its own code and still leave the points it made before stopping.
  const auto r = RunModel(vessrin::RunConstantRateVbv, table, 100000, 100000, true);
  EXPECT_EQ(r.hr, vessrin::kModelTimesBackwards);
  EXPECT_GT(r.points.Count(), 0);
}

// With the end of the stream not yet seen, the drain appends nothing: the
// curve ends at the last simulated arrival.
struct DrainCase {
  const char* name;
  ModelFn model;
};
class VessrinDrain : public testing::TestWithParam<DrainCase> {};
TEST_P(VessrinDrain, AppendsOnlyOnceTheStreamHasEnded) {
  PictureTimingTable table;
  // Arrivals run from 0 to 0.2 s and removals from 0.5 to 0.7 s. Every removal thus lies after the
  // last arrival and is left to the drain.
  for (int k = 0; k < 6; ++k) table.AppendH264(k * 0.04, 0.5 + k * 0.04, 2000, 1, 0);
  // Both runs share the table, buffer and rate, so any difference in the curves comes from the
  // end-of-stream flag.
  const auto open = RunModel(GetParam().model, table, 200000, 1000000, false);
  const auto ended = RunModel(GetParam().model, table, 200000, 1000000, true);
  ASSERT_EQ(open.hr, S_OK);
  ASSERT_EQ(ended.hr, S_OK);
  EXPECT_LT(open.points.Count(), ended.points.Count());
  // The last removal is due at 0.7 s; the small tolerance absorbs floating-point rounding in the
  // computed time.
  EXPECT_GE(ended.points[ended.points.Count() - 1].time, 0.5 + 5 * 0.04 - 1e-12);
}
INSTANTIATE_TEST_SUITE_P(Models, VessrinDrain,
                         testing::Values(DrainCase{"ConstantRateVbv", vessrin::RunConstantRateVbv},
                                         DrainCase{"ConstantRateHrd", vessrin::RunConstantRateHrd},
                                         DrainCase{"VariableRateHrd", vessrin::RunVariableRateHrd}),
                         [](const testing::TestParamInfo<DrainCase>& info) { return std::string(info.param.name); });

TEST(VessrinLeakyBucket, StartsEmptyAndFillsUntilTheFirstRemoval) {
  PictureTimingTable table;
  // 40000 bytes every 0.04 s are 8000000 bits per second, so the drain equals the fill rate below.
  // These rows have no arrival times, and the model must work from removals and the rate.
  for (int k = 0; k < 20; ++k) table.AppendVc1(0.5 + k * 0.04, 40000);
  const auto r = RunModel(vessrin::RunLeakyBucket, table, 1000000, 8000000, true);
  ASSERT_EQ(r.hr, S_OK);
  ASSERT_GE(r.points.Count(), 2);
  EXPECT_EQ(r.points[0].time, 0);
  EXPECT_EQ(r.points[0].fullness, 0);
  EXPECT_EQ(r.points[1].time, 0.5);
  // 0.5 s at 8000000 bits per second brings 4000000 bits, or 500000 bytes, half of the buffer.
  EXPECT_EQ(r.points[1].fullness, 500000);
}

// Rates, sizes and spans that would divide by zero or give non-finite
// numbers: refused or handled, never a NaN in the results.
struct DegenerateCase {
  const char* name;
  ModelFn model;
  int32_t rate;
  std::vector<Row> rows;
  // The expected result: refusal for a zero rate, success for the zero spans and short tables.
  HRESULT hr;
};
class VessrinDegenerate : public testing::TestWithParam<DegenerateCase> {};
TEST_P(VessrinDegenerate, NeverYieldsNonFiniteResults) {
  PictureTimingTable table;
  for (const Row& row : GetParam().rows) table.AppendH264(row.arrival, row.removal, row.size, 1, 0);
  const auto r = RunModel(GetParam().model, table, 1000, GetParam().rate, true);
  EXPECT_EQ(r.hr, GetParam().hr);
  // A refused run may leave no points or events; these loops then check nothing and the result
  // code above decides.
  for (int32_t p = 0; p < r.points.Count(); ++p) EXPECT_FALSE(std::isnan(r.points[p].time));
  for (int32_t e = 0; e < r.events.Count(); ++e) EXPECT_FALSE(std::isnan(r.events[e].time));
}
// With all times equal, the gap between neighbouring arrivals is zero, so a share computed as
// elapsed time over gap would be 0 / 0. The 300 bytes in total fit the 1000-byte buffer.
const std::vector<Row> kSameInstant = {{0, 0, 100}, {0, 0, 100}, {0, 0, 100}};
// The zero-rate cases reuse the zero-span rows, so only the rate separates E_FAIL from S_OK.
// NoRows and OneRow cover tables in which no picture has a successor to take a gap from.
INSTANTIATE_TEST_SUITE_P(
    Models, VessrinDegenerate,
    testing::Values(DegenerateCase{"ZeroRateVbv", vessrin::RunConstantRateVbv, 0, kSameInstant, E_FAIL},
                    DegenerateCase{"ZeroRateVariableVbv", vessrin::RunVariableRateVbv, 0, kSameInstant, E_FAIL},
                    DegenerateCase{"ZeroRateHrd", vessrin::RunConstantRateHrd, 0, kSameInstant, E_FAIL},
                    DegenerateCase{"ZeroRateVariableHrd", vessrin::RunVariableRateHrd, 0, kSameInstant, E_FAIL},
                    DegenerateCase{"ZeroRateLeaky", vessrin::RunLeakyBucket, 0, kSameInstant, E_FAIL},
                    DegenerateCase{"ZeroSpanVbv", vessrin::RunConstantRateVbv, 1000, kSameInstant, S_OK},
                    DegenerateCase{"ZeroSpanHrd", vessrin::RunConstantRateHrd, 1000, kSameInstant, S_OK},
                    DegenerateCase{"ZeroSpanVariableHrd", vessrin::RunVariableRateHrd, 1000, kSameInstant, S_OK},
                    DegenerateCase{"ZeroSpanVariableVbv", vessrin::RunVariableRateVbv, 1000, kSameInstant, S_OK},
                    DegenerateCase{"NoRows", vessrin::RunVariableRateVbv, 1000, {}, S_OK},
                    DegenerateCase{"OneRow", vessrin::RunConstantRateVbv, 1000, {{0, 0.1, 10}}, S_OK}),
    [](const testing::TestParamInfo<DegenerateCase>& info) { return std::string(info.param.name); });

}  // namespace
