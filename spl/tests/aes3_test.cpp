// The AES3 data header of SMPTE 302M audio and the probe that recognises a
// stream of such PES payloads.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spl/aes3/aes3_hdr.h"
#include "spl/aes3/aes3_stream_descriptor.h"

namespace {

using SPL_AES3::AES3Hdr;
using SPL_AES3::AES3StreamDescriptor;

// Checks the four-byte AES3 header and the probe that counts payloads with the same layout. The
// header tests compare parsed fields, tell a bad value from missing bytes, and fix which fields
// make two headers differ. The probe tests pass payloads one at a time to a single object, because
// its verdict depends on the order of the calls. Four good payloads in a row with one layout make
// it stable, and a bad, short or different one ends the run.
struct HeaderCase {
  const char* name;
  std::vector<uint8_t> bytes;
  bool valid;
  uint16_t audioPacketSize = 0;
  uint8_t channels = 0;
  uint8_t sampleSize = 0;
  uint8_t channelIdentification = 0;
};

class Aes3Headers : public testing::TestWithParam<HeaderCase> {};

TEST_P(Aes3Headers, GiveThePacketLayoutOrFail) {
  const HeaderCase& c = GetParam();
  AES3Hdr h;
  EXPECT_EQ(h.Parse(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), c.valid);
  // Each row has all four bytes, so a rejected one must fail on its values.
  EXPECT_FALSE(h.IsTruncated());
  if (!c.valid) return;
  EXPECT_EQ(h.audio_packet_size, c.audioPacketSize);
  EXPECT_EQ(h.channels, c.channels);
  EXPECT_EQ(h.sample_size, c.sampleSize);
  EXPECT_EQ(h.channel_identification, c.channelIdentification);
}

// The header packs 16 bits of size, 2 of channel count, 8 of channel identification, 2 of sample
// size and 4 of alignment. For 01 00 EA D0 the size is 256, and EA D0 splits into 11, 10101011, 01
// and 0000: eight channels, 0xAB, 20 bits and clear alignment. The size is not checked against the
// data, as these rows hold the header alone.
INSTANTIATE_TEST_SUITE_P(
    Payloads, Aes3Headers,
    testing::Values(HeaderCase{"FourChannels16Bit", {0x00, 0xF0, 0x40, 0x00}, true, 240, 4, 16},
                    HeaderCase{"Stereo16Bit", {0x14, 0x00, 0x00, 0x00}, true, 5120, 2, 16},
                    HeaderCase{"Stereo24BitKeepsItsSampleSize", {0x1C, 0x00, 0x00, 0x20}, true, 7168, 2, 24},
                    HeaderCase{"EightChannels20BitWithChannelIdentification", {0x01, 0x00, 0xEA, 0xD0}, true, 256, 8,
                               20, 0xAB},
                    HeaderCase{"ReservedBitsPerSample", {0x14, 0x00, 0x00, 0x30}, false},
                    HeaderCase{"AlignmentBitsSet", {0x14, 0x00, 0x00, 0x01}, false}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

TEST(Aes3Header, ThreeBytesAreTruncated) {
  const uint8_t bytes[] = {0x14, 0x00, 0x00};
  AES3Hdr h;
  EXPECT_FALSE(h.Parse(bytes, sizeof bytes));
  EXPECT_TRUE(h.IsTruncated());
}

TEST(Aes3Header, DiffersInChannelsOrSampleSizeOnly) {
  auto parse = [](std::vector<uint8_t> bytes) {
    AES3Hdr h;
    h.Parse(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return h;
  };
  const AES3Hdr reference = parse({0x14, 0x00, 0x00, 0x00});
  // 0x1180 is a size of 4480 instead of 5120, and 3F C0 sets the identification to 0xFF while the
  // channel and sample size bits stay 0.
  EXPECT_FALSE(reference.Differs(parse({0x11, 0x80, 0x3F, 0xC0})));  // other size, channel identification
  EXPECT_TRUE(reference.Differs(parse({0x14, 0x00, 0x40, 0x00})));   // four channels
  EXPECT_TRUE(reference.Differs(parse({0x14, 0x00, 0x00, 0x20})));   // 24 bits
}

// Payload starts given to the probe in turn: whether it is stable after each.
struct ProbeCase {
  const char* name;
  std::vector<std::vector<uint8_t>> payloads;
  // Read with the same index as payloads, so both lists must have the same length.
  std::vector<bool> stable;
};

class Aes3Probe : public testing::TestWithParam<ProbeCase> {};

TEST_P(Aes3Probe, IsStableFromTheFourthPayloadInARowWithOneLayout) {
  const ProbeCase& c = GetParam();
  // One probe serves the whole sequence, since the count has to carry over from one Detect to the
  // next.
  AES3StreamDescriptor probe;
  for (size_t i = 0; i < c.payloads.size(); ++i) {
    probe.Detect(c.payloads[i].data(), static_cast<uint32_t>(c.payloads[i].size()), true);
    EXPECT_EQ(probe.IsStable(), c.stable[i]) << "after payload " << i;
    EXPECT_EQ(probe.IsDetected(), c.stable[i]) << "after payload " << i;
  }
}

const std::vector<uint8_t> kFour = {0x00, 0xF0, 0x40, 0x00, 0x11, 0x22};
const std::vector<uint8_t> kStereo24 = {0x1C, 0x00, 0x00, 0x20, 0x11, 0x22};
// The kStereo24 header with one alignment bit set, which is enough to make it fail.
const std::vector<uint8_t> kBad = {0x1C, 0x00, 0x00, 0x21};

// The payload that brings a new layout counts as the first of its own run, so kStereo24 at index 3
// gives a stable probe at index 6. A bad header counts for nothing and also withdraws a detection
// already made: after kBad at index 4, the run restarts at 5 and is complete at 8.
INSTANTIATE_TEST_SUITE_P(
    Payloads, Aes3Probe,
    testing::Values(ProbeCase{"FourAlike", {kFour, kFour, kFour, kFour, kFour}, {false, false, false, true, true}},
                    ProbeCase{"LayoutChangeStartsTheCountAgain",
                              {kFour, kFour, kFour, kStereo24, kStereo24, kStereo24, kStereo24},
                              {false, false, false, false, false, false, true}},
                    ProbeCase{"BadHeaderStartsTheCountAgain",
                              {kFour, kFour, kFour, kFour, kBad, kFour, kFour, kFour, kFour},
                              {false, false, false, true, false, false, false, false, true}},
                    ProbeCase{"ShortPayloadStartsTheCountAgain",
                              {kFour, kFour, kFour, {0x00, 0xF0}, kFour},
                              {false, false, false, false, false}}),
    [](const testing::TestParamInfo<ProbeCase>& info) { return std::string(info.param.name); });

TEST(Aes3Probe, PassesOverBlocksThatDoNotStartAPayload) {
  AES3StreamDescriptor probe;
  for (int i = 0; i < 3; ++i) probe.Detect(kFour.data(), static_cast<uint32_t>(kFour.size()), true);
  // With false as the last argument the block is not read as a header. Otherwise kBad would end
  // the run of three, and the next payload could not be the fourth.
  probe.Detect(kBad.data(), static_cast<uint32_t>(kBad.size()), false);
  probe.Detect(kFour.data(), static_cast<uint32_t>(kFour.size()), true);
  EXPECT_TRUE(probe.IsStable());
  // Copied before the Reset below, so it shows that the detection and the header travel with a
  // copy.
  const AES3StreamDescriptor copy(probe);
  EXPECT_TRUE(copy.IsDetected());
  EXPECT_EQ(copy.GetHeader().channels, 4);
  probe.Reset();
  EXPECT_FALSE(probe.IsStable());
  EXPECT_FALSE(probe.IsDetected());
}

}  // namespace
