// AC-3 sync frame headers: syncinfo, the bsi fields that depend on acmod,
// the frame-size table, and the headers that must give no event.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "spl/ac3/ac3_hdr.h"
#include "spl/tests/audio_frames.h"
#include "spl/tests/audio_run.h"

namespace {

using SPL_AC3::AC3Hdr;
using namespace spl_test;

// Checks AC-3 header parsing in two ways: directly through Parse, and through RunAudio, which must
// give one event for a valid frame and none otherwise. Table rows supply the bytes, the expected
// validity and an optional check that looks at the parsed fields. One table varies the rate and
// size codes, the other the fields whose presence depends on acmod. Separate tests cover a header
// cut short and the comparison between two headers.
struct HeaderCase {
  const char* name;
  std::vector<uint8_t> bytes;
  bool valid;
  std::function<void(const AC3Hdr&)> check = nullptr;
};

class Ac3Headers : public testing::TestWithParam<HeaderCase> {};

TEST_P(Ac3Headers, ParseTheirFieldsAndAnnounceOnlyValidFrames) {
  const HeaderCase& c = GetParam();
  AC3Hdr header;
  EXPECT_EQ(header.Parse(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), c.valid);
  EXPECT_EQ(header.IsValid(), c.valid);
  // Holds for the rejected rows too: they fail on a field's value, not for lack of bytes.
  EXPECT_FALSE(header.IsTruncated());
  // Rows without a check hold an empty std::function, and calling that would throw.
  if (c.check) c.check(header);
  EXPECT_EQ(RunAudio(AudioFormat::Ac3, c.bytes).size(), c.valid ? 1u : 0u);
}

// The frame size and bit rate of a syncinfo.
struct Rate {
  int fscod;
  int frmsizecod;
  uint16_t samplingRate;
  int32_t bitrate;
  uint16_t frameSize;
  int64_t duration;
};

// Turns one rate row into a case, using frameSize both as the length of the built frame and as the
// expected parsed size. The lambda captures r by value because the Rate is a temporary that is
// gone when the check runs.
HeaderCase RateCase(const char* name, const Rate& r) {
  return {name, Ac3Frame({.fscod = r.fscod, .frmsizecod = r.frmsizecod}, r.frameSize), true, [r](const AC3Hdr& h) {
            EXPECT_EQ(h.syncword_found, 1);
            // No crc1 is given to Ac3Frame here, so this is the value it must write by default.
            EXPECT_EQ(h.crc1, 0x1234);
            EXPECT_EQ(h.sampling_rate, r.samplingRate);
            EXPECT_EQ(h.bitrate, r.bitrate);
            EXPECT_EQ(h.frame_size, r.frameSize);
            EXPECT_EQ(h.duration, r.duration);
          }};
}

// A frame holds 1536 samples and durations are in units of 100 ns: 1536 * 10000000 / 48000 =
// 320000. At 44.1 kHz, 64000 bit/s works out at 278.6 bytes, which is not a whole number of 16-bit
// words, so code 8 gives 139 words (278 bytes) and code 9 gives 140 (280 bytes).
INSTANTIATE_TEST_SUITE_P(
    SyncInfo, Ac3Headers,
    testing::Values(RateCase("At48000Code8", {0, 8, 48000, 64000, 256, 320000}),
                    RateCase("At44100Code9", {1, 9, 44100, 64000, 280, 348299}),
                    RateCase("At44100Code8IsOneWordShorter", {1, 8, 44100, 64000, 278, 348299}),
                    RateCase("At32000Code37", {2, 37, 32000, 640000, 3840, 480000}),
                    RateCase("At48000Code0", {0, 0, 48000, 32000, 128, 320000}),
                    HeaderCase{"ReservedSamplingRate", Ac3Frame({.fscod = 3}, 256), false},
                    HeaderCase{"FrameSizeCodeBeyondTheTable", Ac3Frame({.frmsizecod = 38}, 256), false},
                    HeaderCase{"ByteSwappedSyncWord", {0x77, 0x0B, 0x34, 0x12, 0x08, 0x40, 0x43, 0x60, 0, 0, 0, 0},
                               false},
                    HeaderCase{"EnhancedAc3Bsid16", Ac3Frame({.bsid = 16}, 256), false},
                    HeaderCase{"HighestAc3Bsid10", Ac3Frame({.bsid = 10}, 256), true}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

// The bits of acmod decide which optional fields follow it. Mode 7 (binary 111) carries both mix
// levels, 4 (100) only the surround level, 2 only dsurmod, and 1 none of them. Fields that are
// absent must read as 0.
INSTANTIATE_TEST_SUITE_P(
    Bsi, Ac3Headers,
    testing::Values(
        HeaderCase{"ThreeFrontTwoSurroundWithLfe",
                   Ac3Frame({.bsmod = 5, .acmod = 7, .cmixlev = 1, .surmixlev = 2, .lfeon = 1, .dialnorm = 31}, 256),
                   true,
                   [](const AC3Hdr& h) {
                     EXPECT_EQ(h.bsid, 8);
                     EXPECT_EQ(h.bsmod, 5);
                     EXPECT_EQ(h.acmod, 7);
                     EXPECT_EQ(h.cmixlev, 1);
                     EXPECT_EQ(h.surmixlev, 2);
                     EXPECT_EQ(h.dsurmod, 0);
                     EXPECT_EQ(h.lfeon, 1);
                     EXPECT_EQ(h.dialnorm, 31);
                     // Five full channels for acmod 7, plus one for lfeon.
                     EXPECT_EQ(h.channels, 6);
                   }},
        HeaderCase{"StereoReadsDolbySurroundModeOnly", Ac3Frame({.acmod = 2, .dsurmod = 2, .dialnorm = 17}, 256), true,
                   [](const AC3Hdr& h) {
                     EXPECT_EQ(h.cmixlev, 0);
                     EXPECT_EQ(h.surmixlev, 0);
                     EXPECT_EQ(h.dsurmod, 2);
                     // Comes after the optional fields in the bit stream, so reading one field too
                     // many or too few would shift this value.
                     EXPECT_EQ(h.dialnorm, 17);
                     EXPECT_EQ(h.channels, 2);
                   }},
        HeaderCase{"MonoReadsNoMixLevels", Ac3Frame({.acmod = 1, .dialnorm = 9, .langcode = 1, .langcod = 0xA5}, 256),
                   true,
                   [](const AC3Hdr& h) {
                     EXPECT_EQ(h.dialnorm, 9);
                     EXPECT_EQ(h.langcode, 1);
                     EXPECT_EQ(h.langcod, 0xA5);
                     EXPECT_EQ(h.channels, 1);
                   }},
        HeaderCase{"DualMonoCountsTwoChannels", Ac3Frame({.acmod = 0, .compre = 1, .compr = 0x81}, 256), true,
                   [](const AC3Hdr& h) {
                     EXPECT_EQ(h.compre, 1);
                     EXPECT_EQ(h.compr, 0x81);
                     EXPECT_EQ(h.langcode, 0);
                     EXPECT_EQ(h.channels, 2);
                   }},
        HeaderCase{"TwoFrontOneSurroundReadsSurroundMixLevel",
                   Ac3Frame({.acmod = 4, .surmixlev = 3, .dialnorm = 1, .compre = 1, .compr = 7}, 256), true,
                   [](const AC3Hdr& h) {
                     EXPECT_EQ(h.cmixlev, 0);
                     EXPECT_EQ(h.surmixlev, 3);
                     EXPECT_EQ(h.dialnorm, 1);
                     EXPECT_EQ(h.compr, 7);
                     EXPECT_EQ(h.channels, 3);
                   }}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

// Nine bytes are 72 bits. The syncinfo takes 40, the fields from bsid to lfeon 16, and dialnorm,
// compre, compr and langcode another 15, which makes 71. The eight bits of langcod would end at
// bit 79, so the cut falls inside that field.
TEST(Ac3Header, CutInsideTheBsiIsTruncatedAndGivesNoEvent) {
  const std::vector<uint8_t> frame = Ac3Frame({.acmod = 7, .compre = 1, .langcode = 1}, 256);
  AC3Hdr header;
  EXPECT_FALSE(header.Parse(frame.data(), 9));
  EXPECT_TRUE(header.IsTruncated());
  EXPECT_TRUE(RunAudio(AudioFormat::Ac3, {frame.begin(), frame.begin() + 9}).empty());
}

TEST(Ac3Header, DiffersInSamplingRateOrBitRateButNotInThe44100Padding) {
  auto parse = [](const Ac3Fields& fields) {
    // Each header gets the same buffer length whatever its rate, so a difference can come only
    // from the header fields.
    const auto bytes = Ac3Frame(fields, 256);
    AC3Hdr h;
    h.Parse(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return h;
  };
  EXPECT_FALSE(parse({.fscod = 1, .frmsizecod = 8}).Differs(parse({.fscod = 1, .frmsizecod = 9})));
  // A change of channel layout or checksum alone does not count as a difference.
  EXPECT_FALSE(parse({}).Differs(parse({.acmod = 7, .crc1 = 1})));
  EXPECT_TRUE(parse({.frmsizecod = 8}).Differs(parse({.frmsizecod = 10})));
  EXPECT_TRUE(parse({.fscod = 0}).Differs(parse({.fscod = 2})));
  // A header that was never parsed must differ from a parsed one.
  EXPECT_TRUE(parse({}).Differs(AC3Hdr()));
}

}  // namespace
