// The MPEG audio probe over hand-built frame runs, strict (as the session
// refuses bare MPEG audio files) and lenient (as the PES payload detector
// runs it), and where a buffering caller resumes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spl/aes/aes_stream_descriptor.h"
#include "spl/tests/audio_frames.h"
#include "spl/tests/ves_builder.h"

namespace {

using SPL_AES::AESStreamDescriptor;
using namespace spl_test;

constexpr int kNone = -1;
constexpr int kWhole = -2;  // the resume position is the data itself

const std::vector<uint8_t> k128k = MpegAudioFrame(0xFFFB9064, 417);
const std::vector<uint8_t> k128kPadded = MpegAudioFrame(0xFFFB9264, 418);
const std::vector<uint8_t> k160k = MpegAudioFrame(0xFFFBA064, 522);
// A frame sync whose header does not parse (reserved layer).
const std::vector<uint8_t> kFalseSync = {0xFF, 0xE0, kAudioFiller, kAudioFiller};
const std::vector<uint8_t> kGap = {kAudioFiller};

struct ProbeCase {
  const char* name;
  std::vector<uint8_t> data;
  bool strictDetects;
  bool lenientDetects;
  int resume;  // offset of the lenient probe's resume position, kNone or kWhole
};

class MpegAudioProbe : public testing::TestWithParam<ProbeCase> {};

TEST_P(MpegAudioProbe, NeedsSixFramesAlikeAfterTheFirst) {
  const ProbeCase& c = GetParam();
  const uint32_t size = static_cast<uint32_t>(c.data.size());
  AESStreamDescriptor strict;
  EXPECT_EQ(strict.Detect(c.data.data(), size, true), c.strictDetects);
  EXPECT_EQ(strict.IsDetected(), c.strictDetects);
  AESStreamDescriptor lenient;
  EXPECT_EQ(lenient.Detect(c.data.data(), size, false), c.lenientDetects);
  const uint8_t* resume = lenient.GetResumePos();
  EXPECT_EQ(resume ? resume - c.data.data() : kNone, c.resume == kWhole ? 0 : c.resume);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, MpegAudioProbe,
    testing::Values(ProbeCase{"SevenFrames", Repeat(k128k, 7), true, true, 0},
                    ProbeCase{"SixFramesAreTooFew", Repeat(k128k, 6), false, false, kWhole},
                    ProbeCase{"PaddingDoesNotBreakTheChain", Repeat(Concat({k128k, k128kPadded}), 4), true, true, 0},
                    ProbeCase{"VariableBitRate", Concat({Repeat(k128k, 3), Repeat(k160k, 10)}), false, false, 0},
                    ProbeCase{"GapOfOneByte", Concat({k128k, kGap, Repeat(k128k, 8)}), false, true, 0},
                    ProbeCase{"FalseSyncBetweenFrames", Concat({k128k, kFalseSync, Repeat(k128k, 8)}), false, true, 0},
                    ProbeCase{"LeadingFalseSyncIsPassedOver", Concat({kFalseSync, Repeat(k128k, 7)}), true, true, 4},
                    ProbeCase{"NoHeaderParses", std::vector<uint8_t>(500, 0xFF), false, false, kNone}),
    [](const testing::TestParamInfo<ProbeCase>& info) { return std::string(info.param.name); });

TEST(MpegAudioProbe, CopyKeepsTheDetectionAndHeader) {
  const std::vector<uint8_t> data = Repeat(k128k, 7);
  AESStreamDescriptor probe;
  ASSERT_TRUE(probe.Detect(data.data(), static_cast<uint32_t>(data.size()), true));
  const AESStreamDescriptor copy(probe);
  EXPECT_TRUE(copy.IsDetected());
  EXPECT_EQ(copy.GetHeader().bitrate, 128000);
  EXPECT_EQ(copy.GetResumePos(), nullptr);
}

}  // namespace
