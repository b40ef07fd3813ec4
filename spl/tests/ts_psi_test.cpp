// PSI built by hand: the CRC, sections collected from packets (pointer_field,
// several sections in one packet, a section over three packets), the PAT and
// PMT parses with their faults, the descriptor kinds of an entry, and the
// table announcements of the transport stream.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "spl/tests/feed.h"
#include "spl/tests/ts_builder.h"
#include "spl/tests/ts_recorder.h"
#include "spl/ts/ts_crc32.h"
#include "spl/ts/ts_options.h"
#include "spl/ts/ts_table.h"
#include "spl/ts/ts_table_pat.h"
#include "spl/ts/ts_table_pmt.h"

namespace {

using namespace spl_test;
using SPL_TS::TSTablePAT;
using SPL_TS::TSTablePMT;

// 0x0376E6E7 is the published check value of CRC-32/MPEG-2 over the nine ASCII digits, so it pins
// polynomial, start value and bit order at once. CheckCRC32 gets the section with its CRC_32
// included, over which an intact section's CRC comes out as zero.
TEST(Crc32, IsCRC32MPEG2AndChecksASectionToZero) {
  const char* check = "123456789";
  EXPECT_EQ(SPL_TS::CRC32MPEG2(reinterpret_cast<const uint8_t*>(check), 9), 0x0376E6E7u);
  auto pat = PatSection({{1, 0x1000}});
  EXPECT_TRUE(SPL_TS::CheckCRC32(pat.data(), static_cast<uint32_t>(pat.size())));
  // Byte 9 is the low byte of the first program_number (8 header bytes come first), so one flipped
  // bit turns program 1 into program 0 and leaves the stored CRC_32 stale.
  pat[9] ^= 0x01;
  EXPECT_FALSE(SPL_TS::CheckCRC32(pat.data(), static_cast<uint32_t>(pat.size())));
}

// ---- Tables from whole sections.

TEST(PatSection, ListsItsProgramsInOrderWithTheNetworkPID) {
  // Program 0 carries the network PID rather than a PMT PID. The parse still lists it as an
  // ordinary entry; telling it apart is left to the stream, as
  // TheNetworkPIDIsNoPMTPIDAndABrokenPMTKeepsTheLastGoodOne checks.
  const auto section = PatSection({{0, 0x10}, {1, 0x1000}, {7, 0x1FFE}}, 5);
  TSTablePAT pat;
  ASSERT_TRUE(pat.ParseTable(section.data(), static_cast<uint32_t>(section.size())));
  EXPECT_EQ(pat.version_number, 5);
  EXPECT_EQ(pat.programs, (std::vector<TSTablePAT::Program>{{0, 0x10}, {1, 0x1000}, {7, 0x1FFE}}));
}

// One section that a table must refuse, used for both the PAT and the PMT faults. The name becomes
// the test's suffix, so it has to be unique in its suite and hold only characters gtest accepts in
// a test name.
struct SectionCase {
  const char* name;
  std::vector<uint8_t> section;
};

// Works on its own copy and overwrites one byte without recomputing the CRC_32, so a section
// changed this way fails its CRC as well as whatever check the changed byte is aimed at. The index
// must lie inside the section.
std::vector<uint8_t> Damaged(std::vector<uint8_t> bytes, size_t at, uint8_t value) {
  bytes[at] = value;
  return bytes;
}

class PatFault : public testing::TestWithParam<SectionCase> {};

// A refused parse must also leave the table invalid, since a caller may look at IsValid instead of
// the return value.
TEST_P(PatFault, IsRefused) {
  const auto& s = GetParam().section;
  TSTablePAT pat;
  EXPECT_FALSE(pat.ParseTable(s.data(), static_cast<uint32_t>(s.size())));
  EXPECT_FALSE(pat.IsValid());
}

// A PAT with one program is 16 bytes: 8 of header, 4 for the program, 4 of CRC_32, so its
// section_length is 13, counted from byte 3. Writing 0x40 there claims 67 bytes in all; writing 8
// is one short of the 5 header bytes after the length plus the CRC. The NotTableZero body would
// read as program 1 on PID 0x1000, so only its table_id is wrong.
INSTANTIATE_TEST_SUITE_P(
    Handmade, PatFault,
    testing::Values(SectionCase{"BadCRC", Damaged(PatSection({{1, 0x1000}}), 10, 0x55)},
                    SectionCase{"NoPrograms", PatSection({})},
                    SectionCase{"NotTableZero", Section(0x02, 1, {0x00, 0x01, 0xF0, 0x00})},
                    // section_length claims more than the data has.
                    SectionCase{"LongerThanItsData", Damaged(PatSection({{1, 0x1000}}), 2, 0x40)},
                    // section_length 8: no room for the header and the CRC.
                    SectionCase{"SectionLengthTooShort", Damaged(PatSection({{1, 0x1000}}), 2, 8)},
                    SectionCase{"FewerBytesThanAHeader", std::vector<uint8_t>{0x00, 0xB0, 0x0D}}),
    [](const testing::TestParamInfo<SectionCase>& info) { return std::string(info.param.name); });

// Gives consecutive PIDs from 0x100 and no descriptors, so each entry takes 5 bytes in the section
// and the last PID is 0x100 + count - 1. The size arithmetic in the tests below relies on both.
std::vector<PmtStream> Streams(int count) {
  std::vector<PmtStream> streams;
  for (int i = 0; i < count; ++i) streams.push_back({0x02, static_cast<uint16_t>(0x100 + i), {}});
  return streams;
}

// No entries at all is a valid PMT, unlike a PAT without programs. The largest case is 12 bytes up
// to the program info, 4 of program info, 150 * 5 of entries, 6 of descriptors and 4 of CRC_32:
// 776 bytes, still within what one section may hold.
TEST(PmtSection, ReadsEveryEntryWithItsDescriptorsWhateverTheirNumber) {
  for (int count : {0, 1, 31, 32, 150}) {
    SCOPED_TRACE(count);
    auto streams = Streams(count);
    // Only the first entry gets descriptors, which moves each later entry by 6 bytes. The last
    // entry's PID then comes out right only if the parse steps over ES_info_length correctly.
    if (count > 0) streams[0].descriptors = Registration("BSSD");
    const auto section = PmtSection(9, 0x100, streams, {0x0A, 0x02, 'e', 'n'});
    TSTablePMT pmt;
    ASSERT_TRUE(pmt.ParseTable(section.data(), static_cast<uint32_t>(section.size())));
    EXPECT_EQ(pmt.program_number, 9);
    EXPECT_EQ(pmt.PCR_PID, 0x100);
    EXPECT_EQ(pmt.program_info, (std::vector<uint8_t>{0x0A, 0x02, 'e', 'n'}));
    ASSERT_EQ(pmt.entries.size(), static_cast<size_t>(count));
    if (count > 0) {
      EXPECT_EQ(pmt.entries[0].descriptors, Registration("BSSD"));
      EXPECT_EQ(pmt.entries.back().elementary_PID, 0x100 + count - 1);
    }
  }
}

// A PMT body (after the section header) with its lengths set by hand.
std::vector<uint8_t> PmtWithBody(std::vector<uint8_t> body) { return Section(0x02, 1, body); }

class PmtFault : public testing::TestWithParam<SectionCase> {};

// Unlike the damaged PATs, these bodies go through Section as they are, so the faults lie in the
// table_id or in the lengths inside the body.
TEST_P(PmtFault, IsRefusedWithoutReadingPastTheSection) {
  const auto& s = GetParam().section;
  // An exactly sized copy, so the sanitizer sees any read past it.
  std::unique_ptr<uint8_t[]> copy(new uint8_t[s.size()]);
  std::memcpy(copy.get(), s.data(), s.size());
  TSTablePMT pmt;
  EXPECT_FALSE(pmt.ParseTable(copy.get(), static_cast<uint32_t>(s.size())));
  EXPECT_FALSE(pmt.IsValid());
}

// The fixed part of a body is 4 bytes, PCR_PID and program_info_length; NoRoomForPCRPID has just 2
// of them. ProgramInfoPastTheSection claims 9 bytes of program info where 2 follow.
INSTANTIATE_TEST_SUITE_P(
    Handmade, PmtFault,
    testing::Values(
        SectionCase{"NotTableTwo", Section(0x03, 1, {0xE1, 0x00, 0xF0, 0x00})},
        SectionCase{"NoRoomForPCRPID", PmtWithBody({0xE1, 0x00})},
        SectionCase{"ProgramInfoPastTheSection", PmtWithBody({0xE1, 0x00, 0xF0, 0x09, 0x0A, 0x02})},
        // ES_info_length 12 with 2 descriptor bytes left.
        SectionCase{"DescriptorsPastTheSection", PmtWithBody({0xE1, 0x00, 0xF0, 0x00, 0x02, 0xE1, 0x00, 0xF0, 0x0C,
                                                              0x05, 0x04})}),
    [](const testing::TestParamInfo<SectionCase>& info) { return std::string(info.param.name); });

// One to four bytes after the last entry are too few for another: spare
// bytes some multiplexers leave, passed over.
TEST(PmtSection, SpareBytesAfterTheLastEntryArePassedOver) {
  // An entry needs 5 bytes before its descriptors: stream_type, two of PID, two of ES_info_length.
  // So 4 is the largest number of spare bytes that cannot be taken for an entry. They are 0x02, a
  // real stream_type, so that a parse starting an entry too early would show up as a second one.
  for (size_t spare = 1; spare <= 4; ++spare) {
    SCOPED_TRACE(spare);
    std::vector<uint8_t> body = {0xE1, 0x00, 0xF0, 0x00, 0x1B, 0xE1, 0x00, 0xF0, 0x00};
    body.insert(body.end(), spare, 0x02);
    TSTablePMT pmt;
    const auto section = PmtWithBody(body);
    ASSERT_TRUE(pmt.ParseTable(section.data(), static_cast<uint32_t>(section.size())));
    ASSERT_EQ(pmt.entries.size(), 1u);
    EXPECT_EQ(pmt.entries[0].stream_type, 0x1B);
    EXPECT_EQ(pmt.entries[0].elementary_PID, 0x100);
  }
}

// A descriptor loop with what its parse should return and which kinds it should leave. The two are
// independent: a loop that fails may still have given kinds before the fault.
struct KindsCase {
  const char* name;
  std::vector<uint8_t> loop;
  bool parses;
  std::vector<SPL_TS::E_PMTDescriptorKind> kinds;
};

class DescriptorKinds : public testing::TestWithParam<KindsCase> {};

// The kinds are compared even when the parse fails, because those found before the broken
// descriptor are kept.
TEST_P(DescriptorKinds, NameTheFormatOfAPrivateStream) {
  const KindsCase& c = GetParam();
  std::unique_ptr<uint8_t[]> copy(new uint8_t[c.loop.size() + 1]);
  std::memcpy(copy.get(), c.loop.data(), c.loop.size());
  SPL_TS::TSTablePMTDescriptors descriptors;
  EXPECT_EQ(descriptors.Parse(copy.get(), static_cast<uint32_t>(c.loop.size())), c.parses);
  EXPECT_EQ(descriptors.kinds, c.kinds);
}

using Kinds = std::vector<SPL_TS::E_PMTDescriptorKind>;
// A descriptor is a tag, a length and that many bytes. The language descriptor (0x0A, length 4) is
// stepped over by 6 bytes to reach the registration behind it. An unknown registration such as
// HDMV parses but gives no kind. Three bytes cannot hold the 4-byte format_identifier, 0x59 with
// length 9 has a single byte left, and a lone tag has no length: these three fail.
INSTANTIATE_TEST_SUITE_P(
    Handmade, DescriptorKinds,
    testing::Values(
        KindsCase{"AES3", Registration("BSSD"), true, {SPL_TS::PMTDescriptor_BSSD}},
        KindsCase{"AC3AfterALanguage", {0x0A, 0x04, 'e', 'n', 'g', 0, 0x05, 0x04, 'A', 'C', '-', '3'}, true,
                  {SPL_TS::PMTDescriptor_AC3}},
        KindsCase{"DTS", Registration("DTS2"), true, {SPL_TS::PMTDescriptor_DTS}},
        KindsCase{"DVBSubtitles", {0x59, 0x08, 'e', 'n', 'g', 0x10, 0, 1, 0, 1}, true,
                  {SPL_TS::PMTDescriptor_DVBSubtitling}},
        KindsCase{"OtherRegistration", Registration("HDMV"), true, {}},
        // format_identifier followed by additional_identification_info.
        KindsCase{"RegistrationWithMoreBytes", {0x05, 0x05, 'B', 'S', 'S', 'D', 0x01}, true,
                  {SPL_TS::PMTDescriptor_BSSD}},
        KindsCase{"RegistrationTooShort", {0x05, 0x03, 'A', 'C', '-'}, false, {}},
        KindsCase{"KindsBeforeADescriptorPastTheLoop", {0x05, 0x04, 'B', 'S', 'S', 'D', 0x59, 0x09, 'e'}, false,
                  {SPL_TS::PMTDescriptor_BSSD}},
        KindsCase{"OneByteLeft", {0x59}, false, {}}),
    [](const testing::TestParamInfo<KindsCase>& info) { return std::string(info.param.name); });

// ---- Sections collected from packets by the transport stream.

struct Heard {
  // Tables in the order they were announced, repeats included, so the sizes count announcements
  // and not distinct tables.
  std::vector<TSTablePAT> pats;
  std::vector<TSTablePMT> pmts;
};

// Each call builds a new processor and feeds it from the first byte. A test can therefore append
// packets to the same buffer and listen again without anything left over from the call before.
Heard Listen(const std::vector<uint8_t>& ts, const FeedOptions& options = {}) {
  TSProcessor processor;
  TsRecorder recorder;
  processor.GetStream().AddListener(&recorder);
  Feed(processor, ts.data(), ts.size(), options);
  return {recorder.pats, recorder.pmts};
}

// The counter is taken by reference so that PATs made one after the other continue PID 0's
// continuity count. The PMT PID matters to the collection tests: the stream collects PMT sections
// only on PIDs that a PAT has named, so these packets go first.
std::vector<uint8_t> PatPackets(uint8_t& counter, uint16_t pmtPid = 0x1000) {
  return SectionPackets(0, PatSection({{1, pmtPid}}), counter);
}

// The PMT is 391 bytes, 392 with its pointer_field. Two packets carry 368 of them, so the last 24
// and the CRC_32 arrive only with the third, and nothing may be announced before that.
TEST(SectionCollection, APMTOverThreePacketsIsAnnouncedAfterTheThird) {
  uint8_t patCounter = 0, pmtCounter = 0;
  const auto pmt = PmtSection(1, 0x100, Streams(75));  // 12 + 375 + 4 bytes
  auto ts = PatPackets(patCounter);
  const auto packets = SectionPackets(0x1000, pmt, pmtCounter);
  ASSERT_EQ(packets.size(), 3u * 188);
  const std::vector<uint8_t> two(packets.begin(), packets.begin() + 2 * 188);
  ts.insert(ts.end(), two.begin(), two.end());
  EXPECT_TRUE(Listen(ts).pmts.empty());
  ts.insert(ts.end(), packets.begin() + 2 * 188, packets.end());
  const Heard heard = Listen(ts);
  ASSERT_EQ(heard.pmts.size(), 1u);
  EXPECT_EQ(heard.pmts[0].entries.size(), 75u);
  // A packet that continues nothing adds nothing.
  const auto stray = TsPacket(0x1000, std::vector<uint8_t>(184, 0xFF), Counter(pmtCounter++), true);
  ts.insert(ts.end(), stray.begin(), stray.end());
  EXPECT_EQ(Listen(ts).pmts.size(), 1u);
}

// The first PMT has 26 bytes: 23 go into the first packet and 3 into the second, whose
// pointer_field of 3 leads to the next section. Those 3 bytes must complete the old section before
// the new one begins, or the first PMT is lost.
TEST(SectionCollection, APointerFieldEndsTheSectionInProgressAndStartsTheNext) {
  // A PMT whose last 3 bytes go into the next packet, before a second PMT.
  const auto first = PmtSection(1, 0x100, Streams(2));
  const auto second = PmtSection(1, 0x100, Streams(3), {}, 1);
  std::vector<uint8_t> payload1 = {0x00};
  payload1.insert(payload1.end(), first.begin(), first.end() - 3);
  std::vector<uint8_t> payload2 = {0x03};
  payload2.insert(payload2.end(), first.end() - 3, first.end());
  payload2.insert(payload2.end(), second.begin(), second.end());
  uint8_t counter = 0;
  auto ts = PatPackets(counter);
  // The first piece ends its packet (stuffing in front), the second is
  // followed by 0xFF stuffing.
  const auto packet1 = TsPacket(0x1000, payload1, Counter(0, true));
  const auto packet2 = TsPacket(0x1000, payload2, Counter(1, true), true);
  ts.insert(ts.end(), packet1.begin(), packet1.end());
  ts.insert(ts.end(), packet2.begin(), packet2.end());
  const Heard heard = Listen(ts);
  ASSERT_EQ(heard.pmts.size(), 2u);
  EXPECT_EQ(heard.pmts[0].entries.size(), 2u);
  EXPECT_EQ(heard.pmts[1].entries.size(), 3u);
  EXPECT_EQ(heard.pmts[1].version_number, 1);
  EXPECT_EQ(heard.pmts[0].pointer_field, 0);
  EXPECT_EQ(heard.pmts[1].pointer_field, 3);
}

// Three PATs of 16 bytes behind one pointer_field fill 49 of the packet's 184 payload bytes. The
// versions 0 to 2 tell them apart, so the last check also shows that they are announced in order.
TEST(SectionCollection, SeveralSectionsInOnePacketAreEachParsed) {
  std::vector<uint8_t> sections;
  for (uint8_t version = 0; version < 3; ++version) {
    const auto pat = PatSection({{1, 0x1000}}, version);
    sections.insert(sections.end(), pat.begin(), pat.end());
  }
  uint8_t counter = 0;
  const Heard heard = Listen(SectionPackets(0, sections, counter));
  ASSERT_EQ(heard.pats.size(), 3u);
  EXPECT_EQ(heard.pats[2].version_number, 2);
}

// The first payload is 1 + 181 + 2 = 184 bytes: the pointer_field, the bytes it skips, then
// table_id and the upper byte of section_length. The section's size is unknown until the lower
// byte arrives, so the collection has to hold two bytes without knowing how many more to expect.
// The second packet starts no unit and simply continues.
TEST(SectionCollection, ASectionWhoseLengthBytesAreSplitIsStillCollected) {
  // The PAT starts in the last two bytes of a packet.
  const auto pat = PatSection({{1, 0x1000}});
  std::vector<uint8_t> payload1(182, 0xFF);
  payload1[0] = 181;  // pointer_field over 181 bytes of the end of nothing
  payload1.push_back(pat[0]);
  payload1.push_back(pat[1]);
  std::vector<uint8_t> payload2(pat.begin() + 2, pat.end());
  std::vector<uint8_t> ts = TsPacket(0, payload1, Counter(0, true), true);
  const auto second = TsPacket(0, payload2, Counter(1), true);
  ts.insert(ts.end(), second.begin(), second.end());
  EXPECT_EQ(Listen(ts).pats.size(), 1u);
}

// With 184 payload bytes, a pointer_field of 183 leads exactly to the end, so no section begins
// here. The intact PAT lies among the bytes skipped and must not be found.
TEST(SectionCollection, APointerFieldPastThePayloadLosesTheSectionAndReadsNothingMore) {
  std::vector<uint8_t> payload = {183};
  const auto pat = PatSection({{1, 0x1000}});
  payload.insert(payload.end(), pat.begin(), pat.end());
  const auto ts = TsPacket(0, payload, Counter(0, true), true);
  EXPECT_TRUE(Listen(ts).pats.empty());
}

// Two PMTs after pointer_field bytes of every length: the cut between the
// two packets falls in the first section, between them, in the second one
// (also inside its length bytes), right after it or past it. A section
// read within its packet and one collected over two give the same table,
// with the pointer_field of the packet it began in.
TEST(SectionCollection, TwoSectionsReadTheSameWhereverThePacketEndsCutsThem) {
  // The sections are 12 + 100 + 4 = 116 and 12 + 15 + 4 = 31 bytes, 147 together. Up to pointer 36
  // both fit in the first packet; from 37 to 66 the cut splits the second, at 67 it falls between
  // them, and from 68 on it splits the first.
  const auto first = PmtSection(1, 0x100, Streams(20));
  const auto second = PmtSection(1, 0x100, Streams(3), {}, 1);
  constexpr uint32_t kRoom = 183;  // payload bytes after the pointer_field
  for (uint32_t pointer = 0; pointer < kRoom; ++pointer) {
    SCOPED_TRACE(pointer);
    std::vector<uint8_t> bytes(pointer, 0xAA);  // end no section in progress
    bytes.insert(bytes.end(), first.begin(), first.end());
    bytes.insert(bytes.end(), second.begin(), second.end());
    const uint32_t secondStart = pointer + static_cast<uint32_t>(first.size());
    const auto cut = std::min<size_t>(bytes.size(), kRoom);
    std::vector<uint8_t> payload1 = {static_cast<uint8_t>(pointer)};
    payload1.insert(payload1.end(), bytes.begin(), bytes.begin() + cut);
    // The second packet points past the rest of the section the cut split.
    const size_t rest = cut <= secondStart ? secondStart - cut : bytes.size() - cut;
    std::vector<uint8_t> payload2 = {static_cast<uint8_t>(rest)};
    payload2.insert(payload2.end(), bytes.begin() + cut, bytes.end());
    uint8_t counter = 0;
    auto ts = PatPackets(counter);
    const auto packet1 = TsPacket(0x1000, payload1, Counter(0, true), true);
    const auto packet2 = TsPacket(0x1000, payload2, Counter(1, true), true);
    ts.insert(ts.end(), packet1.begin(), packet1.end());
    // What ends in the first packet is heard with it.
    const size_t whole = (secondStart <= kRoom ? 1 : 0) + (bytes.size() <= kRoom ? 1 : 0);
    EXPECT_EQ(Listen(ts).pmts.size(), whole);
    ts.insert(ts.end(), packet2.begin(), packet2.end());

    const Heard heard = Listen(ts);
    ASSERT_EQ(heard.pmts.size(), 2u);
    EXPECT_EQ(heard.pmts[0].GetSection(), first);
    EXPECT_EQ(heard.pmts[1].GetSection(), second);
    EXPECT_EQ(heard.pmts[0].entries.size(), 20u);
    EXPECT_EQ(heard.pmts[1].version_number, 1);
    EXPECT_EQ(heard.pmts[0].pointer_field, pointer);
    // A second section that begins behind the first in the same payload is announced with 0, not
    // with that packet's own pointer_field. One that begins in the second packet gets that
    // packet's value, for example 33 for pointer 100.
    EXPECT_EQ(heard.pmts[1].pointer_field, secondStart < kRoom ? 0u : secondStart - kRoom);
  }
}

// The fourth PAT names another PMT PID and fails its CRC_32. It must be neither announced nor
// stored, so the PMT PID stays 0x1000.
TEST(TableAnnouncements, APATRepeatedIsAnnouncedEachTimeAndABadOneKeepsTheLast) {
  uint8_t counter = 0;
  std::vector<uint8_t> ts;
  for (int i = 0; i < 3; ++i) {
    const auto packets = PatPackets(counter);
    ts.insert(ts.end(), packets.begin(), packets.end());
  }
  auto bad = SectionPackets(0, Damaged(PatSection({{1, 0x1FFF}}), 9, 0x00), counter);
  ts.insert(ts.end(), bad.begin(), bad.end());
  TSProcessor processor;
  TsRecorder recorder;
  processor.GetStream().AddListener(&recorder);
  Feed(processor, ts.data(), ts.size());
  EXPECT_EQ(recorder.pats.size(), 3u);
  EXPECT_EQ(processor.GetStream().GetPAT().programs, (std::vector<TSTablePAT::Program>{{1, 0x1000}}));
}

// The second PMT claims 9 bytes of program info and has none, so it is refused and the entries of
// the first stay in place. Those are PIDs 0x100 and 0x101, which makes 0x102 the first PID without
// an entry.
TEST(TableAnnouncements, TheNetworkPIDIsNoPMTPIDAndABrokenPMTKeepsTheLastGoodOne) {
  uint8_t patCounter = 0, pmtCounter = 0;
  auto ts = SectionPackets(0, PatSection({{0, 0x10}, {1, 0x1000}}), patCounter);
  for (const auto& section : {PmtSection(1, 0x100, Streams(2)), PmtWithBody({0xE1, 0x00, 0xF0, 0x09})}) {
    const auto packets = SectionPackets(0x1000, section, pmtCounter);
    ts.insert(ts.end(), packets.begin(), packets.end());
  }
  TSProcessor processor;
  Feed(processor, ts.data(), ts.size());
  const auto& stream = processor.GetStream();
  EXPECT_FALSE(stream.IsTablePID(0x10));
  EXPECT_TRUE(stream.IsTablePID(0x1000));
  ASSERT_EQ(stream.GetPMTs().size(), 1u);
  EXPECT_EQ(stream.GetPMTs().at(0x1000)->entries.size(), 2u);
  EXPECT_EQ(stream.FindProgramOfPID(0x101), 1);
  EXPECT_EQ(stream.FindPMTEntry(0x102), nullptr);
}

// Multiplexers repeat their tables many times a second; each repeat is
// announced as the table it is, whatever came between.
TEST(TableAnnouncements, ARepeatedPATKeepsThePointerFieldOfItsOwnPacket) {
  // The same PAT comes twice, at different places in its packet. A repeat that was answered from
  // the stored table without updating it would report the first pointer_field, 0, instead of 3.
  const auto pat = PatSection({{1, 0x1000}});
  uint8_t counter = 0;
  auto ts = SectionPackets(0, pat, counter);
  std::vector<uint8_t> payload = {3, 0xAA, 0xBB, 0xCC};  // three bytes end no section in progress
  payload.insert(payload.end(), pat.begin(), pat.end());
  const auto pointed = TsPacket(0, payload, Counter(counter++, true), true);
  ts.insert(ts.end(), pointed.begin(), pointed.end());
  const Heard heard = Listen(ts);
  ASSERT_EQ(heard.pats.size(), 2u);
  EXPECT_EQ(heard.pats[0].pointer_field, 0);
  EXPECT_EQ(heard.pats[1].pointer_field, 3);
  EXPECT_EQ(heard.pats[1].programs, heard.pats[0].programs);
}

// Both PMT PIDs send a PMT for program 1, although the PAT gives 0x1001 to program 2. The program
// belongs to the PMT heard last, so the repeat from 0x1000 must win it back even though its bytes
// have not changed since its first arrival.
TEST(TableAnnouncements, ARepeatedPMTTakesItsProgramBackFromAnotherPIDsPMT) {
  uint8_t patCounter = 0, counterA = 0, counterB = 0;
  auto ts = SectionPackets(0, PatSection({{1, 0x1000}, {2, 0x1001}}), patCounter);
  const auto a = SectionPackets(0x1000, PmtSection(1, 0x100, {{0x02, 0x100, {}}}), counterA);
  const auto b = SectionPackets(0x1001, PmtSection(1, 0x200, {{0x02, 0x200, {}}}), counterB);
  const auto again = SectionPackets(0x1000, PmtSection(1, 0x100, {{0x02, 0x100, {}}}), counterA);
  // The order is the point of the test: A, B, then A again. Without the last, program 1 would stay
  // with the PMT of PID 0x1001.
  for (const auto* packets : {&a, &b, &again}) ts.insert(ts.end(), packets->begin(), packets->end());
  for (bool checkCRC : {false, true}) {
    SCOPED_TRACE(checkCRC);
    TSProcessor processor;
    TsRecorder recorder;
    processor.GetStream().AddListener(&recorder);
    SPL_TS::TSOptions options;
    options.checkPMTCRC = checkCRC;
    processor.GetStream().SetOptions(options);
    Feed(processor, ts.data(), ts.size());
    const auto& stream = processor.GetStream();
    EXPECT_EQ(recorder.pmts.size(), 3u);
    // The count is the highest for a single PID: three PMTs were heard, two of them on 0x1000.
    EXPECT_EQ(stream.GetMostPMTSections(), 2u);
    ASSERT_NE(stream.FindPMTEntry(0x100), nullptr);
    EXPECT_EQ(stream.FindPMTEntry(0x200), nullptr);
    EXPECT_EQ(stream.GetProgramPMTs().at(1)->PCR_PID, 0x100);
    // The tables kept by PMT PID are separate from those kept by program, so the PMT of 0x1001 is
    // still here after losing program 1.
    EXPECT_EQ(stream.GetPMTs().at(0x1001)->PCR_PID, 0x200);
  }
}

// By default a PMT's CRC_32 is not checked, so the first copy is announced and kept. The second is
// byte for byte the same, yet must be refused once the option is on: matching a stored table
// cannot stand in for the check.
TEST(TableAnnouncements, APMTKeptWithoutItsCRCCheckIsRefusedOnceTheCheckIsAsked) {
  auto pmt = PmtSection(1, 0x100, Streams(2));
  pmt.back() ^= 0xFF;  // a CRC_32 that fails
  uint8_t patCounter = 0, pmtCounter = 0;
  auto first = SectionPackets(0, PatSection({{1, 0x1000}}), patCounter);
  const auto unchecked = SectionPackets(0x1000, pmt, pmtCounter);
  first.insert(first.end(), unchecked.begin(), unchecked.end());
  // Made from the same counter as the first copy, so the second continues the PID's continuity
  // count when it is fed to the same processor.
  const auto checked = SectionPackets(0x1000, pmt, pmtCounter);

  TSProcessor processor;
  TsRecorder recorder;
  processor.GetStream().AddListener(&recorder);
  Feed(processor, first.data(), first.size());
  ASSERT_EQ(recorder.pmts.size(), 1u);
  SPL_TS::TSOptions options = processor.GetStream().GetOptions();
  options.checkPMTCRC = true;
  processor.GetStream().SetOptions(options);
  Feed(processor, checked.data(), checked.size());
  EXPECT_EQ(recorder.pmts.size(), 1u);
  // Still 1, because a refused section does not count towards its PID.
  EXPECT_EQ(processor.GetStream().GetMostPMTSections(), 1u);
}

}  // namespace
