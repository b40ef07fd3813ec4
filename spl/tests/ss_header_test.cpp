// MPEG-1 system stream headers bit by bit, and its pack probe.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "spl/ss/ss_es_stream.h"
#include "spl/ss/ss_hdr_pack.h"
#include "spl/ss/ss_hdr_packet.h"
#include "spl/ss/ss_system_stream_descriptor.h"
#include "spl/tests/mux_builder.h"

namespace {

using namespace spl_test;
using SPL_SS::SSHdrPacket;

// Bytes 9 to 11 carry a marker bit, 22 bits of rate and another marker bit. 0x801B83 without its
// top bit is 0x1B83, and shifted right by one that is 0xDC1, or 3521. The clock is the largest
// 33-bit value, so a lost high bit would show.
TEST(SSHdrPack, ReadsTheClockAndTheMuxRate) {
  auto unit = Mpeg1Pack(0x1FFFFFFFF);
  unit[9] = 0x80;
  unit[10] = 0x1B;
  unit[11] = 0x83;
  SPL_SS::SSHdrPack pack;
  ASSERT_TRUE(pack.Parse(unit.data(), static_cast<uint32_t>(unit.size())));
  EXPECT_EQ(pack.SCR, 0x1FFFFFFFF);
  EXPECT_EQ(pack.MuxRate, 3521u);
  EXPECT_EQ(pack.SCR_extension, 0);
}

TEST(SSHdrPack, RefusesMpeg2PacksAndBrokenMarkers) {
  SPL_SS::SSHdrPack pack;
  const auto mpeg2 = PackHeader(0);
  EXPECT_FALSE(pack.Parse(mpeg2.data(), static_cast<uint32_t>(mpeg2.size())));
  auto broken = Mpeg1Pack(0);
  // Bit 0 of byte 6 is the marker that follows the middle 15 bits of the clock.
  broken[6] &= ~0x01;
  EXPECT_FALSE(pack.Parse(broken.data(), static_cast<uint32_t>(broken.size())));
  const auto good = Mpeg1Pack(0);
  // One byte less than the 12-byte pack header. Too little data has to be reported as truncated,
  // which tells a caller to wait for more, and not just as a refusal.
  EXPECT_FALSE(pack.Parse(good.data(), 11));
  EXPECT_TRUE(pack.IsTruncated());
}

TEST(SSHdrPack, UncheckedMarkersAreNotLookedAt) {
  auto broken = Mpeg1Pack(0x1FFFFFFFF);
  // These are the five marker bits of the pack: three within the clock, then the first and last
  // bit around the mux rate. Clearing them leaves the clock's own bits alone, so the unchecked
  // parse must still give the full value.
  for (const auto& [at, mask] : {std::pair{4, 0x01}, {6, 0x01}, {8, 0x01}, {9, 0x80}, {11, 0x01}})
    broken[at] &= static_cast<uint8_t>(~mask);
  SPL_SS::SSHdrPack pack;
  EXPECT_FALSE(pack.Parse(broken.data(), static_cast<uint32_t>(broken.size())));
  ASSERT_TRUE(pack.Parse(broken.data(), static_cast<uint32_t>(broken.size()), false));
  EXPECT_EQ(pack.SCR, 0x1FFFFFFFF);
}

std::vector<uint8_t> Payload(size_t n) { return std::vector<uint8_t>(n, 0x5A); }

// A negative time stamp means none, in which case the builder's own default for that field stays.
// Zero is a real time stamp.
Mpeg1Options Options(int stuffing, bool std, int64_t pts = -1, int64_t dts = -1) {
  Mpeg1Options o;
  o.stuffing = stuffing;
  o.std = std;
  if (pts >= 0) o.pts = pts;
  if (dts >= 0) o.dts = dts;
  return o;
}

// The header size and time stamps are compared only when valid is true, so refused cases fill them
// with 0 and -1.
struct PacketCase {
  const char* name;
  std::vector<uint8_t> unit;
  uint32_t size;  // 0: the whole unit
  bool valid;
  bool truncated;
  uint32_t headerSize;
  int64_t pts;  // -1: none
  int64_t dts;
};

// Works on its own copy of the unit. An index past the end throws instead of writing outside the
// packet.
std::vector<uint8_t> With(std::vector<uint8_t> unit, size_t at, uint8_t value) {
  unit.at(at) = value;
  return unit;
}

// Header sizes add up from 6 bytes of start code and length: 16 stuffing, 2 STD and 5 PTS bytes
// make 29, two time stamps make 16, and a lone 0x0F byte makes 7. Offsets follow the same sum.
// With two stuffing bytes, byte 8 is the one that ends the header; with PTS and DTS, the DTS
// starts at byte 11, where 0x21 carries the prefix of a lone PTS. A size of 12 cuts within the
// stuffing, and 10 leaves two of the five PTS bytes.
const PacketCase kPacketCases[] = {
    {"StuffingStdAndPts", Mpeg1Packet(0xE0, Payload(10), Options(16, true, 0x1FFFFFFFF)), 0, true, false, 29,
     0x1FFFFFFFF, -1},
    {"PtsAndDts", Mpeg1Packet(0xE0, Payload(10), Options(0, false, 9000, 5400)), 0, true, false, 16, 9000, 5400},
    {"NoTimeStamps", Mpeg1Packet(0xC0, Payload(10), Options(0, false)), 0, true, false, 7, -1, -1},
    {"SeventeenStuffingBytesRefused", Mpeg1Packet(0xE0, Payload(10), Options(17, false)), 0, false, false, 0, -1, -1},
    {"OtherByteAfterStuffingRefused", With(Mpeg1Packet(0xE0, Payload(10), Options(2, false)), 8, 0x00), 0, false,
     false, 0, -1, -1},
    {"DtsPrefixWrongRefused", With(Mpeg1Packet(0xE0, Payload(10), Options(0, false, 1, 2)), 11, 0x21), 0, false,
     false, 0, -1, -1},
    {"StuffingRunningToTheEndIsTruncated", Mpeg1Packet(0xE0, Payload(10), Options(10, false, 3)), 12, false, true, 0,
     -1, -1},
    {"TimeStampCutIsTruncated", Mpeg1Packet(0xE0, Payload(10), Options(0, true, 3)), 10, false, true, 0, -1, -1},
    // All stuffing: a padding packet, which has no header fields.
    {"PaddingPacketRefused", ShortPesPacket(0xBE, std::vector<uint8_t>(40, 0xFF)), 0, false, false, 0, -1, -1},
};

class SSPacketHeader : public testing::TestWithParam<PacketCase> {};

TEST_P(SSPacketHeader, Parses) {
  const PacketCase& c = GetParam();
  SSHdrPacket header;
  const uint32_t size = c.size ? c.size : static_cast<uint32_t>(c.unit.size());
  EXPECT_EQ(header.Parse(c.unit.data(), size), c.valid);
  EXPECT_EQ(header.IsTruncated(), c.truncated);
  // A refused header promises nothing about its fields, so they are not compared.
  if (!c.valid) return;
  EXPECT_EQ(header.header_size, c.headerSize);
  EXPECT_EQ(header.has_PTS != 0, c.pts >= 0);
  if (c.pts >= 0) {
    EXPECT_EQ(header.PTS, c.pts);
  }
  EXPECT_EQ(header.has_DTS != 0, c.dts >= 0);
  if (c.dts >= 0) {
    EXPECT_EQ(header.DTS, c.dts);
  }
  // The size covers the payload as well, so it is the length field plus the 6 bytes before the
  // payload of that field begins.
  EXPECT_EQ(header.GetPacketSize(), c.unit.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, SSPacketHeader, testing::ValuesIn(kPacketCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Unchecked, a time stamp with a broken marker (or DTS prefix) is not
// taken and the header still is, to its end.
TEST(SSPacketHeaderFields, UncheckedBrokenTimeStampsAreLeftOut) {
  // The mask holds the bit to clear at byte at; pts and dts say which time stamp must survive.
  // Mask 0x10 at byte 13 turns the DTS prefix 0001 into 0000, while the 0x01 masks each clear a
  // marker bit. Damage to one time stamp must not cost the other.
  struct Case {
    size_t at;
    uint8_t mask;
    bool pts, dts;
  };
  // PTS in bytes 8 to 12, DTS (prefix 0001) in 13 to 17.
  for (const Case& c : {Case{8, 0x01, false, true}, Case{10, 0x01, false, true}, Case{12, 0x01, false, true},
                        Case{13, 0x10, true, false}, Case{13, 0x01, true, false}, Case{17, 0x01, true, false}}) {
    SCOPED_TRACE(c.at);
    auto unit = Mpeg1Packet(0xE0, Payload(10), Options(0, true, 9000, 5400));
    unit.at(c.at) &= static_cast<uint8_t>(~c.mask);
    SSHdrPacket header;
    EXPECT_FALSE(header.Parse(unit.data(), static_cast<uint32_t>(unit.size())));
    ASSERT_TRUE(header.Parse(unit.data(), static_cast<uint32_t>(unit.size()), false));
    // 6 bytes of start code and length, 2 of STD and 5 for each time stamp. The broken one is
    // still stepped over, otherwise its bytes would be taken for payload.
    EXPECT_EQ(header.header_size, 18u);
    EXPECT_EQ(header.has_PTS != 0, c.pts);
    EXPECT_EQ(header.has_DTS != 0, c.dts);
    if (c.pts) {
      EXPECT_EQ(header.PTS, 9000);
    }
    if (c.dts) {
      EXPECT_EQ(header.DTS, 5400);
    }
  }
}

// One header object parses both packets, as a parser that reuses its header would. Flags left from
// the first packet would give the second one a time stamp it does not have.
TEST(SSPacketHeaderFields, AHeaderWithoutTimeStampsClearsThoseOfTheLastOne) {
  SSHdrPacket header;
  const auto dated = Mpeg1Packet(0xE0, Payload(4), Options(0, false, 9, 8));
  const auto undated = Mpeg1Packet(0xC0, Payload(4), Options(0, false));
  ASSERT_TRUE(header.Parse(dated.data(), static_cast<uint32_t>(dated.size())));
  ASSERT_TRUE(header.Parse(undated.data(), static_cast<uint32_t>(undated.size())));
  EXPECT_EQ(header.has_PTS, 0u);
  EXPECT_EQ(header.has_DTS, 0u);
  EXPECT_EQ(header.stream_id, 0xC0);
}

TEST(SSPacketHeaderFields, WithoutLengthAnyByteEndsTheHeader) {
  auto unit = Mpeg1Packet(0xE0, Payload(4), Options(1, false));
  // A length of zero means the packet does not state its size, which is why GetPacketSize() gives
  // 0 below.
  unit[4] = unit[5] = 0;
  unit[7] = 0x00;  // neither a time-stamp prefix nor 0x0F
  SSHdrPacket header;
  ASSERT_TRUE(header.Parse(unit.data(), static_cast<uint32_t>(unit.size())));
  // The header is the 6 fixed bytes and one stuffing byte. The 0x00 at byte 7 already belongs to
  // the payload, whereas a packet with a length is refused for such a byte.
  EXPECT_EQ(header.header_size, 7u);
  EXPECT_EQ(header.GetPacketSize(), 0u);
}

TEST(SSSystemStreamDescriptor, SixPacksAnywhereAreASystemStreamFiveAreNot) {
  std::vector<uint8_t> data;
  for (int i = 0; i < 6; ++i) {
    const auto pack = Mpeg1Pack(i * 1000);
    data.insert(data.end(), pack.begin(), pack.end());
    // The filler grows from 50 to 55 bytes, so the packs lie at uneven distances and none begins
    // where a fixed step would expect it.
    data.insert(data.end(), 50 + i, 0x33);
  }
  data.insert(data.end(), 40, 0x33);
  SPL_SS::SSSystemStreamDescriptor probe;
  EXPECT_TRUE(probe.Detect(data.data(), static_cast<uint32_t>(data.size())));
  SPL_SS::SSSystemStreamDescriptor fewer;
  // Takes off the 40 closing bytes, the 55 bytes of filler after the last pack and the 12 bytes of
  // that pack, so the data ends exactly where the sixth pack would begin.
  const auto sixth = static_cast<uint32_t>(data.size() - 40 - 55 - 12);
  EXPECT_FALSE(fewer.Detect(data.data(), sixth));
  EXPECT_FALSE(fewer.IsDetected());
}

// A system stream of few large packs (a short file muxed with a large
// packet size) has fewer than six packs: its packets are chained across
// the pack and system headers between them, and a whole small file is a
// chain that ends with the data.
enum class Tail { Other, None, EndCode };
struct PackedChainCase {
  const char* name;
  std::vector<int> layout;  // 0 pack, 1 system header, 2 packet
  int strayAfter;           // a byte put after this unit of the layout, -1: none
  Tail tail;
  bool detected;
};

void PrintTo(const PackedChainCase& c, std::ostream* os) { *os << c.name; }

// Payloads are 300 + i bytes long, so no two packets of a layout have the same size and each has
// to be followed by its own length.
std::vector<uint8_t> PackedChain(const PackedChainCase& c) {
  std::vector<uint8_t> data;
  int packs = 0;
  for (size_t i = 0; i < c.layout.size(); ++i) {
    std::vector<uint8_t> unit;
    if (c.layout[i] == 0) unit = Mpeg1Pack(packs++ * 3000);
    else if (c.layout[i] == 1) unit = SystemHeader({0xE0, 0xC0});
    else unit = Mpeg1Packet(0xE0, Payload(300 + i), Options(0, false, 9000 + i));
    data.insert(data.end(), unit.begin(), unit.end());
    // Moves the next unit one byte away from the end of this one, which breaks the chain at that
    // point only.
    if (static_cast<int>(i) == c.strayAfter) data.push_back(0x33);
  }
  // Filler that starts no unit: the chain then stops before the data does, and the packets found
  // have to be enough by themselves.
  if (c.tail == Tail::Other) data.insert(data.end(), 40, 0x33);
  if (c.tail == Tail::EndCode) data.insert(data.end(), {0, 0, 1, 0xB9});
  return data;
}

class SSPackedChain : public ::testing::TestWithParam<PackedChainCase> {};

// Every layout has at most five packs, so Detect() must refuse it and a positive result can only
// come from the packet chain. The last argument of DetectPackets() must make no difference for
// these layouts.
TEST_P(SSPackedChain, PacketsChainAcrossPackAndSystemHeaders) {
  const auto data = PackedChain(GetParam());
  SPL_SS::SSSystemStreamDescriptor packs;
  EXPECT_FALSE(packs.Detect(data.data(), static_cast<uint32_t>(data.size())));
  SPL_SS::SSSystemStreamDescriptor probe;
  EXPECT_EQ(probe.DetectPackets(data.data(), static_cast<uint32_t>(data.size())), GetParam().detected);
  EXPECT_EQ(probe.DetectPackets(data.data(), static_cast<uint32_t>(data.size()), false), GetParam().detected);
}

// With other data behind the chain, five packets are enough and four are not. A chain that reaches
// the end of the data passes with a single packet, provided there is a pack: three packets alone
// are refused. strayAfter counts units from 0, so in the nine-unit layouts 3 puts the byte between
// a packet and the next pack, and 4 between that pack and its packet.
INSTANTIATE_TEST_SUITE_P(
    Layouts, SSPackedChain,
    ::testing::Values(
        PackedChainCase{"ThreePacksFivePackets", {0, 1, 2, 2, 0, 2, 2, 0, 2}, -1, Tail::Other, true},
        PackedChainCase{"FivePacksOnePacketEach", {0, 1, 2, 0, 2, 0, 2, 0, 2, 0, 2}, -1, Tail::Other, true},
        PackedChainCase{"FourPacketsAreTooFew", {0, 1, 2, 2, 0, 2, 0, 2}, -1, Tail::Other, false},
        PackedChainCase{"APackOffThePacketsEnd", {0, 1, 2, 2, 0, 2, 2, 0, 2}, 3, Tail::Other, false},
        PackedChainCase{"APacketOffThePacksEnd", {0, 1, 2, 2, 0, 2, 2, 0, 2}, 4, Tail::Other, false},
        PackedChainCase{"OnePackWholeFile", {0, 1, 2}, -1, Tail::None, true},
        PackedChainCase{"TwoPacksWholeFileWithEndCode", {0, 1, 2, 0, 2}, -1, Tail::EndCode, true},
        PackedChainCase{"WholeFileWithAStrayByte", {0, 1, 2, 0, 2}, 3, Tail::None, false},
        PackedChainCase{"PacketsWithoutPackEndingTheData", {2, 2, 2}, -1, Tail::None, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SSSystemStreamDescriptor, Mpeg2PacksAreNoSystemStream) {
  std::vector<uint8_t> data;
  // Ten packs are more than the six that suffice for MPEG-1, so the refusal comes from the kind of
  // pack and not from their number.
  for (int i = 0; i < 10; ++i) {
    const auto pack = PackHeader(i * 1000);
    data.insert(data.end(), pack.begin(), pack.end());
    data.insert(data.end(), 50, 0x33);
  }
  SPL_SS::SSSystemStreamDescriptor probe;
  EXPECT_FALSE(probe.Detect(data.data(), static_cast<uint32_t>(data.size())));
}

// The result is the offset of the 00 00 01 prefix, or -1 when there is none. The two packs differ
// only in the byte after 0xBA: 0x21 starts with the MPEG-1 bits 0010, 0x44 with the MPEG-2 bits
// 01.
TEST(FindNextSystemStart, EndsPacketsAtMpeg1PacksAndPesStartCodes) {
  const std::vector<uint8_t> mpeg1{7, 0, 0, 1, 0xBA, 0x21, 1, 1};
  const std::vector<uint8_t> mpeg2{7, 0, 0, 1, 0xBA, 0x44, 1, 1};
  const std::vector<uint8_t> pes{7, 7, 0, 0, 1, 0xC0, 1, 1};
  EXPECT_EQ(SPL_SS::FindNextSystemStart(mpeg1.data(), 8), 1);
  EXPECT_EQ(SPL_SS::FindNextSystemStart(mpeg2.data(), 8), -1);
  EXPECT_EQ(SPL_SS::FindNextSystemStart(pes.data(), 8), 2);
}

}  // namespace
