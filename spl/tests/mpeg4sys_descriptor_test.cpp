// MPEG-4 systems descriptors and SL packet headers built bit by bit: the
// initial object descriptor with its ES descriptors, SL and decoder
// configurations, the audio and AVC configurations, object descriptor
// merges, and descriptors whose sizes run past their parent.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "spl/mpeg4sys/mpeg4_decoder_specific_info.h"
#include "spl/mpeg4sys/mpeg4_descriptor_decoder_config.h"
#include "spl/mpeg4sys/mpeg4_descriptor_es.h"
#include "spl/mpeg4sys/mpeg4_descriptor_iod.h"
#include "spl/mpeg4sys/mpeg4_descriptor_od.h"
#include "spl/mpeg4sys/mpeg4_descriptor_sl_config.h"
#include "spl/mpeg4sys/mpeg4_hdr_sync_layer.h"
#include "tests/support/bit_writer.h"

namespace {

using namespace SPL_MPEG4;
using test_support::BitWriter;
using Bytes = std::vector<uint8_t>;

// The size goes into one byte, so a body must stay within 255 bytes: 300 would be written as 44.
// Nested descriptors are built from the inside out, because each size is taken from the finished
// body.
Bytes Descriptor(uint8_t tag, const Bytes& body) {
  Bytes d = {tag, static_cast<uint8_t>(body.size())};
  d.insert(d.end(), body.begin(), body.end());
  return d;
}

// Parts keep their order, and raw byte lists can stand next to built descriptors, as in {{0x00,
// 0x5F}, ES(1, {})}.
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// An exactly sized copy, so the sanitizer sees any read past the bytes.
std::unique_ptr<uint8_t[]> Exact(const Bytes& bytes) {
  // Empty input still gets one allocated byte. Anything else gets exactly its own size, with no
  // slack that could hide an overread.
  std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size() + (bytes.empty() ? 1 : 0)]);
  // The data() of an empty vector may be null, which memcpy must not be given even for zero bytes.
  if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
  return copy;
}

// With the defaults every optional part of an SL header is off and every length is 0, so a test
// sets only what it is about. SLConfig writes degradationPriorityLength in 4 bits and the two
// sequence number lengths in 5, so they can reach 15 and 31.
struct SLFields {
  bool auStart = false, auEnd = false, rap = false, padding = false, timeStamps = false, idle = false, duration = false;
  uint32_t timeStampResolution = 90000, ocrResolution = 0;
  uint8_t timeStampLength = 0, ocrLength = 0, auLength = 0, instantBitrateLength = 0;
  uint8_t degradationPriorityLength = 0, auSeqNumLength = 0, packetSeqNumLength = 0;
};

// An SLConfigDescriptor with predefined 0 and nothing after the lengths
// (durationFlag 0, useTimeStampsFlag 1) unless tail says more.
Bytes SLConfig(const SLFields& f, const Bytes& tail = {}) {
  BitWriter w;
  // A leading 0 means that the fields follow explicitly. The fourth flag has no member in SLFields
  // and stays 0; it still has to be written, or every later flag would move up by one bit.
  w.Bits(0, 8).Bit(f.auStart).Bit(f.auEnd).Bit(f.rap).Bit(false).Bit(f.padding).Bit(f.timeStamps).Bit(f.idle);
  w.Bit(f.duration).Bits(f.timeStampResolution, 32).Bits(f.ocrResolution, 32).Bits(f.timeStampLength, 8);
  w.Bits(f.ocrLength, 8).Bits(f.auLength, 8).Bits(f.instantBitrateLength, 8).Bits(f.degradationPriorityLength, 4);
  // The last lengths take 4 + 5 + 5 + 2 = 16 bits, so tail starts on a byte boundary. Without a
  // tail the body is 16 bytes and the whole descriptor 18.
  w.Bits(f.auSeqNumLength, 5).Bits(f.packetSeqNumLength, 5).Bits(3, 2).Bytes(tail);
  return Descriptor(0x06, w.Take());
}

// The fixed part is 13 bytes: 1 for the object type, 1 for the stream type and its two flag bits,
// 3 for the buffer size and 4 for each bitrate. An empty specific leaves out the 0x05 descriptor
// altogether, rather than adding one of size 0.
Bytes DecoderConfig(uint8_t objectType, uint8_t streamType, const Bytes& specific) {
  BitWriter w;
  w.Bits(objectType, 8).Bits(streamType, 6).Bit(false).Bit(true).Bits(6144, 24).Bits(128000, 32).Bits(96000, 32);
  Bytes body = w.Take();
  if (!specific.empty()) body = Join({body, Descriptor(0x05, specific)});
  return Descriptor(0x04, body);
}

// The frequency is written only with index 15 and is ignored otherwise. The result is 5 + 4 + 4 =
// 13 bits, padded to 2 bytes, or 37 bits, padded to 5 bytes, when the 24-bit frequency is present.
Bytes AudioSpecificConfig(uint8_t objectType, uint8_t frequencyIndex, uint32_t frequency, uint8_t channels) {
  BitWriter w;
  w.Bits(objectType, 5).Bits(frequencyIndex, 4);
  if (frequencyIndex == 15) w.Bits(frequency, 24);
  w.Bits(channels, 4).AlignZero();
  return w.Take();
}

// Each option adds a 16-bit field to the ES descriptor and so moves its sub-descriptors two bytes
// further on. ocrId is used only when ocrStream is set.
struct ESOptions {
  bool dependsOn = false;
  bool ocrStream = false;
  uint16_t ocrId = 0;
};

// The fixed part is 3 bytes: the id, then three flags and a 5-bit priority in one byte. The middle
// flag stays 0, so no URL follows. The optional ids must come in this order, before the
// sub-descriptors.
Bytes ES(uint16_t id, const Bytes& inner, const ESOptions& o = {}) {
  BitWriter w;
  w.Bits(id, 16).Bit(o.dependsOn).Bit(false).Bit(o.ocrStream).Bits(3, 5);
  if (o.dependsOn) w.Bits(0x0042, 16);
  if (o.ocrStream) w.Bits(o.ocrId, 16);
  w.Bytes(inner);
  return Descriptor(0x03, w.Take());
}

// The IOD_descriptor of a PMT around an InitialObjectDescriptor.
Bytes IOD(uint16_t odId, const Bytes& esDescriptors) {
  BitWriter w;
  // Id, two flags and four reserved bits fill 16 bits. The second flag is
  // includeInlineProfileLevelFlag, and the five bytes after it are the profile levels, the last of
  // them graphics (0x55).
  w.Bits(odId, 10).Bit(false).Bit(true).Bits(0xF, 4).Bytes({0x11, 0x22, 0x33, 0x44, 0x55}).Bytes(esDescriptors);
  return Descriptor(0x1D, Join({{0x10, 0x01}, Descriptor(0x02, w.Take())}));
}

// A descriptor with the unhandled tag 0x0A sits between the two ES descriptors. The parser has to
// step over it by its size to reach the second one, so finding both ids proves the skip.
TEST(InitialObjectDescriptor, KeepsEveryESDescriptorWithItsConfigurations) {
  SLFields sl;
  sl.auStart = true;
  sl.timeStamps = true;
  sl.timeStampLength = 33;
  const Bytes first = ES(0x0101, Join({DecoderConfig(0x40, 5, AudioSpecificConfig(2, 3, 0, 2)), SLConfig(sl)}));
  // Its sub-descriptors start 9 bytes after its tag.
  const Bytes second = ES(0x0102, Descriptor(0x06, {0x02}), {.dependsOn = true, .ocrStream = true, .ocrId = 0x0777});
  const Bytes unknown = Descriptor(0x0A, {'e', 'n', 'g', 0});
  const Bytes data = IOD(0x2A5, Join({first, unknown, second}));
  auto copy = Exact(data);
  MPEG4DescriptorIOD iod;
  int32_t used = 0;
  ASSERT_TRUE(iod.Parse(copy.get(), static_cast<int32_t>(data.size()), &used));
  EXPECT_EQ(used, static_cast<int32_t>(data.size()));
  EXPECT_EQ(iod.Scope_of_IOD_label, 0x10);
  EXPECT_EQ(iod.ObjectDescriptorID, 0xA5);  // the low 8 of 0x2A5
  EXPECT_EQ(iod.includeInlineProfileLevelFlag, 1);
  EXPECT_EQ(iod.graphicsProfileLevelIndication, 0x55);
  ASSERT_EQ(iod.ES.size(), 2u);
  const MPEG4DescriptorES& audio = *iod.FindES(0x0101);
  EXPECT_EQ(audio.decoderConfig.objectTypeIndication, 0x40);
  EXPECT_EQ(audio.decoderConfig.streamType, MPEG4Stream_Audio);
  EXPECT_EQ(audio.decoderConfig.bufferSizeDB, 6144u);
  EXPECT_EQ(audio.decoderConfig.avgBitrate, 96000u);
  const auto& asc = audio.decoderConfig.decoderSpecificInfo.audio;
  EXPECT_EQ(asc.parsed, 1);
  EXPECT_EQ(asc.audioObjectType, 2);
  // Index 3 stands for 48000 Hz; the frequency argument of 0 was never written.
  EXPECT_EQ(asc.samplingFrequency, 48000);
  EXPECT_EQ(asc.channelConfiguration, 2);
  EXPECT_EQ(audio.slConfig.timeStampLength, 33);
  EXPECT_EQ(audio.slConfig.timeStampResolution, 90000u);
  const MPEG4DescriptorES& other = *iod.FindES(0x0102);
  EXPECT_EQ(other.streamDependenceFlag, 1);
  EXPECT_EQ(other.OCR_ES_Id, 0x0777);
  EXPECT_TRUE(other.slConfig.IsParsed());
  // This SL descriptor holds only its predefined byte, so useTimeStampsFlag is implied by the
  // value 2 and not read from the data.
  EXPECT_EQ(other.slConfig.predefined, 2);
  EXPECT_EQ(other.slConfig.useTimeStampsFlag, 1);
}

TEST(InitialObjectDescriptor, ReadsItsESDescriptorsWithinItsOwnSize) {
  // MPEG-2 descriptors follow the IOD in a program_info loop; their tags
  // (0x03 audio stream, 0x04 hierarchy) are those of ES and decoder
  // configuration descriptors.
  const Bytes data = Join({IOD(1, ES(7, {})), {0x03, 0x01, 0x40}, {0x04, 0x04, 0, 0, 0, 0}});
  auto copy = Exact(data);
  MPEG4DescriptorIOD iod;
  int32_t used = 0;
  ASSERT_TRUE(iod.Parse(copy.get(), static_cast<int32_t>(data.size()), &used));
  // Reading on past the IOD's size would take the 0x03 descriptor after it for another ES
  // descriptor and give a count of 2.
  ASSERT_EQ(iod.ES.size(), 1u);
  EXPECT_EQ(iod.ES[0].ES_ID, 7);
}

// The name becomes part of the test's name, so it must be unique within the suite and use only
// characters that gtest accepts there.
struct CutCase {
  const char* name;
  Bytes data;
};

class DescriptorPastItsParent : public testing::TestWithParam<CutCase> {};

// The parse may succeed or fail; it must not read past the bytes.
TEST_P(DescriptorPastItsParent, ReadsNothingOutsideThem) {
  const Bytes& data = GetParam().data;
  auto copy = Exact(data);
  const auto size = static_cast<int32_t>(data.size());
  int32_t used = 0;
  MPEG4DescriptorIOD iod;
  // Each parser gets every case, whatever its first tag, so wrong tags are covered along with
  // wrong sizes. Results are ignored on purpose.
  iod.Parse(copy.get(), size, &used);
  MPEG4DescriptorES es;
  es.Parse(copy.get(), size, &used);
  MPEG4DescriptorOD od;
  od.Parse(copy.get(), size, &used);
  MPEG4DescriptorDecoderConfig config;
  config.Parse(copy.get(), size, &used);
  MPEG4DescriptorSLConfig sl;
  sl.Parse(copy.get(), size, &used);
  // Here the same bytes are read as a bare list of sub-descriptors, without an ES header in front.
  es.ParseDescriptors(copy.get(), size);
  EXPECT_LE(used, size);
}

// Size bytes inside the data keep their old values, which is what makes a descriptor claim more
// than is left. The min stops resize from growing short input with zeros.
Bytes Cut(Bytes bytes, size_t size) {
  bytes.resize(std::min(bytes.size(), size));
  return bytes;
}

// Cutting happens after the sizes are written. DecoderConfig with 100 specific bytes is 117 bytes
// long; cut to 20, it keeps 3 of the 100. The two-byte object descriptor claims 127 bytes and has
// none, and the last case has tag 0x03 where the IOD needs 0x02.
INSTANTIATE_TEST_SUITE_P(
    Handmade, DescriptorPastItsParent,
    testing::Values(
        // An ES descriptor claiming 200 bytes inside 20.
        CutCase{"ESInsideIOD", Cut(IOD(1, Join({{0x03, 200}, Bytes(200, 0x04)})), 30)},
        CutCase{"ESClaimingMore", Cut(ES(3, Join({DecoderConfig(0x21, 4, Bytes(40, 0x01)), SLConfig({})})), 25)},
        CutCase{"DecoderConfigOfFourBytes", {0x04, 0x02, 0x40, 0x15}},
        CutCase{"SpecificInfoPastTheConfig", Cut(DecoderConfig(0x21, 4, Bytes(100, 0xFF)), 20)},
        CutCase{"SLConfigCutInItsLengths", Cut(SLConfig({}), 9)},
        CutCase{"ODOfTwoBytes", {0x01, 0x7F}},
        CutCase{"IODWithoutInitialTag", {0x1D, 0x04, 0x10, 0x01, 0x03, 0x00}}),
    [](const testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

// The size of 2 covers only the object type and stream type bytes, while the fixed part needs 13.
TEST(DecoderConfigDescriptor, OfFourBytesIsRefused) {
  const Bytes data = {0x04, 0x02, 0x40, 0x15};
  auto copy = Exact(data);
  MPEG4DescriptorDecoderConfig config;
  int32_t used = 0;
  EXPECT_FALSE(config.Parse(copy.get(), 4, &used));
}

// The three expected values count only when parses is true; the refused cases fill them with zeros
// that are not compared.
struct SLConfigCase {
  const char* name;
  Bytes descriptor;
  bool parses;
  uint8_t timeStampLength;
  int64_t startDecodingTimeStamp;
  int64_t startCompositionTimeStamp;
};

class SLConfigDescriptor : public testing::TestWithParam<SLConfigCase> {};

TEST_P(SLConfigDescriptor, ReadsItsLengthsWithinTheirLimits) {
  const SLConfigCase& c = GetParam();
  auto copy = Exact(c.descriptor);
  MPEG4DescriptorSLConfig sl;
  int32_t used = 0;
  ASSERT_EQ(sl.Parse(copy.get(), static_cast<int32_t>(c.descriptor.size()), &used), c.parses);
  if (!c.parses) return;
  EXPECT_EQ(sl.timeStampLength, c.timeStampLength);
  EXPECT_EQ(sl.startDecodingTimeStamp, c.startDecodingTimeStamp);
  EXPECT_EQ(sl.startCompositionTimeStamp, c.startCompositionTimeStamp);
}

// useTimeStampsFlag stays off here, so the parser expects two start values of timeStamp bits each
// after the lengths. With a length of 0 they take no room and no tail is needed.
SLFields Lengths(uint8_t timeStamp, uint8_t au = 0, uint8_t auSeq = 0) {
  SLFields f;
  f.timeStampLength = timeStamp;
  f.auLength = au;
  f.auSeqNumLength = auSeq;
  return f;
}

// The refused lengths of 65, 33 and 17 are each one above the limits of 64, 32 and 16. Predefined
// 1 implies 32-bit time stamps, so its two start values take 8 bytes, and it is refused when they
// are absent.
INSTANTIATE_TEST_SUITE_P(
    Handmade, SLConfigDescriptor,
    testing::Values(
        // Without time stamps in the headers, the start values follow in
        // timeStampLength bits each: 40 here, more than one 32-bit read.
        SLConfigCase{"StartTimeStampsOf40Bits",
                     SLConfig(Lengths(40), {0x01, 0x02, 0x03, 0x04, 0x05, 0x10, 0x20, 0x30, 0x40, 0x50}), true, 40,
                     0x0102030405, 0x1020304050},
        SLConfigCase{"PredefinedOne", Descriptor(0x06, {0x01, 0, 0, 0, 9, 0, 0, 0, 10}), true, 32, 9, 10},
        SLConfigCase{"PredefinedOneWithoutItsTimeStamps", Descriptor(0x06, {0x01}), false, 0, 0, 0},
        SLConfigCase{"TimeStampsOf65Bits", SLConfig(Lengths(65)), false, 0, 0, 0},
        SLConfigCase{"AccessUnitLengthOf33Bits", SLConfig(Lengths(0, 33)), false, 0, 0, 0},
        SLConfigCase{"SequenceNumbersOf17Bits", SLConfig(Lengths(0, 0, 17)), false, 0, 0, 0}),
    [](const testing::TestParamInfo<SLConfigCase>& info) { return std::string(info.param.name); });

// EXPECT is used because ASSERT returns without a value and does not compile in a function that
// returns one. After a failed parse the test therefore goes on with whatever sl holds.
MPEG4DescriptorSLConfig ParsedSL(const Bytes& descriptor) {
  MPEG4DescriptorSLConfig sl;
  int32_t used = 0;
  EXPECT_TRUE(sl.Parse(descriptor.data(), static_cast<int32_t>(descriptor.size()), &used));
  return sl;
}

TEST(SyncLayerHeader, WithOnlyTheAccessUnitStartFlagIsOneByte) {
  SLFields f;
  f.auStart = true;
  f.timeStamps = true;
  const auto sl = ParsedSL(SLConfig(f));
  const uint8_t header[] = {0x80};
  MPEG4HdrSyncLayer h;
  // A header does not describe its own layout, so parsing without an SL configuration has to fail.
  EXPECT_FALSE(h.Parse(header, 1));
  // 0x80 gives the start flag, then zeros for the decoding and composition time stamp flags. Those
  // 3 bits round up to one byte.
  ASSERT_TRUE(h.ParseInContext(header, 1, sl));
  EXPECT_EQ(h.accessUnitStartFlag, 1);
  EXPECT_EQ(h.headerLength, 1);
}

TEST(SyncLayerHeader, ReadsEveryFieldTheConfigurationAsksForUpTo64Bits) {
  SLFields f;
  f.auStart = f.auEnd = f.rap = f.timeStamps = true;
  f.timeStampLength = 64;
  f.ocrLength = 40;
  f.auLength = 32;
  f.instantBitrateLength = 20;
  f.degradationPriorityLength = 3;
  f.auSeqNumLength = 16;
  f.packetSeqNumLength = 4;
  const auto sl = ParsedSL(SLConfig(f));
  // The writes must follow the header's field order exactly. They add up to 251 bits, so the
  // header takes 32 bytes. Idle and padding flags are not in this configuration and get no bits at
  // all.
  BitWriter w;
  w.Bit(true).Bit(false).Bit(true);  // access unit start, end, OCR flag
  w.Bits(9, 4).Bit(true).Bits(5, 3).Bits(0xABCDEF0123, 40);
  w.Bit(true).Bits(0xBEEF, 16).Bit(true).Bit(true).Bit(true);  // RAP, AU number, DTS, CTS, bitrate flags
  w.Bits(0xFEDCBA9876543210, 64).Bits(0x0123456789ABCDEF, 64).Bits(0xDEADBEEF, 32).Bits(0x54321, 20);
  const Bytes header = w.Take();
  auto copy = Exact(header);
  MPEG4HdrSyncLayer h;
  ASSERT_TRUE(h.ParseInContext(copy.get(), static_cast<int32_t>(header.size()), sl));
  EXPECT_EQ(h.packetSequenceNumber, 9);
  EXPECT_EQ(h.degradationPriority, 5);
  EXPECT_EQ(h.objectClockReference, 0xABCDEF0123);
  EXPECT_EQ(h.randomAccessPointFlag, 1);
  EXPECT_EQ(h.AU_sequenceNumber, 0xBEEF);
  // The top bit of this stamp is set, so it is negative as a signed value; the cast compares the
  // bit patterns.
  EXPECT_EQ(static_cast<uint64_t>(h.decodingTimeStamp), 0xFEDCBA9876543210u);
  EXPECT_EQ(h.compositionTimeStamp, 0x0123456789ABCDEF);
  EXPECT_EQ(h.accessUnitLength, 0xDEADBEEFu);
  EXPECT_EQ(h.instantBitrate, 0x54321u);
  EXPECT_EQ(h.headerLength, static_cast<int32_t>(header.size()));
  // One byte less and it runs past the data.
  EXPECT_FALSE(h.ParseInContext(copy.get(), static_cast<int32_t>(header.size()) - 1, sl));
  EXPECT_TRUE(h.IsTruncated());
}

TEST(SyncLayerHeader, AnIdlePacketCarriesNothingMore) {
  SLFields f;
  f.auStart = f.idle = f.timeStamps = true;
  f.timeStampLength = 32;
  const auto sl = ParsedSL(SLConfig(f));
  // The layout has no end flag and no OCR, so the idle flag comes right after the start flag. The
  // parser stops there, before the time stamp flags that a start would otherwise bring.
  const uint8_t header[] = {0xC0};  // start, idle
  MPEG4HdrSyncLayer h;
  ASSERT_TRUE(h.ParseInContext(header, 1, sl));
  EXPECT_EQ(h.idleFlag, 1);
  EXPECT_EQ(h.decodingTimeStampFlag, 0);
  EXPECT_EQ(h.headerLength, 1);
}

TEST(AudioSpecificConfig, TakesTheFrequencyFromTheTableOrFromTheNext24Bits) {
  MPEG4DescriptorDecoderSpecificInfo::MPEG4ConfigAudioSpecific asc;
  const Bytes indexed = AudioSpecificConfig(2, 3, 0, 1);
  asc.Parse(indexed.data(), static_cast<uint32_t>(indexed.size()));
  EXPECT_EQ(asc.samplingFrequency, 48000);
  const Bytes explicitRate = AudioSpecificConfig(2, 15, 47250, 1);
  asc.Parse(explicitRate.data(), static_cast<uint32_t>(explicitRate.size()));
  EXPECT_EQ(asc.samplingFrequency, 47250);
  EXPECT_EQ(asc.channelConfiguration, 1);
  EXPECT_EQ(asc.GetBytes(), explicitRate);
  // Two bytes hold the object type, the index and only 7 of the 24 frequency bits. The object was
  // parsed successfully just before, so Parse also has to clear the old parsed flag.
  asc.Parse(explicitRate.data(), 2);  // the frequency is cut
  EXPECT_EQ(asc.parsed, 0);
}

// Builds the record from set lengths alone: each set is a 16-bit big-endian length and that many
// filler bytes. The first count shares its byte with three reserved one bits, so sps may hold at
// most 31 entries; the second count has a whole byte.
Bytes AVCRecord(const std::vector<uint16_t>& sps, const std::vector<uint16_t>& pps) {
  Bytes r = {1, 100, 0, 30, 0xFF, static_cast<uint8_t>(0xE0 | sps.size())};
  for (uint16_t n : sps) {
    r.push_back(static_cast<uint8_t>(n >> 8));
    r.push_back(static_cast<uint8_t>(n));
    r.insert(r.end(), n, 0x67);
  }
  r.push_back(static_cast<uint8_t>(pps.size()));
  for (uint16_t n : pps) {
    r.push_back(static_cast<uint8_t>(n >> 8));
    r.push_back(static_cast<uint8_t>(n));
    r.insert(r.end(), n, 0x68);
  }
  return r;
}

// The 300-byte set is stored as 256 bytes, but the parser must still advance by 300 to find the
// picture set after it. GetBytes keeps the full record of 6 + 12 + 302 + 1 + 6 = 327 bytes.
TEST(AVCConfiguration, KeepsTheFirstSetsCutTo256Bytes) {
  const Bytes record = AVCRecord({10, 300}, {4});
  auto copy = Exact(record);
  MPEG4DescriptorDecoderSpecificInfo::MPEG4ConfigAVCSpecific avc;
  avc.Parse(copy.get(), static_cast<uint32_t>(record.size()));
  EXPECT_EQ(avc.AVCProfileIndication, 100);
  EXPECT_EQ(avc.lengthSizeMinusOne, 3);
  EXPECT_EQ(avc.numOfSequenceParameterSets, 2);
  EXPECT_EQ(avc.complete, 1);
  ASSERT_EQ(avc.sequenceParameterSets.size(), 2u);
  EXPECT_EQ(avc.sequenceParameterSets[0].size(), 10u);
  EXPECT_EQ(avc.sequenceParameterSets[1].size(), 256u);
  ASSERT_EQ(avc.pictureParameterSets.size(), 1u);
  EXPECT_EQ(avc.GetBytes().size(), record.size());
}

TEST(AVCConfiguration, StopsAtASetThatDoesNotFitAndKeepsTheOnesBefore) {
  Bytes record = AVCRecord({10, 300}, {});
  // What remains is the 6-byte start, the first set with its length (12 bytes), and 100 bytes of
  // the second: its length and 98 of the 300 it announces.
  record.resize(6 + 12 + 100);
  auto copy = Exact(record);
  MPEG4DescriptorDecoderSpecificInfo::MPEG4ConfigAVCSpecific avc;
  avc.Parse(copy.get(), static_cast<uint32_t>(record.size()));
  EXPECT_EQ(avc.complete, 0);
  EXPECT_EQ(avc.sequenceParameterSets.size(), 1u);
}

TEST(ObjectDescriptor, MergeReplacesESDescriptorsByIdAndAppendsNewOnes) {
  // In 0x005F the top 10 bits are the id, 1; then come a zero URL flag and five reserved ones.
  const Bytes first = Descriptor(0x01, Join({{0x00, 0x5F}, ES(1, {}), ES(2, {})}));
  const Bytes update = Descriptor(0x01, Join({{0x00, 0x5F}, ES(2, Descriptor(0x06, {0x02})), ES(3, {})}));
  MPEG4DescriptorOD od, next;
  int32_t used = 0;
  ASSERT_TRUE(od.Parse(first.data(), static_cast<int32_t>(first.size()), &used));
  ASSERT_TRUE(next.Parse(update.data(), static_cast<int32_t>(update.size()), &used));
  EXPECT_EQ(od.ObjectDescriptorID, 1);
  od.Merge(next);
  ASSERT_EQ(od.ES.size(), 3u);
  // Only the update's version of ES 2 carries an SL configuration, so a parsed one shows that the
  // old entry was replaced and not kept.
  EXPECT_TRUE(od.FindES(2)->slConfig.IsParsed());
  EXPECT_NE(od.FindES(3), nullptr);
}

}  // namespace
