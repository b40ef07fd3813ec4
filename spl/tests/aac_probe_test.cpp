// The ADTS probe over hand-built frame runs: which runs make a chain of five
// frames, in strict and lenient mode, and where a buffering caller resumes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spl/aac/aac_stream_descriptor.h"
#include "spl/tests/audio_frames.h"
#include "spl/tests/ves_builder.h"

namespace {

using SPL_AAC::AACStreamDescriptor;
using namespace spl_test;

// Runs the ADTS probe once over each hand-built byte run and compares its verdict, the position it
// hands back and the configuration it stored with the values in the case. Detect leaves its
// results in the probe object, and the getters are read afterwards. Offsets count from the start
// of the run, with -1 standing for a null position because no real offset can equal it.
constexpr int kNone = -1;
constexpr int kLength = 100;

const std::vector<uint8_t> kFrame = AdtsFrame({.frameLength = kLength});
const std::vector<uint8_t> kMono = AdtsFrame({.channelConfiguration = 1, .frameLength = kLength});
const std::vector<uint8_t> kGap = {kAudioFiller};

struct ProbeCase {
  const char* name;
  std::vector<uint8_t> data;
  bool strict;
  bool detected;
  int resume;  // offset of the resume position, or kNone
};

class AacProbe : public testing::TestWithParam<ProbeCase> {};

TEST_P(AacProbe, FindsFiveFramesInARow) {
  const ProbeCase& c = GetParam();
  AACStreamDescriptor probe;
  EXPECT_EQ(probe.Detect(c.data.data(), static_cast<uint32_t>(c.data.size()), c.strict), c.detected);
  EXPECT_EQ(probe.IsDetected(), c.detected);
  // The position points into the caller's buffer, so the subtraction is valid only for a non-null
  // pointer while c.data is alive.
  EXPECT_EQ(probe.GetResumePos() ? probe.GetResumePos() - c.data.data() : kNone, c.resume);
  if (!c.detected) return;
  // The first frame of the chain is the configuration.
  ASSERT_EQ(probe.GetConfigSize(), static_cast<uint32_t>(kLength));
  // Relies on the size assertion above to stop a mismatch, since this reads kLength bytes from the
  // probe. A detected case must carry a real offset: kNone would step before the vector's start.
  EXPECT_TRUE(std::equal(probe.GetConfigData(), probe.GetConfigData() + kLength, c.data.begin() + c.resume));
  EXPECT_EQ(probe.GetHeader().aac_frame_length, kLength);
}

// With the one-byte gap, frames lie at 0, 101, 201, 301 and 401. Strict mode has only four left
// after the gap and resumes at 101; lenient mode counts all five from 0.
INSTANTIATE_TEST_SUITE_P(
    Runs, AacProbe,
    testing::Values(ProbeCase{"FiveFrames", Repeat(kFrame, 5), true, true, 0},
                    ProbeCase{"FourFramesRunOutOfData", Repeat(kFrame, 4), true, false, 0},
                    ProbeCase{"ThirdOfFiveHasOtherChannels", Concat({kFrame, kFrame, kMono, kFrame, kFrame}), true,
                              false, kLength},
                    ProbeCase{"ChainFoundAfterADifferingFrame", Concat({kFrame, kFrame, kMono, Repeat(kFrame, 5)}),
                              true, true, 3 * kLength},
                    ProbeCase{"LeadingBytesAreStepped", Concat({std::vector<uint8_t>(13, 0x12), Repeat(kFrame, 5)}),
                              true, true, 13},
                    ProbeCase{"StrictRefusesAGapBetweenFrames", Concat({kFrame, kGap, Repeat(kFrame, 4)}), true, false,
                              kLength + 1},
                    ProbeCase{"LenientStepsOverAGapBetweenFrames", Concat({kFrame, kGap, Repeat(kFrame, 4)}), false,
                              true, 0},
                    ProbeCase{"TwentyFourBytesAreTooFew", {kFrame.begin(), kFrame.begin() + 24}, true, false, kNone},
                    ProbeCase{"NoHeaderParses", std::vector<uint8_t>(1000, 0xFF), true, false, kNone}),
    [](const testing::TestParamInfo<ProbeCase>& info) { return std::string(info.param.name); });

// The position refers to the buffer given to the first probe, so a copy starts with null there.
TEST(AacProbe, CopyKeepsTheDetectionAndHeaderButNotTheResumePosition) {
  const std::vector<uint8_t> data = Repeat(kFrame, 5);
  AACStreamDescriptor probe;
  ASSERT_TRUE(probe.Detect(data.data(), static_cast<uint32_t>(data.size())));
  const AACStreamDescriptor copy(probe);
  EXPECT_TRUE(copy.IsDetected());
  EXPECT_EQ(copy.GetConfigSize(), static_cast<uint32_t>(kLength));
  EXPECT_EQ(copy.GetHeader().sampling_rate, 48000);
  EXPECT_EQ(copy.GetResumePos(), nullptr);
}

}  // namespace
