// The AC-3 probe over hand-built sync frame runs, strict (as the session
// refuses bare AC-3 files) and lenient (as the PES payload detector runs it).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "spl/ac3/ac3_stream_descriptor.h"
#include "spl/tests/audio_frames.h"
#include "spl/tests/ves_builder.h"

namespace {

using SPL_AC3::AC3StreamDescriptor;
using namespace spl_test;

// Feeds runs of sync frames to the AC-3 probe in both modes and compares the two verdicts. The
// frames are built once as constants and joined into runs with a gap, a change of bit rate,
// swapped bytes or a header that fails. Each run goes to a new probe per mode, so nothing found in
// strict mode can affect the lenient result.
const std::vector<uint8_t> k64k = Ac3Frame({.frmsizecod = 8}, 256);
const std::vector<uint8_t> k96k = Ac3Frame({.frmsizecod = 12}, 384);
// At 44.1 kHz an encoder alternates the two frame sizes of a bit rate.
const std::vector<uint8_t> k44Short = Ac3Frame({.fscod = 1, .frmsizecod = 8}, 278);
const std::vector<uint8_t> k44Long = Ac3Frame({.fscod = 1, .frmsizecod = 9}, 280);
// Starts with a sync word but carries the reserved rate code, so it tests a header that is found
// and then rejected, unlike the filler byte of kGap.
const std::vector<uint8_t> kReservedRate = Ac3Frame({.fscod = 3}, 256);
const std::vector<uint8_t> kGap = {kAudioFiller};

// Swaps the bytes of each pair, turning the sync word 0B 77 into 77 0B. An odd last byte stays in
// place, and testing i + 1 keeps an empty vector from wrapping the unsigned size.
std::vector<uint8_t> ByteSwapped(std::vector<uint8_t> bytes) {
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
  return bytes;
}

struct ProbeCase {
  const char* name;
  std::vector<uint8_t> data;
  bool strictDetects;
  bool lenientDetects;
};

class Ac3Probe : public testing::TestWithParam<ProbeCase> {};

TEST_P(Ac3Probe, FindsMatchingFramesInARow) {
  const ProbeCase& c = GetParam();
  const uint32_t size = static_cast<uint32_t>(c.data.size());
  AC3StreamDescriptor strict;
  EXPECT_EQ(strict.Detect(c.data.data(), size, true), c.strictDetects);
  EXPECT_EQ(strict.IsDetected(), c.strictDetects);
  AC3StreamDescriptor lenient;
  EXPECT_EQ(lenient.Detect(c.data.data(), size, false), c.lenientDetects);
  // A buffering caller keeps the last 100 bytes.
  EXPECT_EQ(lenient.GetResumePos(), size > 100 ? c.data.data() + size - 100 : c.data.data());
}

// Lenient mode forgives a stray byte or a new bit rate between good frames, but not a sync frame
// whose header fails after the run has begun. The 278 and 280 byte frames pass strict mode because
// both stand for 64000 bit/s. Every row expects the same resume rule, detected or not: the single
// 256-byte frame resumes at 156.
INSTANTIATE_TEST_SUITE_P(
    Runs, Ac3Probe,
    testing::Values(ProbeCase{"LongRun", Repeat(k64k, 20), true, true},
                    ProbeCase{"ThreeFramesEndingTheData", Repeat(k64k, 3), true, true},
                    ProbeCase{"OneFrame", k64k, false, false},
                    ProbeCase{"GapOfOneByte", Concat({k64k, kGap, Repeat(k64k, 9)}), false, true},
                    ProbeCase{"AlternatingFrameSizesAt44100", Repeat(Concat({k44Short, k44Long}), 6), true, true},
                    ProbeCase{"BitRateChange", Concat({Repeat(k64k, 3), Repeat(k96k, 10)}), false, true},
                    ProbeCase{"ByteSwapped", ByteSwapped(Repeat(k64k, 10)), false, false},
                    ProbeCase{"FrameFollowedByAHeaderThatFails", Concat({Repeat(k64k, 3), kReservedRate, Repeat(k64k, 6)}),
                              false, false},
                    ProbeCase{"LeadingHeaderThatFailsIsPassedOver", Concat({kReservedRate, Repeat(k64k, 10)}), true,
                              true}),
    [](const testing::TestParamInfo<ProbeCase>& info) { return std::string(info.param.name); });

}  // namespace
