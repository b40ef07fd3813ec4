// Program-stream headers bit by bit: the PES packet header (time stamps,
// optional fields, sub-stream ids, bounds), the MPEG-2 pack header, the
// system header, and the 33-bit time stamp arithmetic.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "spl/ps/ps_pack_header.h"
#include "spl/ps/ps_pes_packet.h"
#include "spl/ps/ps_start_code.h"
#include "spl/ps/ps_sys_pack_header.h"
#include "spl/ps/ps_time_stamp.h"
#include "spl/tests/mux_builder.h"

namespace {

using namespace spl_test;
using SPL_PS::PSPesPacket;

std::vector<uint8_t> Payload(size_t n, uint8_t first = 0x47) {
  std::vector<uint8_t> bytes(n, 0x5A);
  if (n) bytes[0] = first;
  return bytes;
}

struct PesCase {
  const char* name;
  std::vector<uint8_t> unit;
  uint32_t size;  // bytes given to Parse; 0: the whole unit
  bool parses;
  bool valid;
  bool truncated;
  int64_t pts;  // -1: none
  int64_t dts;  // -1: none
  uint32_t headerSize;
  uint8_t subStreamId;
};

PesOptions Edited(PesOptions options, void (*edit)(PesOptions&)) {
  edit(options);
  return options;
}

std::vector<uint8_t> With(std::vector<uint8_t> unit, size_t at, uint8_t value) {
  unit.at(at) = value;
  return unit;
}

const PesCase kPesCases[] = {
    {"PtsOnly", PesPacket(0xE0, Payload(20), WithPts(48600)), 0, true, true, false, 48600, -1, 14, 0},
    {"PtsAndDts", PesPacket(0xE0, Payload(20), WithPtsDts(59400, 48600)), 0, true, true, false, 59400, 48600, 19, 0},
    // Muxers write other prefixes before a PTS that a DTS follows.
    {"PtsBeforeDtsWithPrefix0000",
     PesPacket(0xE0, Payload(20), Edited(WithPtsDts(1, 2), [](PesOptions& o) { o.ptsPrefix = 0; })), 0, true, true,
     false, 1, 2, 19, 0},
    {"DtsPrefixOtherThan0001Refused",
     PesPacket(0xE0, Payload(20), Edited(WithPtsDts(1, 2), [](PesOptions& o) { o.dtsPrefix = 3; })), 0, false, false,
     false, -1, -1, 0, 0},
    {"PtsMarkerBitZeroRefused", With(PesPacket(0xE0, Payload(20), WithPts(0)), 13, 0x00), 0, false, false, false, -1,
     -1, 0, 0},
    {"PtsPrefixWrongRefused", With(PesPacket(0xE0, Payload(20), WithPts(0)), 9, 0x31), 0, false, false, false, -1, -1,
     0, 0},
    // Time stamps are 33-bit counts: from 2^32 on they still read as positive times.
    {"PtsAbove2To32StaysPositive", PesPacket(0xC0, Payload(8), WithPts(0x100000000)), 0, true, true, false,
     0x100000000, -1, 14, 0},
    {"LargestPts", PesPacket(0xC0, Payload(8), WithPts(0x1FFFFFFFF)), 0, true, true, false, 0x1FFFFFFFF, -1, 14, 0},
    {"EscrAndCopyInformation",
     PesPacket(0xE0, Payload(20), Edited(WithPts(7), [](PesOptions& o) { o.escr = o.copyInfo = true; })), 0, true,
     true, false, 7, -1, 21, 0},
    {"CopyInformationWithoutItsMarkerRefused",
     PesPacket(0xE0, Payload(20), Edited(WithPts(7), [](PesOptions& o) {
                 o.escr = o.copyInfo = true;
                 o.copyInfoMarker = 0;
               })),
     0, false, false, false, -1, -1, 0, 0},
    {"StuffingCountsInTheHeader", PesPacket(0xE0, Payload(20), Edited({}, [](PesOptions& o) { o.stuffing = 7; })), 0,
     true, true, false, -1, -1, 16, 0},
    {"PrivateStream1TakesTheFirstPayloadByte", PesPacket(0xBD, Payload(20, 0x80), WithPts(3)), 0, true, true, false, 3,
     -1, 14, 0x80},
    {"PrivateStream1WithoutPayloadKeepsSubStream0", PesPacket(0xBD, {}, WithPts(3)), 0, true, true, false, 3, -1, 14,
     0},
    {"PrivateStream2TakesByte6", ShortPesPacket(0xBF, Payload(20, 0x01)), 0, true, true, false, -1, -1, 6, 0x01},
    {"ProgramStreamMapHasNoHeaderFields", ShortPesPacket(0xBC, Payload(20, 0x80)), 0, true, true, false, -1, -1, 6, 0},
    {"EcmHasNoHeaderFields", ShortPesPacket(0xF0, Payload(20, 0x80)), 0, true, true, false, -1, -1, 6, 0},
    {"DsmccHasNoHeaderFields", ShortPesPacket(0xF2, Payload(20, 0x80)), 0, true, true, false, -1, -1, 6, 0},
    {"TypeEHasNoHeaderFields", ShortPesPacket(0xF8, Payload(20, 0x80)), 0, true, true, false, -1, -1, 6, 0},
    // Any other stream's header starts with the bits '10'.
    {"OtherStreamWithout10BitsRefused", With(PesPacket(0xFA, Payload(20), WithPts(5)), 6, 0x40), 0, false, false,
     false, -1, -1, 0, 0},
    {"PaddingParsesButIsNotValid", ShortPesPacket(0xBE, Payload(20, 0xFF)), 0, true, false, false, -1, -1, 6, 0},
    {"Mpeg1PacketRefused", Mpeg1Packet(0xE0, Payload(20), {.stuffing = 0, .std = true, .pts = 5, .dts = {}, .lengthZero = false}), 0,
     false, false, false, -1, -1, 0, 0},
    {"NotAPesStartCode", PackHeader(0), 0, false, false, false, -1, -1, 0, 0},
    // The flags promise a PTS that PES_header_data_length has no room for.
    {"TimeStampPastTheHeaderDataRefused", With(PesPacket(0xE0, Payload(20), WithPts(5)), 8, 2), 0, false, false, false,
     -1, -1, 0, 0},
    {"HeaderLongerThanThePacketRefused", With(PesPacket(0xE0, Payload(2), WithPts(5)), 8, 40), 0, false, false, false,
     -1, -1, 0, 0},
    {"HeaderCutByTheDataIsTruncated", PesPacket(0xE0, Payload(20), WithPts(5)), 12, false, false, true, -1, -1, 0, 0},
    {"FixedHeaderCutIsTruncated", PesPacket(0xE0, Payload(20), WithPts(5)), 7, false, false, true, -1, -1, 0, 0},
};

class PesHeader : public testing::TestWithParam<PesCase> {};

TEST_P(PesHeader, Parses) {
  const PesCase& c = GetParam();
  PSPesPacket header;
  const uint32_t size = c.size ? c.size : static_cast<uint32_t>(c.unit.size());
  EXPECT_EQ(header.Parse(c.unit.data(), size, true), c.parses);
  EXPECT_EQ(header.IsValid(), c.valid);
  EXPECT_EQ(header.IsTruncated(), c.truncated);
  if (!c.parses) return;
  EXPECT_EQ(header.has_PTS != 0, c.pts >= 0);
  if (c.pts >= 0) {
    EXPECT_EQ(header.PTS, c.pts);
  }
  EXPECT_EQ(header.has_DTS != 0, c.dts >= 0);
  if (c.dts >= 0) {
    EXPECT_EQ(header.DTS, c.dts);
  }
  EXPECT_EQ(header.header_size, c.headerSize);
  EXPECT_EQ(header.sub_stream_id, c.subStreamId);
  EXPECT_EQ(header.GetPacketSize(), c.unit.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, PesHeader, testing::ValuesIn(kPesCases), [](const auto& info) { return std::string(info.param.name); });

// Unchecked (the index builder's reading), the headers refused above are
// read as far as they go: a time stamp PES_header_data_length has no room
// for is not taken, a header longer than its packet ends with the packet,
// which so has no payload. A packet too short for the header's flags is
// still none.
TEST(PesHeaderFields, UncheckedFieldsAreReadAsFarAsTheyGo) {
  PSPesPacket header;
  const auto pastTheHeaderData = With(PesPacket(0xE0, Payload(20), WithPts(5)), 8, 2);
  const auto sizeOf = [](const std::vector<uint8_t>& unit) { return static_cast<uint32_t>(unit.size()); };
  ASSERT_TRUE(header.Parse(pastTheHeaderData.data(), sizeOf(pastTheHeaderData), true, false));
  EXPECT_TRUE(header.IsValid());
  EXPECT_FALSE(header.HasValidPTS());
  EXPECT_EQ(header.header_size, 11u);
  const auto dtsPastTheHeaderData = With(PesPacket(0xE0, Payload(20), WithPtsDts(5, 4)), 8, 5);
  ASSERT_TRUE(header.Parse(dtsPastTheHeaderData.data(), sizeOf(dtsPastTheHeaderData), true, false));
  EXPECT_TRUE(header.HasValidPTS());
  EXPECT_EQ(header.PTS, 5);
  EXPECT_EQ(header.has_DTS, 0u);
  EXPECT_EQ(header.header_size, 14u);
  const auto longerThanThePacket = With(PesPacket(0xE0, Payload(2), WithPts(5)), 8, 40);
  ASSERT_TRUE(header.Parse(longerThanThePacket.data(), sizeOf(longerThanThePacket), true, false));
  EXPECT_TRUE(header.IsValid());
  EXPECT_EQ(header.header_size, header.GetPacketSize());
  EXPECT_TRUE(header.HasValidPTS());
  // PES_packet_length 2: the packet ends inside the fixed header.
  const auto shorterThanItsFlags = With(longerThanThePacket, 5, 2);
  EXPECT_FALSE(header.Parse(shorterThanItsFlags.data(), sizeOf(shorterThanItsFlags), true, false));
}

TEST(PesHeaderFields, KindAndFlagsAreRead) {
  const auto unit = PesPacket(0xC3, Payload(4), WithPts(1));
  PSPesPacket header;
  ASSERT_TRUE(header.Parse(unit.data(), static_cast<uint32_t>(unit.size()), true));
  EXPECT_EQ(header.stream_id, 0xC3);
  EXPECT_EQ(header.stream_kind, SPL_PS::PesKind_Audio);
  EXPECT_EQ(header.data_alignment_indicator, 1u);
  EXPECT_EQ(header.PTS_DTS_flags, 2);
  EXPECT_EQ(header.PES_header_data_length, 5);
  EXPECT_EQ(header.packet_length, unit.size() - 6);
  EXPECT_EQ(std::string(SPL_PS::kPesStreamKindNames[header.stream_kind]), "Audio");
}

TEST(PesHeaderFields, AHeaderWithoutTimeStampsKeepsTheLastOnesButClearsTheirFlags) {
  PSPesPacket header;
  const auto dated = PesPacket(0xE0, Payload(4), WithPtsDts(90, 80));
  const auto undated = PesPacket(0xE0, Payload(4));
  ASSERT_TRUE(header.Parse(dated.data(), static_cast<uint32_t>(dated.size()), true));
  ASSERT_TRUE(header.Parse(undated.data(), static_cast<uint32_t>(undated.size()), true));
  EXPECT_EQ(header.has_PTS, 0u);
  EXPECT_EQ(header.has_DTS, 0u);
  EXPECT_EQ(header.PTS, 90);
  EXPECT_EQ(header.DTS, 80);
}

// The optional fields read one bit at a time in their syntax order, bits
// past PES_header_data_length as zeros: what the header must take from them.
// Unchecked, a time stamp past PES_header_data_length is not taken and the
// header still parses.
struct OptionalFields {
  bool ok = false;
  bool hasPts = false;
  int64_t pts = 0;
  bool hasDts = false;
  int64_t dts = 0;
};

OptionalFields ReadBitByBit(const std::vector<uint8_t>& fields, uint8_t flags2, bool checkFields) {
  uint64_t position = 0;
  const auto read = [&](uint32_t n) {
    uint64_t v = 0;
    for (uint32_t i = 0; i < n; ++i, ++position) {
      const uint64_t byte = position / 8;
      v = v << 1 | (byte < fields.size() ? fields[byte] >> (7 - position % 8) & 1 : 0);
    }
    return v;
  };
  const auto stamp = [&](int64_t* value) {
    const uint64_t high = read(3);
    bool markers = read(1) == 1;
    const uint64_t middle = read(15);
    markers &= read(1) == 1;
    const uint64_t low = read(15);
    markers &= read(1) == 1;
    *value = static_cast<int64_t>(high << 30 | middle << 15 | low);
    return markers;
  };
  OptionalFields f;
  const uint32_t ptsDts = flags2 >> 6;
  bool ptsSound = true;
  bool dtsSound = true;
  const auto fits = [&] { return position <= fields.size() * 8; };
  if (ptsDts == 2) {
    ptsSound = read(4) == 2;
    ptsSound &= stamp(&f.pts);
    ptsSound &= fits();
  } else if (ptsDts == 3) {
    read(4);  // any prefix before a PTS that a DTS follows
    ptsSound = stamp(&f.pts);
    ptsSound &= fits();
    dtsSound = read(4) == 1;
    dtsSound &= stamp(&f.dts);
    dtsSound &= fits();
  }
  if (checkFields && !(ptsSound && dtsSound)) return {};
  read((flags2 & 0x20 ? 48 : 0) + (flags2 & 0x10 ? 24 : 0) + (flags2 & 0x08 ? 8 : 0));
  if (flags2 & 0x04) {
    if (read(1) == 0 && checkFields) return {};
    read(7);
  }
  if (checkFields && !fits()) return {};
  f.ok = true;
  f.hasPts = ptsDts >= 2 && ptsSound;
  f.hasDts = ptsDts == 3 && dtsSound;
  return f;
}

// Random flags, header data lengths from too short to padded, and stamps
// and markers mostly right, now and then one bit wrong; the header parsed
// before is dated, so a stamp not taken keeps its old value.
TEST(PesHeaderFields, OptionalFieldsAreWhatABitByBitReadingFinds) {
  std::mt19937 rng(9417);
  const auto dated = PesPacket(0xE0, Payload(4), WithPtsDts(90, 80));
  for (int round = 0; round < 6000; ++round) {
    const uint8_t flags2 = static_cast<uint8_t>(rng());
    std::vector<uint8_t> fields;
    const auto put = [&fields](uint64_t value, int bytes) {
      for (int i = bytes - 1; i >= 0; --i) fields.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    const auto coded = [](uint32_t prefix, uint64_t t) {
      return uint64_t{prefix} << 36 | (t >> 30 & 7) << 33 | 1ull << 32 | (t >> 15 & 0x7FFF) << 17 | 1ull << 16 |
             (t & 0x7FFF) << 1 | 1;
    };
    const uint64_t pts = rng() | uint64_t{rng() & 1} << 32;
    const uint64_t dts = rng() | uint64_t{rng() & 1} << 32;
    if (flags2 >> 6 == 2) put(coded(2, pts), 5);
    if (flags2 >> 6 == 3) put(coded(rng() % 4, pts), 5), put(coded(1, dts), 5);
    if (flags2 & 0x20) put(0x3FFFFFFFFFFFull & (uint64_t{rng()} << 16 | rng()), 6);
    if (flags2 & 0x10) put(rng() | 0x800001, 3);
    if (flags2 & 0x08) put(rng(), 1);
    if (flags2 & 0x04) put(rng() | 0x80, 1);
    if (rng() % 3 == 0 && !fields.empty()) fields[rng() % fields.size()] ^= static_cast<uint8_t>(1 << rng() % 8);
    const uint32_t pick = rng() % 4;
    if (pick == 0 && !fields.empty()) fields.resize(rng() % fields.size());  // cut by the header data length
    if (pick == 1) fields.resize(fields.size() + rng() % 6, 0xFF);          // stuffing
    const bool checkFields = rng() % 2 != 0;
    std::vector<uint8_t> unit = {0, 0, 1, 0xE0, 0, 0, 0x80, flags2, static_cast<uint8_t>(fields.size())};
    unit.insert(unit.end(), fields.begin(), fields.end());
    unit.push_back(0x47);
    PSPesPacket header;
    ASSERT_TRUE(header.Parse(dated.data(), static_cast<uint32_t>(dated.size()), true));
    const OptionalFields want = ReadBitByBit(fields, flags2, checkFields);
    ASSERT_EQ(header.Parse(unit.data(), static_cast<uint32_t>(unit.size()), true, checkFields), want.ok)
        << "round " << round;
    EXPECT_EQ(header.IsValid(), want.ok);
    EXPECT_EQ(header.has_PTS != 0, want.hasPts) << "round " << round;
    EXPECT_EQ(header.has_DTS != 0, want.hasDts) << "round " << round;
    EXPECT_EQ(header.PTS, want.hasPts ? want.pts : 90) << "round " << round;
    EXPECT_EQ(header.DTS, want.hasDts ? want.dts : 80) << "round " << round;
    if (want.ok) {
      EXPECT_EQ(header.header_size, 9 + fields.size());
    }
  }
}

// Every field a header reads, with what the parse says of it.
auto PesFields(const PSPesPacket& h) {
  return std::tuple(h.stream_id, h.packet_length, h.PES_scrambling_control, h.PES_priority,
                    h.data_alignment_indicator, h.copyright, h.original_or_copy, h.PTS_DTS_flags, h.ESCR_flag,
                    h.ES_rate_flag, h.DSM_trick_mode_flag, h.additional_copy_info_flag, h.PES_CRC_flag,
                    h.PES_extension_flag, h.PES_header_data_length, h.has_PTS, h.has_DTS, h.header_size,
                    h.sub_stream_id, h.IsSubStreamIdMissing(), h.IsValid(), h.IsTruncated());
}

// A header parsed after others reads what a fresh one reads, but for the
// time stamps it did not take and, when it ends before its stream_id, the
// stream kind, which keep their last values: random headers of every
// stream id class, flags, header data lengths and packet lengths, cut
// anywhere and now and then a byte changed, parsed strictly or not, with
// fields checked or not, one after another into one header.
TEST(PesHeaderFields, AHeaderParsedAfterOthersReadsWhatAFreshOneReads) {
  std::mt19937 rng(4410);
  constexpr uint8_t kStreamIds[] = {0xE0, 0xC3, 0xBD, 0xBE, 0xBF, 0xBC, 0xF0, 0xF2, 0xF8, 0xFA, 0xFF, 0xBB};
  PSPesPacket reused;
  for (int round = 0; round < 20000; ++round) {
    const uint8_t streamId = kStreamIds[rng() % std::size(kStreamIds)];
    PesOptions options;
    if (rng() % 3 != 0) options.pts = rng();
    if (options.pts && rng() % 2 == 0) options.dts = rng();
    options.escr = rng() % 5 == 0;
    options.copyInfo = rng() % 5 == 0;
    options.stuffing = static_cast<uint8_t>(rng() % 3 == 0 ? rng() % 8 : 0);
    options.unbounded = rng() % 3 == 0;
    std::vector<uint8_t> unit = PSPesPacket::HasHeaderFields(streamId)
                                    ? PesPacket(streamId, Payload(rng() % 6, static_cast<uint8_t>(rng())), options)
                                    : ShortPesPacket(streamId, Payload(rng() % 6, static_cast<uint8_t>(rng())));
    if (rng() % 3 == 0) unit[rng() % unit.size()] = static_cast<uint8_t>(rng());
    if (rng() % 3 == 0) unit.resize(rng() % (unit.size() + 1));
    const bool strict = rng() % 4 != 0;
    const bool checkFields = rng() % 2 != 0;
    const auto size = static_cast<uint32_t>(unit.size());
    const uint8_t* data = unit.empty() ? nullptr : unit.data();

    const PSPesPacket before = reused;
    PSPesPacket fresh;
    const bool parses = fresh.Parse(data, size, strict, checkFields);
    ASSERT_EQ(reused.Parse(data, size, strict, checkFields), parses) << "round " << round;
    ASSERT_EQ(PesFields(reused), PesFields(fresh)) << "round " << round;
    EXPECT_EQ(reused.PTS, fresh.has_PTS ? fresh.PTS : before.PTS) << "round " << round;
    EXPECT_EQ(reused.DTS, fresh.has_DTS ? fresh.DTS : before.DTS) << "round " << round;
    EXPECT_EQ(reused.stream_kind, fresh.stream_id != 0 ? fresh.stream_kind : before.stream_kind) << "round " << round;
  }
}

TEST(PesHeaderFields, PrivateStreamWhoseSubStreamIdIsCutSaysSo) {
  const auto unit = PesPacket(0xBD, Payload(20, 0xA0), WithPts(3));
  PSPesPacket header;
  ASSERT_TRUE(header.Parse(unit.data(), 14, true));
  EXPECT_TRUE(header.IsSubStreamIdMissing());
  EXPECT_EQ(header.sub_stream_id, 0);
  ASSERT_TRUE(header.Parse(unit.data(), 15, true));
  EXPECT_FALSE(header.IsSubStreamIdMissing());
  EXPECT_EQ(header.sub_stream_id, 0xA0);
}

TEST(PackHeader, Mpeg2PackParsesWithItsClockAndRate) {
  const auto unit = PackHeader(0x1ABCDEF01, 299, 0x3FFFFF);
  ASSERT_EQ(unit[4] & 0xC0, 0x40);
  SPL_PS::PSPackHeader header;
  ASSERT_TRUE(header.Parse(unit.data(), static_cast<uint32_t>(unit.size())));
  EXPECT_EQ(header.SCR, 0x1ABCDEF01);
  EXPECT_EQ(header.SCR_extension, 299);
  EXPECT_EQ(header.MuxRate, 0x3FFFFFu);
}

TEST(PackHeader, RefusesMpeg1PacksBrokenMarkersAndWaitsForCutOnes) {
  SPL_PS::PSPackHeader header;
  const auto mpeg1 = Mpeg1Pack(0);
  ASSERT_EQ(mpeg1[4] & 0xF0, 0x20);
  EXPECT_FALSE(header.Parse(mpeg1.data(), static_cast<uint32_t>(mpeg1.size())));
  auto broken = PackHeader(0);
  broken[12] &= ~0x01;  // the last marker bit
  EXPECT_FALSE(header.Parse(broken.data(), static_cast<uint32_t>(broken.size())));
  EXPECT_FALSE(header.IsTruncated());
  const auto good = PackHeader(0);
  EXPECT_FALSE(header.Parse(good.data(), 13));
  EXPECT_TRUE(header.IsTruncated());
}

// As damaged captures have them: every marker bit cleared, nothing else.
TEST(PackHeader, UncheckedMarkersAreNotLookedAt) {
  auto broken = PackHeader(0x1ABCDEF01, 299, 0x3FFFFF);
  for (const auto& [at, mask] : {std::pair{4, 0x04}, {6, 0x04}, {8, 0x04}, {9, 0x01}, {12, 0x03}})
    broken[at] &= static_cast<uint8_t>(~mask);
  SPL_PS::PSPackHeader header;
  EXPECT_FALSE(header.Parse(broken.data(), static_cast<uint32_t>(broken.size())));
  ASSERT_TRUE(header.Parse(broken.data(), static_cast<uint32_t>(broken.size()), false));
  EXPECT_EQ(header.SCR, 0x1ABCDEF01);
  EXPECT_EQ(header.SCR_extension, 299);
  EXPECT_EQ(header.MuxRate, 0x3FFFFFu);
}

TEST(SystemHeader, UncheckedMarkersAreNotLookedAt) {
  auto broken = SystemHeader({0xE0, 0xC0});
  for (const auto& [at, mask] : {std::pair{6, 0x80}, {8, 0x01}, {10, 0x20}}) broken[at] &= static_cast<uint8_t>(~mask);
  SPL_PS::PSSysPackHeader header;
  EXPECT_FALSE(header.Parse(broken.data(), static_cast<uint32_t>(broken.size())));
  ASSERT_TRUE(header.Parse(broken.data(), static_cast<uint32_t>(broken.size()), false));
  EXPECT_EQ(header.rate_bound, 0x4000u);
  EXPECT_EQ(header.stream_count, 2);
}

TEST(SystemHeader, ListsItsStreams) {
  const auto unit = SystemHeader({0xE0, 0xC0, 0xBD});
  SPL_PS::PSSysPackHeader header;
  ASSERT_TRUE(header.Parse(unit.data(), static_cast<uint32_t>(unit.size())));
  EXPECT_EQ(header.header_length, 15);
  EXPECT_EQ(header.rate_bound, 0x4000u);
  EXPECT_EQ(header.rate_bound_bps, 0x4000u * 400);
  EXPECT_EQ(header.audio_bound, 1);
  EXPECT_EQ(header.video_bound, 1);
  ASSERT_EQ(header.stream_count, 3);
  EXPECT_EQ(header.stream_ids[0], 0xE0);
  EXPECT_EQ(header.stream_ids[2], 0xBD);
}

TEST(SystemHeader, KeepsTheFirst32OfFortyStreams) {
  std::vector<uint8_t> ids;
  for (int i = 0; i < 40; ++i) ids.push_back(static_cast<uint8_t>(0xC0 + i));
  const auto unit = SystemHeader(ids);
  SPL_PS::PSSysPackHeader header;
  ASSERT_TRUE(header.Parse(unit.data(), static_cast<uint32_t>(unit.size())));
  EXPECT_EQ(header.stream_count, 32);
  EXPECT_EQ(header.stream_ids[31], 0xC0 + 31);
}

TEST(SystemHeader, StreamLoopEndsWithTheHeaderLength) {
  // Two entries, then bytes that look like more entries but lie after
  // header_length.
  auto unit = SystemHeader({0xE0, 0xC0});
  const auto more = SystemHeader({0xE1, 0xE2, 0xE3});
  unit.insert(unit.end(), more.begin() + 12, more.end());
  SPL_PS::PSSysPackHeader header;
  ASSERT_TRUE(header.Parse(unit.data(), static_cast<uint32_t>(unit.size())));
  EXPECT_EQ(header.stream_count, 2);
}

// What the header takes is its fixed fields and the entries read, whatever
// header_length says: one flipped bit there may claim up to 64 KiB more
// (the units after it), or leave entries out of the header.
TEST(SystemHeader, TakesItsFieldsAndEntriesWhateverItsLengthSays) {
  const auto whole = SystemHeader({0xE0, 0xC0});
  ASSERT_EQ(whole.size(), 18u);
  struct Case {
    int bit;
    uint32_t size;
  };
  for (const Case& c : {Case{-1, 18}, Case{12, 18}, Case{15, 18}, Case{0, 18}, Case{1, 18}, Case{2, 12}}) {
    SCOPED_TRACE(c.bit);
    auto unit = whole;
    if (c.bit >= 0) {
      const uint16_t length = static_cast<uint16_t>((unit[4] << 8 | unit[5]) ^ (1 << c.bit));
      unit[4] = static_cast<uint8_t>(length >> 8);
      unit[5] = static_cast<uint8_t>(length);
    }
    // A packet start follows, and zero bytes as far as the length reaches.
    unit.insert(unit.end(), {0x00, 0x00, 0x01, 0xE0});
    unit.resize(std::max<size_t>(unit.size(), 6u + (unit[4] << 8 | unit[5])), 0x00);
    SPL_PS::PSSysPackHeader header;
    ASSERT_TRUE(header.Parse(unit.data(), static_cast<uint32_t>(unit.size()), false));
    EXPECT_EQ(header.read_size, c.size);
  }
}

TEST(SystemHeader, RefusesEntriesWithoutTheirOnesAndWaitsForCutHeaders) {
  SPL_PS::PSSysPackHeader header;
  auto unit = SystemHeader({0xE0, 0xC0});
  unit[13] &= ~0x40;  // the second '1' after the first stream id
  EXPECT_FALSE(header.Parse(unit.data(), static_cast<uint32_t>(unit.size())));
  const auto good = SystemHeader({0xE0, 0xC0});
  EXPECT_FALSE(header.Parse(good.data(), static_cast<uint32_t>(good.size() - 1)));
  EXPECT_TRUE(header.IsTruncated());
}

struct DeltaCase {
  int64_t later;
  int64_t earlier;
  int64_t delta;
};

class TimeStampDelta : public testing::TestWithParam<DeltaCase> {};

TEST_P(TimeStampDelta, IsTakenModulo2To33) {
  EXPECT_EQ(SPL_PS::TimeStampDelta(GetParam().later, GetParam().earlier), GetParam().delta);
}

INSTANTIATE_TEST_SUITE_P(Cases, TimeStampDelta,
                         testing::Values(DeltaCase{3600, 0, 3600}, DeltaCase{0, 3600, -3600},
                                         DeltaCase{100, 0x1FFFFFF00, 0x100 + 100},
                                         DeltaCase{0x1FFFFFF00, 100, -(0x100 + 100)},
                                         DeltaCase{0x100000000, 0, -0x100000000}, DeltaCase{0xFFFFFFFF, 0, 0xFFFFFFFF}));

// A time stamp's 33 bits and its three marker bits, as a PES header codes
// them after a four-bit prefix: every bit lands in its place, and a stamp
// is sound only with all three markers set.
TEST(TimeStamp, ReadsEachPartAndChecksEachMarker) {
  for (const int64_t value : {int64_t{0}, int64_t{1}, int64_t{0x1FFFFFFFF}, int64_t{0x100000000}, int64_t{0x8000},
                              int64_t{0x10000}, int64_t{0x40000000}, int64_t{0x123456789}, int64_t{0x0AAAA5555}}) {
    for (uint32_t markers = 0; markers < 8; ++markers) {
      const uint8_t bytes[5] = {
          static_cast<uint8_t>(0x20 | (value >> 30 & 7) << 1 | (markers & 1)),
          static_cast<uint8_t>(value >> 22),
          static_cast<uint8_t>((value >> 15 & 0x7F) << 1 | (markers >> 1 & 1)),
          static_cast<uint8_t>(value >> 7),
          static_cast<uint8_t>((value & 0x7F) << 1 | (markers >> 2 & 1)),
      };
      SPL::BitstreamReader r(bytes, sizeof bytes);
      r.SkipBits(4);
      int64_t read = -1;
      EXPECT_EQ(SPL_PS::ReadTimeStamp(r, &read), markers == 7) << std::hex << value << " markers " << markers;
      EXPECT_EQ(read, value) << std::hex << value << " markers " << markers;
      EXPECT_EQ(r.GetBitPosition(), 40u);
      int64_t decoded = -1;
      uint32_t prefix = 0;
      EXPECT_EQ(SPL_PS::DecodeTimeStamp(bytes, &decoded, &prefix), markers == 7) << std::hex << value << " markers " << markers;
      EXPECT_EQ(decoded, value) << std::hex << value << " markers " << markers;
      EXPECT_EQ(prefix, 2u);
    }
  }
}

// Pack headers of random bits (behind the '01' of MPEG-2): every field and
// the markers' verdict as reading the bits in order gives them.
TEST(PackHeader, EveryFieldIsTheBitsInItsPlace) {
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    std::vector<uint8_t> unit = {0, 0, 1, 0xBA};
    for (int i = 0; i < 10; ++i) unit.push_back(static_cast<uint8_t>(random()));
    unit[4] = static_cast<uint8_t>(0x40 | (unit[4] & 0x3F));
    // Most rounds with every marker set, so that the fields are checked
    // on valid headers too.
    if (round % 4 != 0) {
      unit[4] |= 0x04;
      unit[6] |= 0x04;
      unit[8] |= 0x04;
      unit[9] |= 0x01;
      unit[12] |= 0x03;
    }
    SPL::BitstreamReader r(unit.data() + 4, 10);
    r.SkipBits(2);
    int64_t scr = 0;
    bool markers = SPL_PS::ReadTimeStamp(r, &scr);
    const uint32_t extension = r.ReadBits(9);
    markers &= r.ReadFlag();
    const uint32_t muxRate = r.ReadBits(22);
    markers &= r.ReadFlag();
    markers &= r.ReadFlag();
    SPL_PS::PSPackHeader header;
    SCOPED_TRACE(testing::Message() << "round " << round);
    EXPECT_EQ(header.Parse(unit.data(), static_cast<uint32_t>(unit.size())), markers);
    EXPECT_EQ(header.SCR, scr);
    EXPECT_EQ(header.SCR_extension, extension);
    EXPECT_EQ(header.MuxRate, muxRate);
  }
}

struct ScanCase {
  const char* name;
  std::vector<uint8_t> bytes;
  int64_t start;      // FindNextPESStart
  uint32_t undecided;  // UndecidedTail
};

class PesStartScan : public testing::TestWithParam<ScanCase> {};

TEST_P(PesStartScan, FindsTheNextPacketOrPackAndKeepsWhatItCannotJudge) {
  const auto& bytes = GetParam().bytes;
  EXPECT_EQ(SPL_PS::FindNextPESStart(bytes.data(), static_cast<uint32_t>(bytes.size())), GetParam().start);
  EXPECT_EQ(SPL_PS::UndecidedTail(bytes.data(), static_cast<uint32_t>(bytes.size())), GetParam().undecided);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PesStartScan,
    testing::Values(ScanCase{"PesStart", {9, 9, 0, 0, 1, 0xE0, 7}, 2, 0},
                    ScanCase{"Mpeg2Pack", {9, 0, 0, 1, 0xBA, 0x44, 7}, 1, 0},
                    ScanCase{"Mpeg1PackIsNoEnd", {9, 0, 0, 1, 0xBA, 0x21, 7, 7}, -1, 0},
                    ScanCase{"VideoStartCodeIsNoEnd", {0, 0, 1, 0xB3, 0, 0, 1, 0x00, 5}, -1, 0},
                    ScanCase{"PackAtTheVeryEndIsUndecided", {7, 7, 0, 0, 1, 0xBA}, -1, 4},
                    ScanCase{"PrefixAtTheEnd", {7, 7, 7, 0, 0, 1}, -1, 3}, ScanCase{"ZerosAtTheEnd", {7, 7, 0, 0}, -1, 2},
                    ScanCase{"ZeroAtTheEnd", {7, 7, 7, 0}, -1, 1}, ScanCase{"Nothing", {}, -1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
