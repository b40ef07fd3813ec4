// ADTS frame headers: the fields, the derived sampling rate, channels and
// duration, and the headers that must give no event.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "spl/aac/aac_hdr.h"
#include "spl/tests/audio_frames.h"
#include "spl/tests/audio_run.h"

namespace {

using SPL_AAC::AACHdr;
using namespace spl_test;

struct HeaderCase {
  const char* name;
  std::vector<uint8_t> bytes;
  bool valid;
  std::function<void(const AACHdr&)> check = nullptr;
};

class AacHeaders : public testing::TestWithParam<HeaderCase> {};

TEST_P(AacHeaders, ParseTheirFieldsAndAnnounceOnlyValidFrames) {
  const HeaderCase& c = GetParam();
  AACHdr header;
  EXPECT_EQ(header.Parse(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), c.valid);
  EXPECT_EQ(header.IsValid(), c.valid);
  // Each case has a complete header, so a refused one fails by its fields and not as cut.
  EXPECT_FALSE(header.IsTruncated());
  if (c.check) c.check(header);
  // The header alone is enough for an event: the first case states a 16-byte frame but supplies 7
  // bytes.
  EXPECT_EQ(RunAudio(AudioFormat::Aac, c.bytes).size(), c.valid ? 1u : 0u);
}

// The length cases sit on both sides of the limit: 7 passes and 6 fails without a CRC, 9 passes
// and 8 fails with its two bytes. In the last case 0xE1 leaves the twelfth sync bit clear.
INSTANTIATE_TEST_SUITE_P(
    Frames, AacHeaders,
    testing::Values(
        HeaderCase{"LowComplexityStereo44100", {0xFF, 0xF1, 0x50, 0x80, 0x02, 0x1F, 0xFC}, true,
                   [](const AACHdr& h) {
                     EXPECT_EQ(h.ID, 0);
                     EXPECT_EQ(h.layer, 0);
                     EXPECT_EQ(h.protection_absent, 1);
                     EXPECT_EQ(h.profile, 1);
                     // 0x50 is 01 0100 0 0: profile 1, index 4, the private bit, and the top bit
                     // of the channel configuration, whose other two bits open 0x80.
                     EXPECT_EQ(h.sampling_frequency_index, 4);
                     EXPECT_EQ(h.channel_configuration, 2);
                     // Thirteen bits over three bytes: the low two bits of 0x80 are 0, 0x02
                     // shifted left by three gives 16, and the top three bits of 0x1F are 0.
                     EXPECT_EQ(h.aac_frame_length, 16);
                     EXPECT_EQ(h.adts_buffer_fullness, 0x7FF);
                     EXPECT_EQ(h.number_of_raw_data_blocks_in_frame, 0);
                     EXPECT_EQ(h.sampling_rate, 44100);
                     EXPECT_EQ(h.channels, 2);
                     // In units of 100 ns, rounded down: 1024 samples * 10,000,000 / 44100 =
                     // 232199.5.
                     EXPECT_EQ(h.duration, 232199);
                   }},
        HeaderCase{"Mpeg2FourRawDataBlocksAt48000",
                   AdtsFrame({.id = 1, .channelConfiguration = 1, .frameLength = 300, .bufferFullness = 0x123,
                              .rawDataBlocks = 3}),
                   true,
                   [](const AACHdr& h) {
                     EXPECT_EQ(h.ID, 1);
                     EXPECT_EQ(h.adts_buffer_fullness, 0x123);
                     EXPECT_EQ(h.aac_frame_length, 300);
                     EXPECT_EQ(h.sampling_rate, 48000);
                     // The header field counts blocks less one, so 3 means four. One block's time
                     // is rounded down before it is multiplied, giving 853332; 4096 samples taken
                     // at once would give 853333.
                     EXPECT_EQ(h.duration, 213333 * 4);
                   }},
        HeaderCase{"ChannelConfiguration7IsEightChannels", AdtsFrame({.channelConfiguration = 7}), true,
                   [](const AACHdr& h) { EXPECT_EQ(h.channels, 8); }},
        HeaderCase{"HighestSamplingFrequencyIndex", AdtsFrame({.samplingFrequencyIndex = 11}), true,
                   [](const AACHdr& h) {
                     EXPECT_EQ(h.sampling_rate, 8000);
                     EXPECT_EQ(h.duration, 1280000);
                   }},
        HeaderCase{"FrameJustLongEnoughForItsHeader", AdtsFrame({.frameLength = 7}), true},
        HeaderCase{"FrameJustLongEnoughForItsHeaderAndCrc", AdtsFrame({.protectionAbsent = 0, .frameLength = 9}),
                   true, [](const AACHdr& h) { EXPECT_EQ(h.protection_absent, 0); }},
        HeaderCase{"ChannelsFromAProgramConfigElement", AdtsFrame({.channelConfiguration = 0}), false},
        HeaderCase{"ReservedSamplingFrequencyIndex12", AdtsFrame({.samplingFrequencyIndex = 12}), false},
        HeaderCase{"ReservedSamplingFrequencyIndex15", AdtsFrame({.samplingFrequencyIndex = 15}), false},
        HeaderCase{"ZeroFrameLength", AdtsFrame({.frameLength = 0}), false},
        HeaderCase{"FrameLengthShorterThanTheHeader", AdtsFrame({.frameLength = 6}), false},
        HeaderCase{"FrameLengthShorterThanHeaderAndCrc", AdtsFrame({.protectionAbsent = 0, .frameLength = 8}), false},
        HeaderCase{"TwelveBitSyncwordMissing", {0xFF, 0xE1, 0x50, 0x80, 0x02, 0x1F, 0xFC}, false}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

TEST(AacHeader, CutBeforeItsLastByteIsTruncatedAndGivesNoEvent) {
  const std::vector<uint8_t> frame = AdtsFrame({});
  AACHdr header;
  // The fixed ADTS header needs 7 bytes.
  EXPECT_FALSE(header.Parse(frame.data(), 6));
  EXPECT_TRUE(header.IsTruncated());
  EXPECT_TRUE(RunAudio(AudioFormat::Aac, {frame.begin(), frame.begin() + 6}).empty());
}

TEST(AacHeader, DiffersOnlyInSamplingRateOrChannels) {
  auto parse = [](const AdtsFields& fields) {
    const auto bytes = AdtsFrame(fields);
    AACHdr h;
    h.Parse(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return h;
  };
  const AACHdr reference = parse({});
  // Profile, frame length and block count may change within a stream without making it a different
  // one.
  EXPECT_FALSE(reference.Differs(parse({.profile = 2, .frameLength = 200, .rawDataBlocks = 1})));
  EXPECT_TRUE(reference.Differs(parse({.samplingFrequencyIndex = 4})));
  EXPECT_TRUE(reference.Differs(parse({.channelConfiguration = 1})));
  EXPECT_TRUE(reference.Differs(AACHdr()));
  // Headers that were never parsed differ even from each other, so equality needs two valid
  // headers.
  EXPECT_TRUE(AACHdr().Differs(AACHdr()));
}

}  // namespace
