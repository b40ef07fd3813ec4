// AAC in LATM inside a transport stream (stream type 0x11): the LOAS test
// finds the format, so the PID counts as detected and the pre-scan need not
// wait for it; the audio gets no stream of its own.

#include <gtest/gtest.h>

#include <vector>

#include "indexbuilder/spl_variant/index_spl_options.h"
#include "spl/tests/feed.h"
#include "spl/tests/ts_recorder.h"
#include "spl/ts/ts_stream_pid.h"
#include "tests/support/test_data.h"

namespace {

struct LatmPidCase {
  const char* name;
  size_t bytes;  // of the fixture fed
};

class LatmPid : public testing::TestWithParam<LatmPidCase> {};

TEST_P(LatmPid, IsDetectedFromItsFirstConfig) {
  std::vector<uint8_t> ts = test_support::ReadTestData("ts_h264_latm.ts");
  ts.resize(std::min(ts.size(), GetParam().bytes));
  spl_test::TSProcessor processor;
  processor.GetStream().SetOptions(SPL_INDEX::IndexTSOptions());
  spl_test::Feed(processor, ts.data(), ts.size());
  SPL_TS::TSStreamPIDBase* audio = processor.GetStream().FindPIDStream(0x101);
  ASSERT_NE(audio, nullptr);
  EXPECT_TRUE(audio->IsDetected(false));
  // Every PID of the programme is detected: nothing holds the pre-scan.
  EXPECT_TRUE(processor.GetStream().IsDetected(false));
}

// The audio's first PES packet (TS packet 69) carries the config: the
// packets up to the next audio packet are enough, as is the whole file.
INSTANTIATE_TEST_SUITE_P(Fixture, LatmPid,
                         testing::Values(LatmPidCase{"FirstAudioPackets", 188 * 100},
                                         LatmPidCase{"WholeFile", SIZE_MAX}),
                         [](const testing::TestParamInfo<LatmPidCase>& info) { return std::string(info.param.name); });

}  // namespace
