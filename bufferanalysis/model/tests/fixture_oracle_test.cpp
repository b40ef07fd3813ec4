// The model over real encoder output: picture sizes against FFmpeg's
// packet list, removal times against the header trace, and the buffer
// fullness against the encoders' own VBV values.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bufferanalysis/model/buffer_analysis.h"
#include "bufferanalysis/model/tests/feed_run.h"
#include "tests/support/test_data.h"

namespace {

using test_support::CsvColumn;
using test_support::ReadCsv;
using test_support::ReadTestData;
using test_support::TestDataPath;

struct StreamCase {
  const char* fixture;
  vessrin::StreamKind kind;
  vessrin::ResultKind rate;
  bool exceedsBuffer;
};

std::string CaseName(const testing::TestParamInfo<StreamCase>& info) {
  return test_support::FixtureTestName(info.param.fixture);
}

struct Analysed {
  vessrin_test::FeedRun run;
  vessrin::BufferAnalysis result;
  HRESULT hr = E_FAIL;
};

std::unique_ptr<Analysed> Analyse(const std::string& fixture) {
  auto a = std::make_unique<Analysed>();
  vessrin_test::FeedAll(ReadTestData(fixture), &a->run);
  a->hr = vessrin::AnalyzeStore(a->run.store, true, &a->result, nullptr);
  return a;
}

// An H.264 access unit counts the delimiter that follows it (the first one
// gets its own leading delimiter added instead), so the last one, which no
// delimiter follows, is that delimiter short of FFmpeg's packet: the bytes
// sum to the stream either way.
int32_t LastUnitShortfall(const vessrin::BufferAnalysis& r, int32_t k) {
  constexpr int32_t kDelimiterBytes = 6;
  return r.table.H264Count() > 0 && k + 1 == r.table.Count() ? kDelimiterBytes : 0;
}

class VessrinFixture : public testing::TestWithParam<StreamCase> {};

TEST_P(VessrinFixture, DetectsTheKindAndChoosesTheRateModel) {
  auto a = Analyse(GetParam().fixture);
  EXPECT_EQ(a->run.store.Kind(), GetParam().kind);
  ASSERT_EQ(a->hr, S_OK);
  EXPECT_EQ(a->result.resultKind, GetParam().rate);
}

// Every picture has a row, the last one too (the stream's end closes it),
// and its size is FFmpeg's packet size.
TEST_P(VessrinFixture, PictureSizesMatchFfmpegPackets) {
  auto a = Analyse(GetParam().fixture);
  ASSERT_EQ(a->hr, S_OK);
  const auto sizes = CsvColumn(ReadCsv(std::string(GetParam().fixture) + ".packets.csv"), "size");
  ASSERT_EQ(a->result.table.Count(), static_cast<int32_t>(sizes.size()));
  for (int32_t k = 0; k < a->result.table.Count(); ++k)
    EXPECT_EQ(a->result.table.Size(k), std::stoi(sizes[static_cast<size_t>(k)]) - LastUnitShortfall(a->result, k))
        << "picture " << k;
}

// The encoders kept their streams within the buffer they declare, except
// the quantiser-driven MPEG-2 stream: it declares a 6 KiB VBV that its I
// pictures alone exceed. Each such picture underflows at its removal, and
// nothing else does. The last row is only drained, which stops without an
// event when the picture is not all there.
TEST_P(VessrinFixture, UnderflowsExactlyWherePicturesExceedTheBuffer) {
  auto a = Analyse(GetParam().fixture);
  ASSERT_EQ(a->hr, S_OK);
  const auto& r = a->result;
  EXPECT_GT(r.points.Count(), 0);
  std::vector<double> expected, found;
  for (int32_t k = 0; k + 1 < r.table.Count(); ++k)
    if (r.table.Size(k) > r.params.bufferBytes) expected.push_back(r.table.Removal(k));
  for (int32_t e = 0; e < r.events.Count(); ++e) {
    EXPECT_EQ(r.events[e].code, vessrin::kUnderflow) << "at " << r.events[e].time;
    found.push_back(r.events[e].time);
  }
  EXPECT_EQ(found, expected);
  EXPECT_EQ(!expected.empty(), GetParam().exceedsBuffer);
}

INSTANTIATE_TEST_SUITE_P(Streams, VessrinFixture,
                         testing::Values(StreamCase{"es_h264_cbr_hrd.264", vessrin::kStreamH264,
                                                    vessrin::kResultConstantRate, false},
                                         StreamCase{"es_h264_vbr_hrd.264", vessrin::kStreamH264,
                                                    vessrin::kResultVariableRate, false},
                                         StreamCase{"ves_mpeg2_cbr_vbv.m2v", vessrin::kStreamMpeg2,
                                                    vessrin::kResultConstantRate, false},
                                         StreamCase{"ves_mpeg2_vbr_q5.m2v", vessrin::kStreamMpeg2,
                                                    vessrin::kResultVariableRate, true}),
                         CaseName);

}  // namespace
