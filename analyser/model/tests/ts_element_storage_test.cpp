// How the store keeps transport-stream elements: a packet's adaptation field
// values lie after its element, wherever the arena's blocks end, and read
// as those of a packet element made alone; positions keep their 64 bits;
// tables repeated unchanged share one snapshot, and an element keeps the
// table it was read with after the stream changes it.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "analyser/model/element_store.h"
#include "analyser/model/tests/parsed_stream.h"
#include "analyser/model/ts_elements.h"
#include "analyser/model/ts_table_snapshots.h"
#include "spl/tests/ts_builder.h"
#include "tests/support/test_data.h"

namespace {

using model_test::ParsedStream;
using model_test::Text;
using spl_test::TsPacket;
using spl_test::TsPacketOptions;

// Uses EXPECT_TRUE because gtest's ASSERT macros need a function returning void; after a failed
// parse the test goes on with the header as it is. Callers pass a temporary packet, whose bytes
// are gone by the time they use the returned header.
SPL_TS::TSPacketHdr Parsed(const std::vector<uint8_t>& packet) {
  SPL_TS::TSPacketHdr h;
  EXPECT_TRUE(h.Parse(packet.data(), static_cast<uint32_t>(packet.size())));
  return h;
}

// 184 payload bytes and the 4-byte header fill the 188-byte packet, which leaves no room for an
// adaptation field.
SPL_TS::TSPacketHdr PayloadOnly() { return Parsed(TsPacket(0x100, std::vector<uint8_t>(184, 0x00))); }

struct PacketCase {
  const char* name;
  std::optional<std::vector<uint8_t>> adaptation;
  bool payload;
};

class PacketInTheStore : public testing::TestWithParam<PacketCase> {};

// Packets with the field alternate with packets without one past the end
// of the arena's first block, so that fields land at every offset a block
// can end at.
TEST_P(PacketInTheStore, ReadsAsThePacketMadeAloneAcrossArenaBlocks) {
  TsPacketOptions o = spl_test::Counter(9, true);
  o.adaptation = GetParam().adaptation;
  o.payload = GetParam().payload;
  const SPL_TS::TSPacketHdr withField = Parsed(TsPacket(0x1FF, std::vector<uint8_t>(100, 0x00), o));
  const SPL_TS::TSPacketHdr without = PayloadOnly();

  CElementStore store;
  // Even: the packet appended last, at index count, has the field.
  const int64_t count = 2 * static_cast<int64_t>(CElementArena::kBlockSize / sizeof(CTSPacketHdrElement)) + 4;
  // The count is twice what one block could hold of bare elements, plus 4, so the elements alone
  // overrun the first block even before any field values are added.
  for (int64_t i = 0; i < count; ++i) {
    const SPL_TS::TSPacketHdr& h = i % 2 ? without : withField;
    ASSERT_NE(store.Emplace<CTSPacketHdrElement>(i * 188, h, CTSPacketHdrElement::RoomAfter{}), nullptr);
  }
  ASSERT_TRUE(store.Publish());
  // This one is made on the heap and without RoomAfter, so the loop below also compares a packet
  // stored the ordinary way. It follows Publish because the staged elements have to be listed
  // first for it to land at index count.
  ASSERT_TRUE(store.Append(count * 188, std::make_unique<CTSPacketHdrElement>(count * 188, withField)));

  // Checks every index near both ends and samples the middle. An even index there jumps by 7 to an
  // odd one, which steps by 1 to the next even one: 66, 73, 74, 81, 82. Both kinds of packet are
  // thus compared all the way, and single steps near the end make sure index count is reached.
  for (int64_t i = 0; i <= count; i += i % 2 ? 1 : (i > 64 && i < count - 64 ? 7 : 1)) {
    const CTSPacketHdrElement alone(i * 188, i % 2 ? without : withField);
    const auto* stored = dynamic_cast<const CTSPacketHdrElement*>(store.GetElement(i));
    ASSERT_NE(stored, nullptr) << i;
    ASSERT_EQ(Text(*stored, false), Text(alone, false)) << i;
    ASSERT_EQ(Text(*stored, true), Text(alone, true)) << i;
    ASSERT_EQ(stored->header.GetPayloadSize(), alone.header.GetPayloadSize()) << i;
  }
}

// The second case holds the largest PCR there is: a base of 33 one bits and extension 299. 0x10
// sets the PCR flag in a field with no bytes after the flags, so the values must not be read from
// beyond it. The empty vector still counts as a field given, unlike an empty optional.
INSTANTIATE_TEST_SUITE_P(
    Fields, PacketInTheStore,
    testing::Values(PacketCase{"PcrWithPayload", spl_test::PcrField(90000, 17), true},
                    PacketCase{"PcrWithoutPayload", spl_test::PcrField((int64_t{1} << 33) - 1, 299), false},
                    PacketCase{"FlagsOnly", std::vector<uint8_t>{0xC0}, true},
                    PacketCase{"PcrFlagWithoutRoomForIt", std::vector<uint8_t>{0x10}, true},
                    PacketCase{"StuffingOnly", std::vector<uint8_t>{}, true}),
    [](const auto& info) { return std::string(info.param.name); });

class PositionKept : public testing::TestWithParam<int64_t> {};

TEST_P(PositionKept, ReadsBackFromTheElement) {
  CElementStore store;
  ASSERT_NE(store.Emplace<CTSPacketHdrElement>(GetParam(), PayloadOnly(), CTSPacketHdrElement::RoomAfter{}), nullptr);
  ASSERT_TRUE(store.Publish());
  EXPECT_EQ(store.GetElement(0)->Position(), GetParam());
}

// Cut to 32 bits, (1 << 32) + 188 would read back as 188, and 20 << 30 as 0. kNoPosition has to
// survive as well, since it marks elements that have no place in the file. Tests are named by
// index because the values themselves make poor names.
INSTANTIATE_TEST_SUITE_P(Positions, PositionKept,
                         testing::Values(int64_t{0}, (int64_t{1} << 32) + 188, int64_t{20} << 30, int64_t{1} << 45,
                                         (int64_t{1} << 53) - 188, CSyntaxElement::kNoPosition),
                         [](const auto& info) { return "At" + std::to_string(info.index); });

// Each call builds a fresh, equal table, so a snapshot found again was matched by content and not
// by address. ES_info_length has to agree with the 6 descriptor bytes, and the change cases rely
// on the order here: entry 0 is video, entry 1 audio.
SPL_TS::TSTablePMT Pmt() {
  SPL_TS::TSTablePMT pmt;
  pmt.program_number = 1;
  pmt.PCR_PID = 0x100;
  pmt.version_number = 3;
  SPL_TS::TSTablePMT::Entry video;
  video.stream_type = 0x1B;
  video.elementary_PID = 0x100;
  SPL_TS::TSTablePMT::Entry audio;
  audio.stream_type = 0x0F;
  audio.elementary_PID = 0x101;
  audio.ES_info_length = 6;
  audio.descriptors = {0x0A, 0x04, 'e', 'n', 'g', 0x00};
  pmt.entries = {video, audio};
  return pmt;
}

// The change is a plain function pointer, so the lambdas in the table can't capture anything. The
// last member says whether the changed table is expected to share the first one's snapshot.
struct TableChange {
  const char* name;
  void (*change)(SPL_TS::TSTablePMT&);
  bool same;
};

class RepeatedTable : public testing::TestWithParam<TableChange> {};

TEST_P(RepeatedTable, SharesTheSnapshotOnlyWhileUnchanged) {
  CTSTableSnapshots snapshots;
  const SPL_TS::TSTablePMT first = Pmt();
  SPL_TS::TSTablePMT next = Pmt();
  GetParam().change(next);
  auto firstSnapshot = snapshots.Of(first);
  const CTSTablePMTElement before(CSyntaxElement::kNoPosition, firstSnapshot);
  const std::string beforeText = Text(before, true);
  const CTSTablePMTElement after(CSyntaxElement::kNoPosition, snapshots.Of(next));
  // Compares addresses, not contents: equal tables in two copies would fail the Unchanged case.
  EXPECT_EQ(&before.header == &after.header, GetParam().same);
  // The element read before the change still shows the table it was read with.
  firstSnapshot.reset();
  EXPECT_EQ(Text(before, true), beforeText);
  // The expected text comes from an element built straight from the table, without the snapshots,
  // so a stale snapshot handed out for the changed table would show up here.
  EXPECT_EQ(Text(after, true), Text(CTSTablePMTElement(CSyntaxElement::kNoPosition, next), true));
}

// Apart from NewVersion, the changed tables keep version_number 3, so comparing versions alone
// would wrongly share a snapshot. DescriptorByte alters a single byte and leaves every length as
// it was.
INSTANTIATE_TEST_SUITE_P(
    Changes, RepeatedTable,
    testing::Values(TableChange{"Unchanged", [](SPL_TS::TSTablePMT&) {}, true},
                    TableChange{"NewVersion", [](SPL_TS::TSTablePMT& t) { t.version_number = 4; }, false},
                    TableChange{"OtherPcrPid", [](SPL_TS::TSTablePMT& t) { t.PCR_PID = 0x101; }, false},
                    TableChange{"StreamAdded", [](SPL_TS::TSTablePMT& t) { t.entries.push_back({}); }, false},
                    TableChange{"StreamType", [](SPL_TS::TSTablePMT& t) { t.entries[0].stream_type = 2; }, false},
                    TableChange{"DescriptorByte", [](SPL_TS::TSTablePMT& t) { t.entries[1].descriptors[5] = 1; },
                                false},
                    TableChange{"ProgramInfo",
                                [](SPL_TS::TSTablePMT& t) {
                                  t.program_info = {0x05, 0x00};
                                  t.program_info_length = 2;
                                },
                                false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RepeatedTable, PmtsOfTwoProgramsKeepASnapshotEach) {
  CTSTableSnapshots snapshots;
  SPL_TS::TSTablePMT second = Pmt();
  second.program_number = 2;
  const auto one = snapshots.Of(Pmt());
  const auto two = snapshots.Of(second);
  EXPECT_NE(one, two);
  // Asking for program 1 again after program 2 fails if only the latest table is remembered; the
  // two programs must not push each other out.
  EXPECT_EQ(snapshots.Of(Pmt()), one);
  EXPECT_EQ(snapshots.Of(second), two);
}

// The same stream three times over: its PAT and PMTs repeat unchanged.
TEST(RepeatedTable, ARepeatedFileKeepsOneTableOfEachKind) {
  const std::vector<uint8_t> once = test_support::ReadTestData("ts_h264_aac.ts");
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 3; ++i) bytes.insert(bytes.end(), once.begin(), once.end());
  const ParsedStream parsed(bytes);
  std::set<const void*> pats, pmts;
  for (const auto* e : parsed.All<CTSTablePATElement>()) pats.insert(&e->header);
  for (const auto* e : parsed.All<CTSTablePMTElement>()) pmts.insert(&e->header);
  // With at least three PAT elements, a single address in the set means they share a table, not
  // that only one was parsed. The parsed stream keeps all elements alive, so no address can be a
  // reused one.
  ASSERT_GE(parsed.All<CTSTablePATElement>().size(), 3u);
  EXPECT_EQ(pats.size(), 1u);
  EXPECT_EQ(pmts.size(), 1u);
}

}  // namespace
