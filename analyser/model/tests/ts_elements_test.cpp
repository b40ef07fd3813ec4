// Elements of transport streams: the exact texts of packets (with and
// without an adaptation field, with a PCR, with the start indicator), PATs
// and PMTs from the committed streams, closed and open; one packet element
// per packet of the file at its sync byte, for 188, 192 and 204-byte
// packets, and one table element per table the file carries; PES and
// payload elements inside the packet before them, tables after the packet
// that completed them; and the lines of headers no fixture has (no payload,
// OPCR, the largest PCR), with their colours and indents.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "analyser/model/container_elements.h"
#include "analyser/model/element_kind.h"
#include "analyser/model/tests/golden_text.h"
#include "analyser/model/tests/parsed_stream.h"
#include "analyser/model/ts_elements.h"
#include "spl/tests/ts_builder.h"
#include "tests/support/bit_writer.h"
#include "tests/support/test_data.h"

namespace {

using model_test::ElementGolden;
using model_test::GoldenText;
using model_test::ParsedStream;
using model_test::Text;

// ---------------------------------------------------------------- golden texts

// The first video packet: random access point and PCR, then the PES header.
constexpr const char* kVideoStartPacket =
    "0x00000234 Transport Packet { PID = 0x100, Payload = Yes (176), Counter = 0, Start indicactor } \n"
    "Adaptation Field (): \n"
    "adaptation_field_length = 7 \n"
    "discontinuity_indicator = 0 \n"
    "random_access_indicator = 1 \n"
    "elementary_stream_priority_indicator = 0 \n"
    "PCR_flag = 1 \n"
    "OPCR_flag = 0 \n"
    "splicing_point_flag = 0 \n"
    "transport_private_data_flag = 0 \n"
    "adaptation_field_extension_flag = 0 \n"
    "program_clock_reference =  0:  0:  0: 700 (63 000) \n";

constexpr const char* kPcrPacket =
    "0x0000734C Transport Packet { PID = 0x100, Payload = Yes (176), Counter = 13, Start indicactor } \n"
    "Adaptation Field (): \n"
    "adaptation_field_length = 7 \n"
    "discontinuity_indicator = 0 \n"
    "random_access_indicator = 0 \n"
    "elementary_stream_priority_indicator = 0 \n"
    "PCR_flag = 1 \n"
    "OPCR_flag = 0 \n"
    "splicing_point_flag = 0 \n"
    "transport_private_data_flag = 0 \n"
    "adaptation_field_extension_flag = 0 \n"
    "program_clock_reference =  0:  0:  0: 780 (70 200) \n";

// The last packet of a PES packet, filled up with stuffing.
constexpr const char* kStuffedPacket =
    "0x000034E0 Transport Packet { PID = 0x100, Payload = Yes (58), Counter = 5 } \n"
    "Adaptation Field (): \n"
    "adaptation_field_length = 125 \n"
    "discontinuity_indicator = 0 \n"
    "random_access_indicator = 0 \n"
    "elementary_stream_priority_indicator = 0 \n"
    "PCR_flag = 0 \n"
    "OPCR_flag = 0 \n"
    "splicing_point_flag = 0 \n"
    "transport_private_data_flag = 0 \n"
    "adaptation_field_extension_flag = 0 \n";

// Blu-ray: the sync byte 4 bytes into the packet; the first AC-3 packet
// (PID 0x1100) marks a random access point.
constexpr const char* kM2tsAudioStartPacket =
    "0x00005404 Transport Packet { PID = 0x1100, Payload = Yes (182), Counter = 0, Start indicactor } \n"
    "Adaptation Field (): \n"
    "adaptation_field_length = 1 \n"
    "discontinuity_indicator = 0 \n"
    "random_access_indicator = 1 \n"
    "elementary_stream_priority_indicator = 0 \n"
    "PCR_flag = 0 \n"
    "OPCR_flag = 0 \n"
    "splicing_point_flag = 0 \n"
    "transport_private_data_flag = 0 \n"
    "adaptation_field_extension_flag = 0 \n";

// The store holds, after the first packets (SDT, PAT, PMT, the first
// video packet), the PAT and PMT those packets completed.
INSTANTIATE_TEST_SUITE_P(
    TransportStreams, ElementGolden,
    testing::Values(
        GoldenText{"PacketWithStartIndicator", "ts_mpeg2_mp2.ts", 1, kKindTSPacket,
                   "0x000000BC Transport Packet { PID = 0x0, Payload = Yes (184), Counter = 0, Start indicactor } \n"},
        GoldenText{"PacketWithoutStartIndicator", "ts_mpeg2_mp2.ts", 12, kKindTSPacket,
                   "0x000002F0 Transport Packet { PID = 0x100, Payload = Yes (184), Counter = 1 } \n"},
        GoldenText{"PacketWithRandomAccessAndPCR", "ts_mpeg2_mp2.ts", 3, kKindTSPacket, kVideoStartPacket},
        GoldenText{"PacketWithPCR", "ts_mpeg2_mp2.ts", 171, kKindTSPacket, kPcrPacket},
        GoldenText{"PacketWithStuffing", "ts_mpeg2_mp2.ts", 80, kKindTSPacket, kStuffedPacket},
        // One stuffing byte: the field's length 0 and no flags.
        GoldenText{"PacketWithEmptyAdaptationField", "ts_mpeg4_aac.ts", 417, kKindTSPacket,
                   "0x00011E68 Transport Packet { PID = 0x100, Payload = Yes (183), Counter = 15 } \n"
                   "Adaptation Field (): \n"
                   "adaptation_field_length = 0 \n"},
        GoldenText{"PacketOf192Bytes", "m2ts_h264_ac3.m2ts", 145, kKindTSPacket, kM2tsAudioStartPacket},
        GoldenText{"PAT", "ts_mpeg2_mp2.ts", 4, kKindTSTablePAT,
                   "Program Association Table, version 0 \n"
                   "program_number = 1, program_map_PID = 0x1000 \n"},
        GoldenText{"PATOfTwoPrograms", "ts_two_programs.ts", 5, kKindTSTablePAT,
                   "Program Association Table, version 0 \n"
                   "program_number = 1, program_map_PID = 0x1000 \n",
                   "Program Association Table, version 0 \n"
                   "program_number = 1, program_map_PID = 0x1000 \n"
                   "program_number = 2, program_map_PID = 0x1001 \n"},
        GoldenText{"PMT", "ts_mpeg2_mp2.ts", 5, kKindTSTablePMT,
                   "Program Map Table, version 0 \n"
                   "stream_type = 2, elementary_PID = 0x100, ES_info_length = 0 \n",
                   "Program Map Table, version 0 \n"
                   "stream_type = 2, elementary_PID = 0x100, ES_info_length = 0 \n"
                   "stream_type = 3, elementary_PID = 0x101, ES_info_length = 0 \n"},
        GoldenText{"PMTOfTheSecondProgram", "ts_two_programs.ts", 7, kKindTSTablePMT,
                   "Program Map Table, version 0 \n"
                   "stream_type = 27, elementary_PID = 0x102, ES_info_length = 0 \n",
                   "Program Map Table, version 0 \n"
                   "stream_type = 27, elementary_PID = 0x102, ES_info_length = 0 \n"
                   "stream_type = 15, elementary_PID = 0x103, ES_info_length = 0 \n"},
        // DVB AC-3: a registration and an AC-3 descriptor, the latter two
        // bytes longer than in the file's first PMT.
        GoldenText{"PMTWithDescriptors", "ts_mpeg2_ac3_system_b.ts", 204, kKindTSTablePMT,
                   "Program Map Table, version 0 \n"
                   "stream_type = 2, elementary_PID = 0x100, ES_info_length = 0 \n",
                   "Program Map Table, version 0 \n"
                   "stream_type = 2, elementary_PID = 0x100, ES_info_length = 0 \n"
                   "stream_type = 6, elementary_PID = 0x101, ES_info_length = 11 \n"}),
    model_test::GoldenName);

// ---------------------------------------------------------------- every packet and table of the file

struct Layout {
  const char* fixture;
  // 204: the fixture's 188-byte packets, each followed by 16 parity bytes.
  uint32_t packetSize;
  std::vector<uint16_t> pmtPids;  // as testdata/README.md lists them
};

std::vector<uint8_t> BytesOf(const Layout& c) {
  const auto file = test_support::ReadTestData(c.fixture);
  return c.packetSize == 204 ? spl_test::WithPacketSize(file, 204) : file;
}

// Bytes before each sync byte: the arrival time stamp of 192-byte packets.
uint32_t SyncOffset(uint32_t packetSize) { return packetSize == 192 ? 4 : 0; }

struct RawPacket {
  int64_t sync;  // file offset of the sync byte
  uint16_t pid;
  int32_t counter;
  bool unitStart;
  int32_t adaptationControl;
  bool operator==(const RawPacket&) const = default;
};

// The packets of the file read straight from its bytes.
std::vector<RawPacket> WalkPackets(const std::vector<uint8_t>& file, uint32_t packetSize) {
  std::vector<RawPacket> packets;
  for (size_t at = SyncOffset(packetSize); at + 188 <= file.size(); at += packetSize) {
    const uint8_t* p = file.data() + at;
    EXPECT_EQ(p[0], 0x47) << "at " << at;
    packets.push_back({static_cast<int64_t>(at), static_cast<uint16_t>((p[1] & 0x1F) << 8 | p[2]), p[3] & 0x0F,
                       (p[1] & 0x40) != 0, p[3] >> 4 & 3});
  }
  return packets;
}

RawPacket FromElement(const CTSPacketHdrElement& e) {
  const CTSPacketHeaderCopy& h = e.header;
  return {e.Position(), h.GetPID(), h.GetContinuityCounter(), h.GetPayloadUnitStartIndicator() != 0,
          h.GetAdaptationFieldControl()};
}

// The muxer puts each PAT and PMT in one packet: the packets that start a
// table are those that complete one, in file order.
std::vector<int64_t> TablePackets(const std::vector<RawPacket>& packets, const std::vector<uint16_t>& pmtPids,
                                  bool pats, bool pmts) {
  std::vector<int64_t> at;
  for (const RawPacket& p : packets) {
    const bool pmt = std::find(pmtPids.begin(), pmtPids.end(), p.pid) != pmtPids.end();
    if (p.unitStart && ((pats && p.pid == 0) || (pmts && pmt))) at.push_back(p.sync);
  }
  return at;
}

class TransportStreamElements : public testing::TestWithParam<Layout> {};

TEST_P(TransportStreamElements, DescribeEveryPacketAtItsSyncByteAndEveryTable) {
  const Layout& c = GetParam();
  const auto file = BytesOf(c);
  const auto packets = WalkPackets(file, c.packetSize);
  ASSERT_EQ(packets.size(), file.size() / c.packetSize);
  ParsedStream parsed(file);
  std::vector<RawPacket> described;
  for (const auto* e : parsed.All<CTSPacketHdrElement>()) described.push_back(FromElement(*e));
  EXPECT_EQ(described, packets);
  EXPECT_EQ(parsed.CountOfKind(kKindTSTablePAT),
            static_cast<int64_t>(TablePackets(packets, c.pmtPids, true, false).size()));
  EXPECT_EQ(parsed.CountOfKind(kKindTSTablePMT),
            static_cast<int64_t>(TablePackets(packets, c.pmtPids, false, true).size()));
}

// Elements come in file order. A PES packet starts where the payload of
// the packet before it does, in a packet with the start indicator; the
// units of a payload lie inside the payload of the packet before them,
// also those the library reports after later packets. A table has no
// position: it follows the packet that completed it, in the order the
// tables came.
TEST_P(TransportStreamElements, KeepFileOrderPayloadInsideItsPacketAndTablesAfterTheirs) {
  const Layout& c = GetParam();
  const auto file = BytesOf(c);
  const std::vector<int64_t> tablePackets = TablePackets(WalkPackets(file, c.packetSize), c.pmtPids, true, true);
  ParsedStream parsed(file);
  const CTSPacketHdrElement* packet = nullptr;
  std::set<int64_t> packetsSeen;
  size_t tables = 0;
  int64_t previous = -1;
  int64_t pesPackets = 0;
  int64_t payloadUnits = 0;
  for (int64_t i = 0; i < parsed.store.Count(); ++i) {
    const CSyntaxElement& e = *parsed.store.GetElement(i);
    SCOPED_TRACE(testing::Message() << "element " << i);
    if (e.Kind() == kKindTSTablePAT || e.Kind() == kKindTSTablePMT) {
      EXPECT_EQ(e.Position(), CSyntaxElement::kNoPosition);
      ASSERT_LT(tables, tablePackets.size());
      EXPECT_TRUE(packetsSeen.count(tablePackets[tables++]));
      continue;
    }
    ASSERT_GE(e.Position(), previous);
    previous = e.Position();
    if (auto* p = dynamic_cast<const CTSPacketHdrElement*>(&e)) {
      packet = p;
      packetsSeen.insert(p->Position());
      continue;
    }
    ASSERT_NE(packet, nullptr);
    const int64_t payloadStart = packet->Position() + packet->header.GetHeaderLength();
    if (e.Kind() == kKindPSPesPacket) {
      EXPECT_EQ(e.Position(), payloadStart);
      EXPECT_TRUE(packet->header.GetPayloadUnitStartIndicator());
      ++pesPackets;
    } else {
      EXPECT_GE(e.Position(), payloadStart);
      EXPECT_LT(e.Position(), packet->Position() + 188);
      ++payloadUnits;
    }
  }
  EXPECT_EQ(tables, tablePackets.size());
  EXPECT_GT(pesPackets, 0);
  EXPECT_GT(payloadUnits, 0);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, TransportStreamElements,
                         testing::Values(Layout{"ts_mpeg2_mp2.ts", 188, {0x1000}},
                                         Layout{"ts_h264_aac.ts", 188, {0x1000}},
                                         Layout{"ts_h264_slices_hrd.ts", 188, {0x1000}},
                                         Layout{"ts_mpeg2_ac3.ts", 188, {0x1000}},
                                         Layout{"ts_mpeg2_ac3_system_b.ts", 188, {0x1000}},
                                         Layout{"ts_pcrgap.ts", 188, {0x1000}},
                                         Layout{"ts_two_programs.ts", 188, {0x1000, 0x1001}},
                                         Layout{"ts_mpeg4_aac.ts", 188, {0x1000}},
                                         Layout{"ts_s302m.ts", 188, {0x1000}},
                                         Layout{"m2ts_h264_ac3.m2ts", 192, {0x100}},
                                         Layout{"ts_mpeg2_mp2.ts", 204, {0x1000}}),
                         [](const auto& info) {
                           return model_test::FixtureName(info.param.fixture) + "Packets" +
                                  std::to_string(info.param.packetSize);
                         });

// The stream tree names a program after its PMT.
TEST(TransportStreamTables, EachPMTElementCarriesItsProgramNumber) {
  ParsedStream parsed("ts_two_programs.ts");
  const auto pmts = parsed.All<CTSTablePMTElement>();
  ASSERT_FALSE(pmts.empty());
  std::set<int> programs;
  for (const auto* pmt : pmts) {
    ASSERT_FALSE(pmt->header.entries.empty());
    // Programme 1 carries PIDs 0x100 and 0x101, programme 2 0x102 and 0x103.
    EXPECT_EQ(pmt->header.program_number, pmt->header.entries[0].elementary_PID == 0x100 ? 1 : 2);
    programs.insert(pmt->header.program_number);
  }
  EXPECT_EQ(programs, (std::set<int>{1, 2}));
}

// ---------------------------------------------------------------- built headers

using spl_test::TsPacket;
using spl_test::TsPacketOptions;

SPL_TS::TSPacketHdr Parsed(const std::vector<uint8_t>& packet) {
  SPL_TS::TSPacketHdr h;
  EXPECT_TRUE(h.Parse(packet.data(), static_cast<uint32_t>(packet.size())));
  return h;
}

// An adaptation field with a PCR and an OPCR (27 MHz: base × 300 + extension).
std::vector<uint8_t> ClockReferences(int64_t pcrBase, uint16_t pcrExtension, int64_t opcrBase, uint16_t opcrExtension) {
  test_support::BitWriter w;
  w.Bits(0x18, 8);
  w.Bits(static_cast<uint64_t>(pcrBase), 33).Bits(0x3F, 6).Bits(pcrExtension, 9);
  w.Bits(static_cast<uint64_t>(opcrBase), 33).Bits(0x3F, 6).Bits(opcrExtension, 9);
  return w.Take();
}

std::vector<uint8_t> PayloadOnly() {
  TsPacketOptions o = spl_test::Counter(7, true);
  return TsPacket(0x100, std::vector<uint8_t>(184, 0x00), o);
}

std::vector<uint8_t> PcrWithoutPayload() {
  TsPacketOptions o;
  o.payload = false;
  o.adaptation = spl_test::PcrField(90000);
  o.counter = 3;
  return TsPacket(0x1011, {}, o);
}

// adaptation_field_control 2 and a field of length 0.
std::vector<uint8_t> EmptyFieldWithoutPayload() {
  std::vector<uint8_t> packet(188, 0xFF);
  packet[0] = 0x47;
  packet[1] = 0x00;
  packet[2] = 0x20;
  packet[3] = 0x20;
  packet[4] = 0x00;
  return packet;
}

// The largest PCR, and an OPCR of one hour.
std::vector<uint8_t> LargestPcrAndOpcr() {
  TsPacketOptions o;
  o.adaptation = ClockReferences((int64_t{1} << 33) - 1, 299, int64_t{90000} * 3600, 150);
  return TsPacket(0x1FFE, std::vector<uint8_t>(100, 0x00), o);
}

// adaptation_field_length 1 with PCR_flag set: the flags byte is all the
// field holds.
std::vector<uint8_t> PcrFlagInAOneByteField() {
  TsPacketOptions o = spl_test::Counter(5);
  o.adaptation = std::vector<uint8_t>{0x10};
  return TsPacket(0x100, std::vector<uint8_t>(182, 0x00), o);
}

struct BuiltPacketCase {
  const char* name;
  int64_t position;
  std::vector<uint8_t> (*bytes)();
  const char* text;
};

class BuiltPacket : public testing::TestWithParam<BuiltPacketCase> {};

TEST_P(BuiltPacket, DescribesItsHeaderOpenAndClosed) {
  const BuiltPacketCase& c = GetParam();
  const CTSPacketHdrElement e(c.position, Parsed(c.bytes()));
  EXPECT_EQ(e.Kind(), kKindTSPacket);
  EXPECT_EQ(Text(e, false), c.text);
  EXPECT_EQ(Text(e, true), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, BuiltPacket,
    testing::Values(
        BuiltPacketCase{
            "PayloadOnlyWithStartIndicator", 0, &PayloadOnly,
            "0x00000000 Transport Packet { PID = 0x100, Payload = Yes (184), Counter = 7, Start indicactor } \n"},
        BuiltPacketCase{"PcrWithoutPayload", 188, &PcrWithoutPayload,
                        "0x000000BC Transport Packet { PID = 0x1011, Payload = No (0), Counter = 3 } \n"
                        "Adaptation Field (): \n"
                        "adaptation_field_length = 183 \n"
                        "discontinuity_indicator = 0 \n"
                        "random_access_indicator = 0 \n"
                        "elementary_stream_priority_indicator = 0 \n"
                        "PCR_flag = 1 \n"
                        "OPCR_flag = 0 \n"
                        "splicing_point_flag = 0 \n"
                        "transport_private_data_flag = 0 \n"
                        "adaptation_field_extension_flag = 0 \n"
                        "program_clock_reference =  0:  0:  1: 000 (90 000) \n"},
        BuiltPacketCase{"EmptyFieldWithoutPayload", 376, &EmptyFieldWithoutPayload,
                        "0x00000178 Transport Packet { PID = 0x20, Payload = No (0), Counter = 0 } \n"
                        "Adaptation Field (): \n"
                        "adaptation_field_length = 0 \n"},
        // Listed with the flags it holds, without a clock reference.
        BuiltPacketCase{"PcrFlagInAFieldTooShortForThePcr", 564, &PcrFlagInAOneByteField,
                        "0x00000234 Transport Packet { PID = 0x100, Payload = Yes (182), Counter = 5 } \n"
                        "Adaptation Field (): \n"
                        "adaptation_field_length = 1 \n"
                        "discontinuity_indicator = 0 \n"
                        "random_access_indicator = 0 \n"
                        "elementary_stream_priority_indicator = 0 \n"
                        "PCR_flag = 1 \n"
                        "OPCR_flag = 0 \n"
                        "splicing_point_flag = 0 \n"
                        "transport_private_data_flag = 0 \n"
                        "adaptation_field_extension_flag = 0 \n"},
        // Offsets from 4 GiB on keep their upper digits; the OPCR shows in
        // 90 kHz units like the PCR.
        BuiltPacketCase{"LargestPcrAndAnOpcrBeyond4GiB", (int64_t{1} << 32) + 188, &LargestPcrAndOpcr,
                        "0x1000000BC Transport Packet { PID = 0x1FFE, Payload = Yes (100), Counter = 0 } \n"
                        "Adaptation Field (): \n"
                        "adaptation_field_length = 83 \n"
                        "discontinuity_indicator = 0 \n"
                        "random_access_indicator = 0 \n"
                        "elementary_stream_priority_indicator = 0 \n"
                        "PCR_flag = 1 \n"
                        "OPCR_flag = 1 \n"
                        "splicing_point_flag = 0 \n"
                        "transport_private_data_flag = 0 \n"
                        "adaptation_field_extension_flag = 0 \n"
                        "program_clock_reference = 26: 30: 43: 717 (8 589 934 591) \n"
                        "original_program_clock_reference =  1:  0:  0: 000 (324 000 000) \n"}),
    [](const auto& info) { return std::string(info.param.name); });

CTextBlock Describe(const CSyntaxElement& e) {
  CTextBlock block;
  e.Describe(block);
  return block;
}

TEST(TransportPacketElement, ColoursTheFieldHeadingApartAndIndentsEachLevel) {
  const CTSPacketHdrElement e(188, Parsed(LargestPcrAndOpcr()));
  const CTextBlock block = Describe(e);
  ASSERT_EQ(block.LineCount(), 13u);
  const auto& title = block.Lines()[0].Runs();
  ASSERT_EQ(title.size(), 2u);
  EXPECT_EQ(title[0].Colour(), 0u);
  EXPECT_EQ(title[1].Colour(), 0x808040u);
  EXPECT_EQ(title[1].Indent(), 0);
  for (size_t i = 1; i < block.LineCount(); ++i) {
    SCOPED_TRACE(i);
    const auto& runs = block.Lines()[i].Runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].Colour(), i == 1 ? 0x808096u : 0x808040u);
    EXPECT_EQ(runs[0].Indent(), i == 1 ? 7 : i >= 11 ? 9 : 8);
  }
}

// The consumer's header is overwritten by the next packet; the element
// keeps its own copy of the adaptation field.
TEST(TransportPacketElement, KeepsItsAdaptationFieldWhenTheHeaderItCameFromMovesOn) {
  SPL_TS::TSPacketHdr h = Parsed(PcrWithoutPayload());
  const CTSPacketHdrElement e(0, h);
  const auto next = PayloadOnly();
  ASSERT_TRUE(h.Parse(next.data(), static_cast<uint32_t>(next.size())));
  ASSERT_NE(e.header.GetAdaptationField(), nullptr);
  EXPECT_EQ(e.header.GetAdaptationField()->PCR, 90000);
  EXPECT_EQ(e.header.GetPID(), 0x1011);
  EXPECT_EQ(e.GetLineCount(), 12);
}

// A file makes one packet element per 188 bytes (23 million for 4 GB):
// the element holds the four header bytes and a pointer, and the adaptation
// field only in the packets that carry one.
TEST(TransportPacketElement, StaysSmall) {
  EXPECT_LE(sizeof(CTSPacketHdrElement), 48u);
  EXPECT_EQ(CTSPacketHdrElement(0, Parsed(PayloadOnly())).header.GetAdaptationField(), nullptr);
}

TEST(TransportTableElements, ListTheFirstEntryClosedAndEveryEntryOpenAtTheirIndents) {
  const auto patBytes = spl_test::PatSection({{1, 0x100}, {2, 0x200}, {3, 0x300}}, 5);
  SPL_TS::TSTablePAT pat;
  ASSERT_TRUE(pat.ParseTable(patBytes.data(), static_cast<uint32_t>(patBytes.size())));
  CTSTablePATElement patElement(CSyntaxElement::kNoPosition, pat);
  EXPECT_EQ(patElement.Kind(), kKindTSTablePAT);
  EXPECT_EQ(patElement.GetLineCount(), 2);
  patElement.SetOpen(true);
  EXPECT_EQ(patElement.GetLineCount(), 4);
  EXPECT_EQ(Text(patElement, true),
            "Program Association Table, version 5 \n"
            "program_number = 1, program_map_PID = 0x100 \n"
            "program_number = 2, program_map_PID = 0x200 \n"
            "program_number = 3, program_map_PID = 0x300 \n");
  const CTextBlock block = Describe(patElement);
  for (size_t i = 0; i < block.LineCount(); ++i) {
    const auto& runs = block.Lines()[i].Runs();
    ASSERT_EQ(runs.size(), 1u) << "no offset run";
    EXPECT_EQ(runs[0].Colour(), 0x808040u);
    EXPECT_EQ(runs[0].Indent(), i == 0 ? 6 : 7);
  }

  // A PMT that lists no stream: the title alone.
  const auto pmtBytes = spl_test::PmtSection(7, 0x1FFF, {});
  SPL_TS::TSTablePMT pmt;
  ASSERT_TRUE(pmt.ParseTable(pmtBytes.data(), static_cast<uint32_t>(pmtBytes.size())));
  CTSTablePMTElement pmtElement(CSyntaxElement::kNoPosition, pmt);
  EXPECT_EQ(pmtElement.Kind(), kKindTSTablePMT);
  EXPECT_EQ(Text(pmtElement, true), "Program Map Table, version 0 \n");
  EXPECT_EQ(pmtElement.header.program_number, 7);
}

}  // namespace
