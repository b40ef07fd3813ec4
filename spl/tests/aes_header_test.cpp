// MPEG audio frame headers: fields, bit rates, frame lengths and durations
// of the three versions and layers, the names the descriptions show, and the
// headers that must give no event.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "spl/aes/aes_hdr.h"
#include "spl/tests/audio_frames.h"
#include "spl/tests/audio_run.h"

namespace {

using SPL_AES::AESHdr;
using namespace spl_test;

// Checks MPEG audio header parsing from 32-bit header words that a helper turns into frames. Each
// row runs through Parse for the field values and through RunAudio for the event count, one for a
// valid frame and none for a rejected one. Further tests cover a header cut short, the name tables
// indexed by parsed fields, and which fields make two headers differ.
struct HeaderCase {
  const char* name;
  uint32_t header;  // the four header bytes, big-endian
  bool valid;
  // The expected values from here on keep their defaults in rows for rejected headers, where the
  // test returns before comparing them.
  int32_t bitrate = 0;
  int32_t samplingRate = 0;
  int32_t frameLength = 0;
  int64_t duration = 0;
  std::function<void(const AESHdr&)> check = nullptr;
};

class MpegAudioHeaders : public testing::TestWithParam<HeaderCase> {};

TEST_P(MpegAudioHeaders, GiveBitRateFrameLengthAndDurationOrNoEvent) {
  const HeaderCase& c = GetParam();
  // Rejected rows have no frame length, so they get 64 bytes, enough to keep the failure from
  // being a truncation.
  const std::vector<uint8_t> frame = MpegAudioFrame(c.header, c.valid ? c.frameLength : 64);
  AESHdr h;
  EXPECT_EQ(h.Parse(frame.data(), static_cast<uint32_t>(frame.size())), c.valid);
  EXPECT_FALSE(h.IsTruncated());
  EXPECT_EQ(RunAudio(AudioFormat::MpegAudio, frame).size(), c.valid ? 1u : 0u);
  if (!c.valid) return;
  EXPECT_EQ(h.bitrate, c.bitrate);
  EXPECT_EQ(h.sampling_rate, c.samplingRate);
  EXPECT_EQ(h.frame_length, c.frameLength);
  EXPECT_EQ(h.duration, c.duration);
  if (c.check) c.check(h);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, MpegAudioHeaders,
    testing::Values(
        HeaderCase{"Mpeg1LayerIII128kAt44100", 0xFFFB9064, true, 128000, 44100, 417, 261224,
                   [](const AESHdr& h) {
                     // The second byte, FB, is binary 11111011: three sync bits, version 11, layer
                     // 01 and protection 1. The raw layer code runs opposite to the layer number,
                     // so 01 means layer III.
                     EXPECT_EQ(h.version, SPL_AES::Version1);
                     EXPECT_EQ(h.layer, SPL_AES::Layer3);
                     EXPECT_EQ(h.protection_bit, 1);
                     EXPECT_EQ(h.bitrate_index, 9);
                     EXPECT_EQ(h.sampling_frequency_index, 0);
                     EXPECT_EQ(h.padding_bit, 0);
                     EXPECT_EQ(h.mode, 1);
                     EXPECT_EQ(h.mode_extension, 2);
                     EXPECT_EQ(h.copyright, 0);
                     EXPECT_EQ(h.original, 1);
                     EXPECT_EQ(h.emphasis, 0);
                   }},
        HeaderCase{"PaddingAddsAByte", 0xFFFB9264, true, 128000, 44100, 418, 261224,
                   [](const AESHdr& h) { EXPECT_EQ(h.padding_bit, 1); }},
        HeaderCase{"Mpeg2LayerIIIHalvesTheFrame", 0xFFF38064, true, 64000, 22050, 208, 261224},
        HeaderCase{"Mpeg2LayerIIKeeps1152Samples", 0xFFF58464, true, 64000, 24000, 384, 480000},
        HeaderCase{"Mpeg25LayerIIIAt8000", 0xFFE31864, true, 8000, 8000, 72, 720000},
        HeaderCase{"Mpeg1LayerICountsSlotsOfFourBytes", 0xFFFFC400, true, 384000, 48000, 384, 80000},
        HeaderCase{"Mpeg1LayerIPaddingAddsASlot", 0xFFFF1A00, true, 32000, 32000, 52, 120000,
                   [](const AESHdr& h) { EXPECT_EQ(h.padding_bit, 1); }},
        HeaderCase{"Mpeg2LayerIAt16000", 0xFFF7E800, true, 256000, 16000, 768, 240000},
        HeaderCase{"AllFlagsAndEmphasis", 0xFFFC44FF, true, 64000, 48000, 192, 240000,
                   [](const AESHdr& h) {
                     EXPECT_EQ(h.protection_bit, 0);
                     EXPECT_EQ(h.private_bit, 0);
                     EXPECT_EQ(h.mode, 3);
                     EXPECT_EQ(h.mode_extension, 3);
                     EXPECT_EQ(h.copyright, 1);
                     EXPECT_EQ(h.original, 1);
                     EXPECT_EQ(h.emphasis, 3);
                   }},
        HeaderCase{"ReservedVersion", 0xFFEB9064, false},
        HeaderCase{"ReservedLayer", 0xFFF99064, false},
        HeaderCase{"FreeFormat", 0xFFFB0064, false},
        HeaderCase{"BitrateIndex15", 0xFFFBF064, false},
        HeaderCase{"ReservedSamplingFrequency", 0xFFFB9C64, false},
        HeaderCase{"ElevenBitSyncMissing", 0xFFDB9064, false}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

TEST(MpegAudioHeader, CutBeforeItsLastByteIsTruncatedAndGivesNoEvent) {
  const std::vector<uint8_t> frame = MpegAudioFrame(0xFFFB9064, 417);
  AESHdr h;
  // The buffer holds 417 bytes but Parse is told of three, one short of the four-byte header.
  EXPECT_FALSE(h.Parse(frame.data(), 3));
  EXPECT_TRUE(h.IsTruncated());
  EXPECT_TRUE(RunAudio(AudioFormat::MpegAudio, {frame.begin(), frame.begin() + 3}).empty());
}

TEST(MpegAudioHeader, NamesTheVersionLayerAndModeOfAFrame) {
  const std::vector<uint8_t> frame = MpegAudioFrame(0xFFFD4440, 192);  // MPEG-1 layer II, joint stereo
  AESHdr h;
  // Must stop the test on failure, because the fields parsed here index the name tables below.
  ASSERT_TRUE(h.Parse(frame.data(), static_cast<uint32_t>(frame.size())));
  EXPECT_STREQ(SPL_AES::kVersionNames[h.version], "MPEG1");
  EXPECT_STREQ(SPL_AES::kLayerNames[h.layer], "Layer II");
  EXPECT_STREQ(SPL_AES::kModeNames[h.mode], "Joint");
}

// Each header word changes the reference in the bits named beside it, so a failing line points at
// one field that Differs handles differently. Eight bytes per frame are enough, since only the
// header is parsed.
TEST(MpegAudioHeader, DiffersInBitRateLayerAndFlagsButNotInPaddingOrMode) {
  auto parse = [](uint32_t header) {
    const auto bytes = MpegAudioFrame(header, 8);
    AESHdr h;
    h.Parse(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return h;
  };
  const AESHdr reference = parse(0xFFFB9064);
  // 92 sets the padding bit and A4 changes the mode from 1 to 2, while the other fields keep their
  // values.
  EXPECT_FALSE(reference.Differs(parse(0xFFFB92A4)));  // padding, mode
  EXPECT_TRUE(reference.Differs(parse(0xFFFBA064)));   // bit rate
  EXPECT_TRUE(reference.Differs(parse(0xFFFD9064)));   // layer
  EXPECT_TRUE(reference.Differs(parse(0xFFFA9064)));   // protection
  EXPECT_TRUE(reference.Differs(parse(0xFFFB906C)));   // copyright
  EXPECT_TRUE(reference.Differs(parse(0xFFFB9060)));   // original
  EXPECT_TRUE(reference.Differs(parse(0xFFFB9464)));   // sampling frequency
  EXPECT_TRUE(reference.Differs(AESHdr()));
}

}  // namespace
