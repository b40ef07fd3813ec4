// AAC in LATM: StreamMuxConfig, AudioSpecificConfig and PayloadLengthInfo
// built bit by bit, the LOAS test of the AAC probe on FFmpeg's LOAS stream,
// and the mutation loop over it.

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "spl/aac/aac_audio_specific_config.h"
#include "spl/aac/aac_latm_stream_mux_config.h"
#include "spl/aac/aac_payload_length_info.h"
#include "spl/aac/aac_stream_descriptor.h"
#include "spl/mpeg4sys/mpeg4_decoder_specific_info.h"
#include "spl/tests/mutation.h"
#include "tests/support/bit_writer.h"
#include "tests/support/test_data.h"

namespace {

using SPL_AAC::AACLATMStreamMuxConfig;
using SPL_AAC::AACPayloadLengthInfo;
using test_support::BitWriter;

// AudioSpecificConfig of AAC LC (object type 2): its GASpecificConfig is
// three zero bits.
void LcConfig(BitWriter& w, uint32_t frequencyIndex = 3, uint32_t channels = 1, uint32_t explicitFrequency = 0) {
  // Index 15 is an escape: the rate itself follows in 24 bits. The defaults write 00010 0011 0001
  // 000, 16 bits in all; the explicit form takes 40.
  w.Bits(2, 5).Bits(frequencyIndex, 4);
  if (frequencyIndex == 15) w.Bits(explicitFrequency, 24);
  w.Bits(channels, 4).Bits(0, 3);
}

// Version 0, one sub-frame, programs of the given layer counts; every layer
// after the first reuses the config when `sameConfig`; frameLengthType 0 with
// buffer fullness 0xFF everywhere.
void MuxConfig(BitWriter& w, const std::vector<int>& layers, bool sameConfig, bool allSameFraming = true) {
  // Counts are stored less one, so there must be 1 to 16 programs of 1 to 8 layers each. For {1}
  // the config takes 12 + 3 + 16 + 11 + 2 = 44 bits and does not end on a byte boundary.
  w.Bit(false).Bit(allSameFraming).Bits(0, 6).Bits(layers.size() - 1, 4);
  for (size_t prog = 0; prog < layers.size(); ++prog) {
    w.Bits(layers[prog] - 1, 3);
    for (int lay = 0; lay < layers[prog]; ++lay) {
      // The very first layer has no earlier config to reuse, so the syntax gives it no reuse bit
      // and its config is written in any case.
      if (prog != 0 || lay != 0) w.Bit(sameConfig);
      if (prog == 0 && lay == 0 ? true : !sameConfig) LcConfig(w);
      w.Bits(0, 3).Bits(0xFF, 8);
    }
  }
  w.Bit(false).Bit(false);  // otherDataPresent, crcCheckPresent
}

// ---- StreamMuxConfig and AudioSpecificConfig ----

struct ConfigCase {
  const char* name;
  std::function<void(BitWriter&)> write;
  bool valid;
  std::function<void(const AACLATMStreamMuxConfig&)> check;
};

class LatmStreamMuxConfig : public testing::TestWithParam<ConfigCase> {};

// A marker byte after the config shows where the parse stopped.
TEST_P(LatmStreamMuxConfig, ParsesAsItsBitsSay) {
  BitWriter w;
  GetParam().write(w);
  // Counted before the marker and the padding, since neither belongs to the config.
  const uint64_t configBits = w.BitCount();
  w.Bits(0xA5, 8).AlignZero();
  SPL::BitstreamReader r(w.Data().data(), static_cast<uint32_t>(w.Data().size()));
  AACLATMStreamMuxConfig smc;
  ASSERT_EQ(smc.Parse(r), GetParam().valid);
  EXPECT_EQ(smc.IsValid(), GetParam().valid);
  if (!GetParam().valid) return;
  EXPECT_EQ(r.GetBitPosition(), configBits);
  EXPECT_EQ(r.ReadBits(8), 0xA5u);
  GetParam().check(smc);
}

// For valid cases without field checks: the test calls check unguarded there, and an empty
// std::function would throw.
void Nothing(const AACLATMStreamMuxConfig&) {}

INSTANTIATE_TEST_SUITE_P(
    Syntax, LatmStreamMuxConfig,
    testing::Values(
        // Frame length type 0 reads 8 more bits, the buffer fullness.
        ConfigCase{"OneProgramOneLayer", [](BitWriter& w) { MuxConfig(w, {1}, false); }, true,
                   [](const AACLATMStreamMuxConfig& smc) {
                     EXPECT_EQ(smc.streamCount, 1);
                     EXPECT_TRUE(smc.config[0].IsValid());
                     EXPECT_EQ(smc.config[0].audioObjectType, 2);
                     EXPECT_EQ(smc.config[0].samplingFrequency, 48000);
                     EXPECT_EQ(smc.config[0].channelConfiguration, 1);
                     EXPECT_EQ(smc.frameLengthType[0], 0);
                     EXPECT_EQ(smc.allStreamsSameTimeFraming, 1);
                   }},
        ConfigCase{"FrequencyIndex15ReadsTheFrequency",
                   [](BitWriter& w) {
                     w.Bit(false).Bit(true).Bits(0, 6).Bits(0, 4).Bits(0, 3);
                     // 44056 Hz is not in the frequency table, so only the 24 explicit bits can
                     // yield it.
                     LcConfig(w, 15, 2, 44056);
                     // Type 1 carries a 9-bit frame length where type 0 has the 8-bit fullness;
                     // reading 8 would leave the position one bit short.
                     w.Bits(1, 3).Bits(0x155, 9).Bit(false).Bit(false);  // frameLengthType 1: frameLength
                   },
                   true,
                   [](const AACLATMStreamMuxConfig& smc) {
                     EXPECT_EQ(smc.config[0].samplingFrequency, 44056);
                     EXPECT_EQ(smc.config[0].channelConfiguration, 2);
                     EXPECT_EQ(smc.frameLengthType[0], 1);
                   }},
        ConfigCase{"LayerReusingTheConfigGetsNone", [](BitWriter& w) { MuxConfig(w, {2}, true); }, true,
                   [](const AACLATMStreamMuxConfig& smc) {
                     EXPECT_EQ(smc.streamCount, 2);
                     EXPECT_TRUE(smc.config[0].IsValid());
                     // Reuse does not copy the config: slot 1 stays invalid although the parse as
                     // a whole succeeds.
                     EXPECT_FALSE(smc.config[1].IsValid());
                     EXPECT_EQ(smc.streamID[0][1], 1);
                     EXPECT_EQ(smc.progSIndx[1], 0);
                     EXPECT_EQ(smc.laySIndx[1], 1);
                   }},
        ConfigCase{"LayerWithItsOwnConfig", [](BitWriter& w) { MuxConfig(w, {2}, false); }, true,
                   [](const AACLATMStreamMuxConfig& smc) { EXPECT_TRUE(smc.config[1].IsValid()); }},
        ConfigCase{"StreamIndicesRunAcrossPrograms", [](BitWriter& w) { MuxConfig(w, {2, 3}, false); }, true,
                   [](const AACLATMStreamMuxConfig& smc) {
                     EXPECT_EQ(smc.streamCount, 5);
                     // Programs of 2 and 3 layers number their streams 0, 1 and 2, 3, 4. So
                     // program 1 starts at stream 2, and stream 4 maps back to program 1, layer 2.
                     EXPECT_EQ(smc.streamID[1][0], 2);
                     EXPECT_EQ(smc.streamID[1][2], 4);
                     EXPECT_EQ(smc.progSIndx[4], 1);
                     EXPECT_EQ(smc.laySIndx[4], 2);
                   }},
        ConfigCase{"SixteenProgramsOfEightLayers",
                   [](BitWriter& w) { MuxConfig(w, std::vector<int>(16, 8), true); }, true,
                   [](const AACLATMStreamMuxConfig& smc) {
                     // The most that the 4-bit and 3-bit counts can state: 16 * 8 = 128 streams.
                     EXPECT_EQ(smc.streamCount, 128);
                     EXPECT_EQ(smc.streamID[15][7], 127);
                   }},
        // HE-AAC signalled explicitly: the core's config follows the
        // extension's frequency.
        ConfigCase{"ExplicitSbrReadsTheCoreConfig",
                   [](BitWriter& w) {
                     w.Bit(false).Bit(true).Bits(0, 6).Bits(0, 4).Bits(0, 3);
                     // Object type 5 (SBR), index 6 for 24000 Hz, two channels, extension index 3
                     // for 48000 Hz, then core type 2 and its three GASpecificConfig bits. If the
                     // core part were not read, every later field would be read out of place.
                     w.Bits(5, 5).Bits(6, 4).Bits(2, 4).Bits(3, 4).Bits(2, 5).Bits(0, 3);
                     w.Bits(0, 3).Bits(0xFF, 8).Bit(false).Bit(false);
                   },
                   true,
                   [](const AACLATMStreamMuxConfig& smc) {
                     // The config keeps the outer type 5 and the core's 24000 Hz, not the
                     // extension's 48000 Hz.
                     EXPECT_EQ(smc.config[0].audioObjectType, 5);
                     EXPECT_EQ(smc.config[0].samplingFrequency, 24000);
                   }},
        // Other data of 0x1FF bits announced in two escaped bytes, then a CRC.
        ConfigCase{"OtherDataLengthAndCrcAreSteppedOver",
                   [](BitWriter& w) {
                     w.Bit(false).Bit(true).Bits(0, 6).Bits(0, 4).Bits(0, 3);
                     LcConfig(w);
                     // An escape bit before each length byte says whether another follows: 1 with
                     // 0x01, then 0 with 0xFF, gives 1 * 256 + 255 = 511. Only the length stands
                     // in the config, so the parse must not skip 511 bits here.
                     w.Bits(0, 3).Bits(0xFF, 8).Bit(true).Bit(true).Bits(0x01, 8).Bit(false).Bits(0xFF, 8);
                     w.Bit(true).Bits(0x3C, 8);
                   },
                   true, &Nothing},
        ConfigCase{"AudioMuxVersion1IsNotRead", [](BitWriter& w) { w.Bit(true).Bits(0, 30); }, false, &Nothing},
        ConfigCase{"FrameLengthType2Fails",
                   [](BitWriter& w) {
                     w.Bit(false).Bit(true).Bits(0, 6).Bits(0, 4).Bits(0, 3);
                     LcConfig(w);
                     // Bits are left after the type, so the failure comes from the type and not
                     // from the end of the data.
                     w.Bits(2, 3).Bits(0, 16);
                   },
                   false, &Nothing},
        ConfigCase{"CutInTheAudioConfigFails",
                   [](BitWriter& w) { w.Bit(false).Bit(true).Bits(0, 6).Bits(0, 4).Bits(0, 3).Bits(2, 5); },
                   false, &Nothing}),
    [](const testing::TestParamInfo<ConfigCase>& info) { return std::string(info.param.name); });

struct FrequencyCase {
  uint32_t index;
  int32_t hz;
};

class AudioConfigFrequency : public testing::TestWithParam<FrequencyCase> {};

// One table for the LATM config and the systems descriptors' config.
TEST_P(AudioConfigFrequency, ComesFromTheStandardsTable) {
  BitWriter w;
  LcConfig(w, GetParam().index, 2);
  w.AlignZero();
  SPL_AAC::AACAudioSpecificConfig latm;
  // The reserved indices 13 and 14 parse as well, with frequency 0, so a valid config does not
  // promise a usable rate. Index 15 has no case here because it bypasses the table.
  ASSERT_TRUE(latm.Parse(w.Data().data(), static_cast<uint32_t>(w.Data().size())));
  EXPECT_EQ(latm.samplingFrequency, GetParam().hz);
  EXPECT_EQ(latm.channelConfiguration, 2);
  SPL_MPEG4::MPEG4DescriptorDecoderSpecificInfo::MPEG4ConfigAudioSpecific systems;
  systems.Parse(w.Data().data(), static_cast<uint32_t>(w.Data().size()));
  EXPECT_EQ(systems.samplingFrequency, GetParam().hz);
}

INSTANTIATE_TEST_SUITE_P(Indices, AudioConfigFrequency,
                         testing::Values(FrequencyCase{0, 96000}, FrequencyCase{3, 48000}, FrequencyCase{11, 8000},
                                         FrequencyCase{12, 7350}, FrequencyCase{13, 0}, FrequencyCase{14, 0}),
                         [](const testing::TestParamInfo<FrequencyCase>& info) {
                           return "Index" + std::to_string(info.param.index);
                         });

// ---- PayloadLengthInfo ----

struct LengthCase {
  const char* name;
  std::vector<int> layers;  // the config's programs
  bool allSameFraming;
  std::function<void(BitWriter&)> write;
  bool valid;
  // May be null in the failing cases, as the test calls it only when valid is true.
  std::function<void(const AACPayloadLengthInfo&)> check;
};

class LatmPayloadLengths : public testing::TestWithParam<LengthCase> {};

TEST_P(LatmPayloadLengths, ReadInTheContextOfTheConfig) {
  BitWriter config;
  // The lengths do not describe their own layout. With the same framing there is one for each
  // stream of this config, in order; otherwise they come in chunks that carry stream numbers. The
  // config therefore has to be parsed first.
  MuxConfig(config, GetParam().layers, true, GetParam().allSameFraming);
  config.AlignZero();
  AACLATMStreamMuxConfig smc;
  ASSERT_TRUE(smc.Parse(config.Data().data(), static_cast<uint32_t>(config.Data().size())));
  BitWriter w;
  GetParam().write(w);
  w.AlignZero();
  AACPayloadLengthInfo lengths;
  EXPECT_EQ(lengths.ParseBytes(w.Data().data(), static_cast<uint32_t>(w.Data().size()), smc), GetParam().valid);
  if (GetParam().valid) GetParam().check(lengths);
}

void WriteBytes(BitWriter& w, const std::vector<uint32_t>& bytes) {
  for (uint32_t b : bytes) w.Bits(b, 8);
}

// A length is a sum of bytes ended by the first one below 255. 257 bytes of 255 make exactly
// 65535, so the 258th passes the limit. The chunk cases name streams 9 and 15 where the configs
// have one and two streams; in the second the first chunk is good, so checking only that one would
// not do.
INSTANTIATE_TEST_SUITE_P(
    Syntax, LatmPayloadLengths,
    testing::Values(
        LengthCase{"BytesOf255AddUp", {1}, true, [](BitWriter& w) { WriteBytes(w, {255, 255, 10}); }, true,
                   [](const AACPayloadLengthInfo& l) { EXPECT_EQ(l.MuxSlotLengthBytes[0], 520); }},
        LengthCase{"A255EndsWithAZero", {1}, true, [](BitWriter& w) { WriteBytes(w, {255, 0}); }, true,
                   [](const AACPayloadLengthInfo& l) { EXPECT_EQ(l.MuxSlotLengthBytes[0], 255); }},
        LengthCase{"EveryLayerInOrder", {2}, true, [](BitWriter& w) { WriteBytes(w, {7, 255, 1}); }, true,
                   [](const AACPayloadLengthInfo& l) {
                     EXPECT_EQ(l.MuxSlotLengthBytes[0], 7);
                     EXPECT_EQ(l.MuxSlotLengthBytes[1], 256);
                   }},
        // Chunks name their streams; each length ends with AuEndFlag.
        LengthCase{"ChunksNameTheirStreams", {1, 1}, false,
                   [](BitWriter& w) { w.Bits(1, 4).Bits(1, 4).Bits(30, 8).Bit(true).Bits(0, 4).Bits(40, 8).Bit(false); },
                   true,
                   [](const AACPayloadLengthInfo& l) {
                     // The bits say: chunk count less one = 1; stream 1, length 30, end flag 1;
                     // stream 0, length 40, end flag 0. Lengths and end flags are stored by
                     // stream, but progCIndx by chunk, so chunk 0 gives program 1.
                     EXPECT_EQ(l.chunkCount, 2);
                     EXPECT_EQ(l.MuxSlotLengthBytes[1], 30);
                     EXPECT_EQ(l.AuEndFlag[1], 1);
                     EXPECT_EQ(l.progCIndx[0], 1);
                     EXPECT_EQ(l.MuxSlotLengthBytes[0], 40);
                     EXPECT_EQ(l.progCIndx[1], 0);
                   }},
        // A run of 255 to the end of the data: no read past it.
        LengthCase{"RunOf255ToTheEndFails", {1}, true, [](BitWriter& w) { WriteBytes(w, {255, 255, 255}); }, false,
                   nullptr},
        LengthCase{"LengthOver65535Fails", {1}, true,
                   [](BitWriter& w) { WriteBytes(w, std::vector<uint32_t>(258, 255)), w.Bits(1, 8); }, false, nullptr},
        LengthCase{"ChunkNamingNoStreamFails", {1}, false, [](BitWriter& w) { w.Bits(0, 4).Bits(9, 4).Bits(5, 8); },
                   false, nullptr},
        LengthCase{"LastChunkNamingNoStreamFails", {1, 1}, false,
                   [](BitWriter& w) { w.Bits(1, 4).Bits(0, 4).Bits(5, 8).Bit(true).Bits(15, 4).Bits(5, 8); }, false,
                   nullptr}),
    [](const testing::TestParamInfo<LengthCase>& info) { return std::string(info.param.name); });

// ---- The LOAS test ----

// The LOAS frames of FFmpeg's stream, whole.
std::vector<std::vector<uint8_t>> LoasFrames(const std::vector<uint8_t>& file) {
  std::vector<std::vector<uint8_t>> frames;
  size_t at = 0;
  while (at + 3 <= file.size()) {
    // The 3-byte header is an 11-bit sync word and a 13-bit length that leaves the header out:
    // 0x56 0xE1 0x02 gives 3 + 258 = 261. The sync word is not tested here, so the file has to be
    // an unbroken run of frames.
    const size_t length = 3 + ((file[at + 1] & 0x1F) << 8 | file[at + 2]);
    if (at + length > file.size()) break;
    frames.emplace_back(file.begin() + at, file.begin() + at + length);
    at += length;
  }
  return frames;
}

// A LOAS frame around an AudioMuxElement of one LC stream with a payload of
// `payload` bytes (whose length the frame may misstate).
std::vector<uint8_t> BuiltFrame(uint32_t payload, uint32_t statedLength) {
  BitWriter mux;
  // A 0 says that a StreamMuxConfig follows; a 1 would mean that the previous one is used again.
  mux.Bit(false);
  MuxConfig(mux, {1}, false);
  // 300 is written as 255, 45. The exit test comes after the write, so a payload of 255 still gets
  // its closing 0, and left cannot wrap below zero.
  for (uint32_t left = payload; ; left -= 255) {
    mux.Bits(std::min(left, 255u), 8);
    if (left < 255) break;
  }
  for (uint32_t i = 0; i < payload; ++i) mux.Bits(0x21, 8);
  mux.AlignZero();
  BitWriter w;
  // A statedLength of 0 means the true size. For 300 payload bytes the element has 1 + 44 + 16 +
  // 2400 = 2461 bits, padded to 308 bytes, so a stated 200 ends the frame inside the payload.
  w.Bits(0x2B7, 11).Bits(statedLength ? statedLength : mux.Data().size(), 13).Bytes(mux.Data());
  return w.Take();
}

struct LoasCase {
  const char* name;
  // A function, so that files are read when the case runs and not while cases are registered.
  std::function<std::vector<uint8_t>()> data;
  bool detected;
};

class LoasTest : public testing::TestWithParam<LoasCase> {};

TEST_P(LoasTest, RecognisesAFrameWithItsConfig) {
  const std::vector<uint8_t> data = GetParam().data();
  SPL_AAC::AACStreamDescriptor probe;
  EXPECT_EQ(probe.DetectLOAS(data.data(), static_cast<uint32_t>(data.size())), GetParam().detected);
  EXPECT_EQ(probe.IsDetected(), GetParam().detected);
  if (GetParam().detected) {
    // These values hold for the file's stream and for BuiltFrame, which uses the LcConfig defaults
    // of index 3 and one channel. A new detected case has to match them.
    EXPECT_EQ(probe.GetLATMConfig().samplingFrequency, 48000);
    EXPECT_EQ(probe.GetLATMConfig().channelConfiguration, 1);
  }
}

std::vector<uint8_t> Latm() { return test_support::ReadTestData("a_aac.latm"); }

// Cut data and a contradictory frame are judged differently: frame 0 cut to 12 bytes is still
// detected by its config, while 300 payload bytes in a frame that states 200 are refused. A frame
// that reuses the config fails because each case has a new probe with no earlier config.
// OtherSyncWord flips one of the three sync bits in the second byte.
INSTANTIATE_TEST_SUITE_P(
    Frames, LoasTest,
    testing::Values(LoasCase{"FfmpegsFirstFrame", [] { return LoasFrames(Latm())[0]; }, true},
                    LoasCase{"FfmpegsWholeFile", &Latm, true},
                    // The config repeats every 20th frame; the others reuse it.
                    LoasCase{"FrameWithTheConfigAgain", [] { return LoasFrames(Latm())[20]; }, true},
                    LoasCase{"FrameReusingTheConfig", [] { return LoasFrames(Latm())[1]; }, false},
                    LoasCase{"FrameCutAfterItsConfig", [] { auto f = LoasFrames(Latm())[0]; f.resize(12); return f; },
                             true},
                    LoasCase{"BuiltFrame", [] { return BuiltFrame(300, 0); }, true},
                    LoasCase{"PayloadLongerThanTheFrame", [] { return BuiltFrame(300, 200); }, false},
                    LoasCase{"OtherSyncWord",
                             [] { auto f = LoasFrames(Latm())[0]; f[1] ^= 0x80; return f; }, false},
                    LoasCase{"Adts", [] { return test_support::ReadTestData("a_aac.aac"); }, false},
                    LoasCase{"SyncWordAlone", [] { return std::vector<uint8_t>{0x56, 0xE0, 0x10}; }, false}),
    [](const testing::TestParamInfo<LoasCase>& info) { return std::string(info.param.name); });

// Every frame start of the mutant through the LOAS test, whole and cut.
void RunLoas(const std::vector<uint8_t>& mutant, std::mt19937& rng) {
  // Written as at + 1 < size because size - 1 would wrap round for an empty mutant.
  for (size_t at = 0; at + 1 < mutant.size(); ++at) {
    // 0x56 and three set bits form the 11-bit sync word 0x2B7; the other five bits belong to the
    // length.
    if (mutant[at] != 0x56 || (mutant[at + 1] & 0xE0) != 0xE0) continue;
    const uint32_t left = static_cast<uint32_t>(mutant.size() - at);
    SPL_AAC::AACStreamDescriptor probe;
    probe.DetectLOAS(mutant.data() + at, left);
    // The same probe runs again on a random prefix of 1 to left bytes. No result is compared,
    // since a mutant may or may not still be recognised.
    probe.DetectLOAS(mutant.data() + at, std::uniform_int_distribution<uint32_t>(1, left)(rng));
  }
}

}  // namespace

namespace spl_test {

// RunLoas can be named from here because its unnamed namespace is part of the same translation
// unit.
INSTANTIATE_TEST_SUITE_P(Latm, ParserMutation, testing::Values(MutationTarget{"a_aac.latm", "Loas", &RunLoas}),
                         MutationTargetName);

}  // namespace spl_test
