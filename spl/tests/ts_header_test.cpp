// Transport packet headers and adaptation fields built by hand, the packet
// finder at the end of the input, and the probe's packet sizes.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "spl/tests/feed.h"
#include "spl/tests/ts_builder.h"
#include "spl/tests/ts_recorder.h"
#include "spl/ts/ts_packet_hdr.h"
#include "spl/ts/ts_stream_descriptor.h"
#include "tests/support/bit_writer.h"

namespace {

using namespace spl_test;
using SPL_TS::TSPacketHdr;

// A 188-byte packet whose first bytes are given and the rest 0x00.
std::vector<uint8_t> Packet(std::initializer_list<uint8_t> head) {
  // The head must be at most 188 bytes long, since resize would cut a longer one. A length or flag
  // in the head can therefore promise more than the packet holds, which the broken cases rely on.
  std::vector<uint8_t> packet(head);
  packet.resize(188, 0x00);
  return packet;
}

// One packet and what the parser must report for it. In a case with valid false the fields after
// it are placeholders that no check reads.
struct HeaderCase {
  const char* name;
  std::vector<uint8_t> packet;
  bool valid;
  uint16_t pid;
  int32_t headerLength;
  // The bytes left after the header, 188 - headerLength, even when hasPayload is false: a field of
  // length 0 without payload still gives 183.
  int32_t payloadSize;
  bool hasPayload;
  bool hasField;
};

// Instantiated under the prefix Handmade, which keeps these cases in a suite apart from the plain
// TEST cases that are also named PacketHeader and take no parameter.
class PacketHeader : public testing::TestWithParam<HeaderCase> {};

TEST_P(PacketHeader, ParsesTheFieldsAndRefusesBrokenOnes) {
  const HeaderCase& c = GetParam();
  TSPacketHdr h;
  ASSERT_EQ(h.Parse(c.packet.data(), static_cast<uint32_t>(c.packet.size())), c.valid);
  EXPECT_EQ(h.IsValid(), c.valid);
  // A refused packet promises nothing about its PID or lengths, so the test stops here.
  if (!c.valid) return;
  EXPECT_EQ(h.GetPID(), c.pid);
  EXPECT_EQ(h.GetHeaderLength(), c.headerLength);
  EXPECT_EQ(h.GetPayloadSize(), c.payloadSize);
  EXPECT_EQ(h.HasPayload(), c.hasPayload);
  EXPECT_EQ(h.GetAdaptationField() != nullptr, c.hasField);
}

// The header is 4 bytes long, or 5 plus the field's length when there is an adaptation field.
// Length 183 gives 188 and leaves no payload, while 184 would give 189, past the packet, and is
// refused. A PCR or OPCR flag without room for its value does not make the packet invalid: length
// 6 still gives a header of 11 and a payload of 177. The lambda's result becomes part of the test
// name, so the names hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Handmade, PacketHeader,
    testing::Values(
        HeaderCase{"PayloadOnly", Packet({0x47, 0x41, 0x00, 0x17}), true, 0x100, 4, 184, true, false},
        HeaderCase{"AdaptationFieldOfLengthZeroWithoutPayload", Packet({0x47, 0x01, 0x00, 0x20, 0x00}), true, 0x100, 5,
                   183, false, true},
        HeaderCase{"AdaptationFieldFillingThePacket", Packet({0x47, 0x01, 0x00, 0x30, 183, 0x00}), true, 0x100, 188,
                   0, true, true},
        HeaderCase{"AdaptationFieldControlZero", Packet({0x47, 0x1F, 0xFF, 0x00}), true, 0x1FFF, 4, 184, false, false},
        HeaderCase{"AdaptationFieldOf184Bytes", Packet({0x47, 0x01, 0x00, 0x20, 184}), false, 0, 0, 0, false, false},
        HeaderCase{"PCRFlagInAOneByteField", Packet({0x47, 0x01, 0x00, 0x30, 1, 0x10}), true, 0x100, 6, 182, true,
                   true},
        HeaderCase{"PCRFlagInAFieldTooShortForIt", Packet({0x47, 0x01, 0x00, 0x30, 6, 0x10}), true, 0x100, 11, 177,
                   true, true},
        HeaderCase{"OPCRFlagBesidePCRInTwelveBytes", Packet({0x47, 0x01, 0x00, 0x30, 12, 0x18}), true, 0x100, 17, 171,
                   true, true},
        HeaderCase{"NoSyncByte", Packet({0x48, 0x01, 0x00, 0x10}), false, 0, 0, 0, false, false}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

// PCR is kept as its 33-bit base with the extension beside it, while OPCR is kept as one number,
// base * 300 + extension. With the largest values that is 8589934591 * 300 + 299 = 2576980377599.
TEST(PacketHeader, KeepsPCRBaseAndExtensionAndOPCRIn27MHz) {
  test_support::BitWriter w;
  // Field length 13 is one flags byte and two references of 6 bytes. Flags 0x18 set PCR_flag
  // (0x10) and OPCR_flag (0x08).
  w.Bits(0x47, 8).Bits(0x0100, 16).Bits(0x30, 8).Bits(13, 8).Bits(0x18, 8);
  // Each reference is 33 bits of base, 6 reserved bits and 9 bits of extension, 48 bits in all.
  // The reserved bits are ones, so a wrong shift would show in the result.
  for (int i = 0; i < 2; ++i) w.Bits(0x1FFFFFFFF, 33).Bits(0x3F, 6).Bits(299, 9);
  std::vector<uint8_t> packet = w.Take();
  packet.resize(188, 0xFF);
  TSPacketHdr h;
  ASSERT_TRUE(h.Parse(packet.data(), 188));
  const SPL_TS::TSAdaptationField& field = *h.GetAdaptationField();
  EXPECT_EQ(field.PCR_flag, 1);
  EXPECT_EQ(field.OPCR_flag, 1);
  EXPECT_EQ(field.PCR, 8589934591);
  EXPECT_EQ(field.PCR_extension, 299);
  EXPECT_EQ(field.OPCR, 2576980377599);
  // 4 header bytes, the length byte and the 13 bytes it counts.
  EXPECT_EQ(h.GetHeaderLength(), 18);
}

// Flags byte, field length, and which clock references the field has room
// for: none is read from bytes the field does not hold.
struct ShortFieldCase {
  const char* name;
  // Counts the bytes after the length byte, with the flags byte among them: a PCR needs 1 + 6 = 7,
  // and a PCR with an OPCR needs 13.
  uint8_t length;
  uint8_t flags;
  bool pcr;
  bool opcr;
};

class AdaptationFieldTooShort : public testing::TestWithParam<ShortFieldCase> {};

// The flags are reported as sent even when the value is missing, so a reader has to ask HasPCR or
// HasOPCR and not the flag. A reference without room stays 0 although nonzero bytes follow the
// flags.
TEST_P(AdaptationFieldTooShort, KeepsItsFlagsAndReadsOnlyTheReferencesItHolds) {
  const ShortFieldCase& c = GetParam();
  // Bytes after the flags that a reference would be read from.
  std::vector<uint8_t> packet = Packet({0x47, 0x01, 0x00, 0x30, c.length, c.flags, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC});
  TSPacketHdr h;
  ASSERT_TRUE(h.Parse(packet.data(), 188));
  const SPL_TS::TSAdaptationField& field = *h.GetAdaptationField();
  EXPECT_EQ(field.PCR_flag, (c.flags >> 4) & 1);
  EXPECT_EQ(field.OPCR_flag, (c.flags >> 3) & 1);
  EXPECT_EQ(field.HasPCR(), c.pcr);
  // Presence cannot be told from the value: in the 13-byte case the OPCR is read from the zero
  // padding, yet HasOPCR must be true.
  EXPECT_EQ(field.HasOPCR(), c.opcr);
  if (!c.pcr) {
    EXPECT_EQ(field.PCR, 0);
  }
  if (!c.opcr) {
    EXPECT_EQ(field.OPCR, 0);
  }
}

// Lengths 6 and 7 are the two sides of the PCR's limit. With both flags and 7 bytes the PCR takes
// all the room, so only the OPCR is missing.
INSTANTIATE_TEST_SUITE_P(Handmade, AdaptationFieldTooShort,
                         testing::Values(ShortFieldCase{"PCRInOneByte", 1, 0x10, false, false},
                                         ShortFieldCase{"PCRInSixBytes", 6, 0x10, false, false},
                                         ShortFieldCase{"PCRInSevenBytes", 7, 0x10, true, false},
                                         ShortFieldCase{"OPCRInOneByte", 1, 0x08, false, false},
                                         ShortFieldCase{"PCRAndOPCRInSevenBytes", 7, 0x18, true, false},
                                         ShortFieldCase{"PCRAndOPCRInThirteenBytes", 13, 0x18, true, true}),
                         [](const testing::TestParamInfo<ShortFieldCase>& info) { return std::string(info.param.name); });

// A packet whose field only stuffs, parsed without reading it, as a whole
// parse: every length, the stuffing's bytes of any value, any PID and
// control byte of such a packet.
TEST(PacketHeader, AFieldThatOnlyStuffsParsesAsAWholeParse) {
  // Length 0 belongs to the range too: the field then has no flags byte, and the 0x00 after the
  // length byte is already payload.
  for (uint32_t length = 0; length <= SPL_TS::TSAdaptationField::kMaxLength; ++length) {
    for (const uint8_t fill : {0x00, 0xFF, 0x10, 0x80}) {
      // All four control bytes have both 0x30 bits set, for a field and a payload. They differ in
      // the scrambling bits and the counter.
      for (const uint8_t control : {0x30, 0x3F, 0xB5, 0x70}) {
        SCOPED_TRACE(std::to_string(length) + " " + std::to_string(fill) + " " + std::to_string(control));
        auto packet = Packet({0x47, 0x9F, 0xE3, control, static_cast<uint8_t>(length), 0x00});
        // Filling starts at byte 6, so the flags byte at 5 stays 0x00 and the field only stuffs. A
        // fill of 0x10 would be taken for a PCR_flag if it were read as flags.
        std::fill(packet.begin() + 6, packet.end(), fill);
        TSPacketHdr whole;
        TSPacketHdr stuffed;
        // Neither call is told a size, so both need a complete 188-byte packet.
        whole.ParseWhole(packet.data());
        stuffed.ParseStuffed(packet.data());
        EXPECT_EQ(stuffed.IsValid(), whole.IsValid());
        EXPECT_EQ(stuffed.IsTruncated(), whole.IsTruncated());
        EXPECT_EQ(stuffed.pid_bits, whole.pid_bits);
        EXPECT_EQ(stuffed.control_bits, whole.control_bits);
        EXPECT_EQ(stuffed.GetHeaderLength(), whole.GetHeaderLength());
        // Checked with ASSERT because both fields are dereferenced next.
        ASSERT_TRUE(stuffed.adaptation && whole.adaptation);
        const SPL_TS::TSAdaptationField& a = *stuffed.adaptation;
        const SPL_TS::TSAdaptationField& b = *whole.adaptation;
        EXPECT_EQ(a.IsValid(), b.IsValid());
        EXPECT_EQ(a.adaptation_field_length, b.adaptation_field_length);
        EXPECT_EQ(std::vector<int64_t>({a.discontinuity_indicator, a.random_access_indicator,
                                        a.elementary_stream_priority_indicator, a.PCR_flag, a.OPCR_flag,
                                        a.splicing_point_flag, a.transport_private_data_flag,
                                        a.adaptation_field_extension_flag, a.PCR, a.PCR_extension, a.OPCR}),
                  std::vector<int64_t>({b.discontinuity_indicator, b.random_access_indicator,
                                        b.elementary_stream_priority_indicator, b.PCR_flag, b.OPCR_flag,
                                        b.splicing_point_flag, b.transport_private_data_flag,
                                        b.adaptation_field_extension_flag, b.PCR, b.PCR_extension, b.OPCR}));
      }
    }
  }
}

// With field length 7 the header ends at byte 4 + 1 + 7 = 12. Sizes 3 and 10 fall short of that
// and 12 is just enough, so the payload need not be there. The same object is used throughout, so
// a parse must succeed after truncated ones.
TEST(PacketHeader, AHeaderCutByTheEndOfTheDataIsTruncated) {
  const auto packet = Packet({0x47, 0x01, 0x00, 0x30, 7, 0x10});
  TSPacketHdr h;
  EXPECT_FALSE(h.Parse(packet.data(), 3));
  EXPECT_TRUE(h.IsTruncated());
  EXPECT_FALSE(h.Parse(packet.data(), 10));  // the PCR's bytes are not there
  EXPECT_TRUE(h.IsTruncated());
  EXPECT_TRUE(h.Parse(packet.data(), 12));
}

// Feeds a stream of packets and returns the offsets of the packets heard.
std::vector<int64_t> PacketOffsets(const std::vector<uint8_t>& ts, uint8_t packetSize = 188,
                                   const FeedOptions& options = {}) {
  TSProcessor processor;
  // The consumer and the parser each hold a packet size, and both must get the same one before the
  // feed.
  processor.GetConsumer().SetPacketSize(packetSize);
  processor.GetParser().SetPacketSize(packetSize);
  TsRecorder recorder;
  processor.GetStream().AddListener(&recorder);
  Feed(processor, ts.data(), ts.size(), options);
  std::vector<int64_t> offsets;
  for (const TsPacketRecord& p : recorder.packets) offsets.push_back(p.offset);
  return offsets;
}

std::vector<uint8_t> NullPackets(int count) {
  std::vector<uint8_t> ts;
  for (int i = 0; i < count; ++i) {
    const auto packet = TsPacket(0x1FFF, {}, Counter(static_cast<uint8_t>(i)));
    ts.insert(ts.end(), packet.begin(), packet.end());
  }
  return ts;
}

// The three packets start at 3, 191 and 379, and the last one ends with the input at 567. At 566
// bytes it is incomplete and gives no event.
TEST(PacketFinder, FindsTheLastPacketOfTheInputAndSkipsGarbageBeforeTheFirst) {
  std::vector<uint8_t> ts = {0x00, 0x12, 0x34};
  const auto packets = NullPackets(3);
  ts.insert(ts.end(), packets.begin(), packets.end());
  EXPECT_EQ(PacketOffsets(ts), (std::vector<int64_t>{3, 191, 379}));
  // One byte short of a packet at the end: that packet is not there.
  ts.pop_back();
  EXPECT_EQ(PacketOffsets(ts), (std::vector<int64_t>{3, 191}));
}

// A field of 184 bytes would end at 189, so the packet at 188 is refused. The next one heard is at
// 376, which shows that one bad packet does not cost its successor.
TEST(PacketFinder, ABrokenPacketGivesNoEventAndTheSearchGoesOnAfterItsSyncByte) {
  auto ts = NullPackets(3);
  ts[188 + 3] = 0x20;  // adaptation field of
  ts[188 + 4] = 184;   // 184 bytes
  EXPECT_EQ(PacketOffsets(ts), (std::vector<int64_t>{0, 376}));
}

// Offsets point at the sync byte, not at the start of the larger unit: 4 bytes precede it in a
// 192-byte packet, hence 4, 196 and so on, while in a 204-byte packet the extra 16 bytes follow.
TEST(PacketFinder, PacketsOf192And204BytesAreClaimedWhole) {
  const auto ts = NullPackets(4);
  EXPECT_EQ(PacketOffsets(WithPacketSize(ts, 192, true), 192), (std::vector<int64_t>{4, 196, 388, 580}));
  EXPECT_EQ(PacketOffsets(WithPacketSize(ts, 204), 204), (std::vector<int64_t>{0, 204, 408, 612}));
  // Read by read, a few bytes at a time.
  EXPECT_EQ(PacketOffsets(WithPacketSize(ts, 204), 204, {.bufferCapacity = 4096, .nextChunk = [] { return 7u; }}),
            (std::vector<int64_t>{0, 204, 408, 612}));
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Packets of PID 0x100 with 184 payload bytes each: zeros, except in the
// packet `marked`, whose payload is full of 0x47 bytes that look like sync
// bytes. Its own sync byte becomes 0x46 when damaged.
std::vector<uint8_t> PacketsWithSyncBytesInAPayload(int count, int marked, bool damaged) {
  std::vector<uint8_t> ts;
  for (int i = 0; i < count; ++i) {
    std::vector<uint8_t> payload(184, 0x00);
    if (i == marked)
      for (size_t j = 3; j < payload.size(); j += 29) payload[j] = 0x47;
    const auto packet = TsPacket(0x100, payload, Counter(static_cast<uint8_t>(i)));
    ts.insert(ts.end(), packet.begin(), packet.end());
  }
  if (damaged) ts[static_cast<size_t>(marked) * 188] = 0x46;
  return ts;
}

struct ResyncCase {
  const char* name;
  std::vector<uint8_t> ts;
  std::vector<int64_t> offsets;
};

class PacketFinderResync : public testing::TestWithParam<ResyncCase> {};

// Reads of 97 bytes never hold a candidate and the byte 188 further together, so the check has to
// work across reads.
TEST_P(PacketFinderResync, TakesOnlyASyncByteWithAnotherOnePacketFurther) {
  const ResyncCase& c = GetParam();
  EXPECT_EQ(PacketOffsets(c.ts), c.offsets);
  // Read by read, a few bytes at a time.
  EXPECT_EQ(PacketOffsets(c.ts, 188, {.bufferCapacity = 4096, .nextChunk = [] { return 97u; }}), c.offsets);
}

// In the damaged streams the packet at 376 is lost. The 0x47 at 383 is rejected because byte 571
// is zero, while 564 is taken because 752 holds a sync byte or is the end of the input. In the
// garbage case, bytes 0 and 2 fail the same way against 188 and 190.
INSTANTIATE_TEST_SUITE_P(
    Handmade, PacketFinderResync,
    testing::Values(
        // In sync, a payload's 0x47 bytes are payload.
        ResyncCase{"UndamagedStream", PacketsWithSyncBytesInAPayload(5, 2, false), {0, 188, 376, 564, 752}},
        ResyncCase{"LostSyncByteBeforeAPayloadOfSyncBytes", PacketsWithSyncBytesInAPayload(5, 2, true),
                   {0, 188, 564, 752}},
        // The last packet of the input needs no successor.
        ResyncCase{"LostSyncByteBeforeTheLastPacket", PacketsWithSyncBytesInAPayload(4, 2, true), {0, 188, 564}},
        ResyncCase{"SyncBytesInGarbageBeforeTheFirstPacket",
                   Concat({{0x47, 0x00, 0x47, 0x12}, PacketsWithSyncBytesInAPayload(3, -1, false)}),
                   {4, 192, 380}}),
    [](const testing::TestParamInfo<ResyncCase>& info) { return std::string(info.param.name); });

// Were the middle packet dropped, the counters heard would jump from 0 to 2. Its header is 4 + 1 +
// 1 = 6 bytes, which leaves 182 for the payload.
TEST(PacketFinder, APacketWithAFieldTooShortForItsPCRIsAnnouncedWithItsCounter) {
  std::vector<uint8_t> ts;
  for (uint8_t i = 0; i < 3; ++i) {
    TsPacketOptions options = Counter(i);
    // adaptation_field_length 1: PCR_flag, and a payload that fills the rest.
    if (i == 1) options.adaptation = std::vector<uint8_t>{0x10};
    const auto packet = TsPacket(0x100, std::vector<uint8_t>(i == 1 ? 182 : 184, 0x00), options);
    ts.insert(ts.end(), packet.begin(), packet.end());
  }
  TSProcessor processor;
  TsRecorder recorder;
  processor.GetStream().AddListener(&recorder);
  Feed(processor, ts.data(), ts.size());
  ASSERT_EQ(recorder.packets.size(), 3u);
  EXPECT_EQ(recorder.packets[1].headerLength, 6);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(recorder.packets[static_cast<size_t>(i)].counter, i);
  EXPECT_FALSE(recorder.packets[1].hasPCR);
}

// The packetSize is compared only when detected is true.
struct ProbeCase {
  const char* name;
  std::vector<uint8_t> data;
  bool detected;
  int32_t packetSize;
};

class TransportProbe : public testing::TestWithParam<ProbeCase> {};

TEST_P(TransportProbe, NeedsSixPacketsInARowAndGivesTheirSize) {
  const ProbeCase& c = GetParam();
  // An exactly sized copy, so a read past the data is caught.
  std::unique_ptr<uint8_t[]> copy(new uint8_t[c.data.size()]);
  std::copy(c.data.begin(), c.data.end(), copy.get());
  SPL_TS::TSStreamDescriptor probe;
  EXPECT_EQ(probe.Detect(copy.get(), static_cast<uint32_t>(c.data.size())), c.detected);
  if (c.detected) {
    EXPECT_EQ(probe.GetPacketSize(), c.packetSize);
  }
}

// Packets after which the probe's finder still has a whole packet to look at.
std::vector<uint8_t> Tail() { return std::vector<uint8_t>(205, 0x00); }

// The run has to be unbroken: three packets, two stray bytes and five packets make eight in all,
// yet none are detected.
INSTANTIATE_TEST_SUITE_P(
    Handmade, TransportProbe,
    testing::Values(ProbeCase{"SixPackets", Concat({NullPackets(6), Tail()}), true, 188},
                    ProbeCase{"FivePackets", Concat({NullPackets(5), Tail()}), false, 0},
                    ProbeCase{"ThreeGarbageBytesFirst", Concat({{1, 2, 3}, NullPackets(6), Tail()}), true, 188},
                    ProbeCase{"TimeStampedPackets", Concat({WithPacketSize(NullPackets(7), 192, true), Tail()}), true,
                              192},
                    ProbeCase{"ParityBytes", Concat({WithPacketSize(NullPackets(6), 204), Tail()}), true, 204},
                    // After a lost sync a new run needs six packets, not seven.
                    ProbeCase{"SixAfterALostSync", Concat({NullPackets(3), {0x00, 0x00}, NullPackets(6), Tail()}),
                              true, 188},
                    ProbeCase{"FiveAfterALostSync", Concat({NullPackets(3), {0x00, 0x00}, NullPackets(5), Tail()}),
                              false, 0},
                    ProbeCase{"TooShort", NullPackets(1), false, 0}),
    [](const testing::TestParamInfo<ProbeCase>& info) { return std::string(info.param.name); });

}  // namespace
