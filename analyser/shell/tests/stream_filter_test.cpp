// What the list shows after the stream tree's check boxes and the
// element-type commands: per element of small built stores, and over the
// fixtures.

#include "analyser/shell/stream_filter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "analyser/shell/multiplex_fields.h"
#include "analyser/shell/tests/parsed_fixture.h"
#include "analyser/shell/tests/store_builder.h"

namespace {

using shell_test::ParsedFixture;
using shell_test::Packet;
using shell_test::StoreBuilder;
using shell_test::VisibleFlags;

// 0 pack, 1 system header, 2 PES E0, 3 sequence header, 4 picture, 5 PES C0,
// 6 audio frame, 7 pack, 8 padding PES, 9 PES E0, 10 picture, 11 PES BD 0x80
// (nothing of it parsed: never listed), 12 pack, 13 PES C0, 14 audio frame.
void BuildProgramStream(CElementStore& store) {
  // An element's place in this chain is its index in the flag strings expected below, so adding or
  // moving one shifts the program stream strings. The 0xBD packet is directly followed by a pack,
  // which keeps it out of the table and leaves it to the root item.
  StoreBuilder(store)
      .Pack().SystemHeader().Pes(0xE0).Element(kKindVESSeqHdr).Picture(1).Pes(0xC0).Element(kKindAESFrame)
      .Pack().Pes(0xBE).Pes(0xE0).Picture(2).Pes(0xBD, 0x80)
      .Pack().Pes(0xC0).Element(kKindAESFrame);
}

// 0 pack, 1 system header, 2 packet E0, 3 picture, 4 packet C0, 5 audio
// frame, 6 pack, 7 packet E0, 8 picture.
void BuildSystemStream(CElementStore& store) {
  // Leaves out padding and unlisted packets: the root item governs only the packs and the system
  // header at 0, 1 and 6.
  StoreBuilder(store)
      .SystemPack().SystemHeader().SystemPacket(0xE0).Picture(1).SystemPacket(0xC0).Element(kKindAESFrame)
      .SystemPack().SystemPacket(0xE0).Picture(2);
}

// 0 packet PID 0, 1 PID 0x1000, 2 PID 0x1FFF, 3 PAT, 4 PMT (tables come
// after the packet that follows theirs), 5 PID 0x100 starting 6 PES E0,
// 7 sequence header, 8 picture; 9 PID 0x101 starting 10 PES C0, 11 audio
// frame; 12 PID 0x100, 13 picture; 14 PID 0x300 (no stream), 15 its
// payload; 16 PID 0x1000, 17 PID 0x100 starting 19 PES E0 after 18 PMT,
// 20 picture.
void BuildTransportStream(CElementStore& store) {
  StoreBuilder build(store);
  build.TsPacket(Packet(0)).Pat(1, 0x1000).TsPacket(Packet(0x1000)).Pmt(1, {0x100, 0x101}).TsPacket(Packet(0x1FFF));
  build.TsPacket(Packet(0x100).Start()).Pes(0xE0).Element(kKindVESSeqHdr).Picture(1);
  build.TsPacket(Packet(0x101).Start()).Pes(0xC0).Element(kKindAESFrame);
  // Without a unit start or a PES packet of its own, the picture at 13 can be tied to its stream
  // only by the PID of packet 12. The last PES packet before it belongs to PID 0x101, so a filter
  // that followed PES packets alone would put it under audio.
  build.TsPacket(Packet(0x100)).Picture(2);
  // No PES packet starts on PID 0x300, so it never enters the table: packet 14 follows the root
  // item and the frame at 15 stays hidden whatever is checked.
  build.TsPacket(Packet(0x300)).Element(kKindAESFrame);
  // The PMT lands at 18, between the starting packet 17 and its PES packet 19. The filter has to
  // look past the table to give 19 to PID 0x100.
  build.TsPacket(Packet(0x1000)).Pmt(1, {0x100, 0x101}).TsPacket(Packet(0x100).Start()).Pes(0xE0).Picture(3);
}

// One row: a stream kind picks the built store, the checks are applied to it, and the result is
// compared as text.
struct ChecksCase {
  const char* name;
  CAnalysisSession::StreamKind kind;
  // In order: the root item, the PSI item, then one set of levels per table entry, video first in
  // these stores. Program and system rows pass false for the PSI item, as those stores hold no
  // tables.
  TreeChecks checks;
  // One character per element in store order, '1' for visible. The length must equal the element
  // count: 15 for the program store, 9 for the system store, 21 for the transport store.
  const char* visible;
};

class StreamChecks : public testing::TestWithParam<ChecksCase> {};

TEST_P(StreamChecks, ShowEachElementAsItsTreeItemSays) {
  const ChecksCase& c = GetParam();
  CElementStore store;
  if (c.kind == CAnalysisSession::kStreamProgram) BuildProgramStream(store);
  else if (c.kind == CAnalysisSession::kStreamSystem) BuildSystemStream(store);
  else BuildTransportStream(store);
  const StreamTable table = BuildStreamTable(store, c.kind);
  // The rows carry levels for two streams. With another number of entries the filter would change
  // nothing and the flags would mislead, so the test stops here and prints the kinds it found.
  ASSERT_EQ(table.entries.size(), 2u) << shell_test::Kinds(store);
  ApplyStreamChecks(store, table, c.checks);
  EXPECT_EQ(VisibleFlags(store), c.visible);
}

constexpr auto kPS = CAnalysisSession::kStreamProgram;
constexpr auto kSS = CAnalysisSession::kStreamSystem;
constexpr auto kTS = CAnalysisSession::kStreamTransport;
using Levels = std::array<bool, 3>;
// Transport streams read the levels as TS item, PES item and description. Program and system
// streams have one packet item, so there the first level is the packets and the second the
// payload; {true, false} thus hides only payload.
constexpr Levels kOn{true, true, true};

// To check a row, list its zeros and look them up in the store's index comment.
// DescriptionHidesThePayloadOfItsPid has zeros at 7, 8, 13 and 20, the payload of PID 0x100, and
// at 15, the payload of the unlisted PID 0x300.
INSTANTIATE_TEST_SUITE_P(
    Table, StreamChecks,
    testing::Values(
        ChecksCase{"AllChecked", kPS, {true, false, {kOn, kOn}}, "111111111111111"},
        ChecksCase{"VideoDescriptionHidesItsPayloadOnly", kPS, {true, false, {{true, false}, kOn}}, "111001111101111"},
        ChecksCase{"RootHidesPacksAndUnlistedPackets", kPS, {false, false, {kOn, kOn}}, "001111100110011"},
        ChecksCase{"VideoPacketsHiddenByTheirOwnItemNotTheirPayload", kPS, {true, false, {{false, true}, kOn}},
                   "110111111011111"},
        ChecksCase{"AudioPacketsHiddenByTheirOwnItem", kPS, {true, false, {kOn, {false, true}}}, "111110111111101"},
        ChecksCase{"NothingChecked", kPS, {false, false, {{}, {}}}, "000000000000000"},
        ChecksCase{"SystemPacketsOfVideoHidden", kSS, {true, false, {{false, true}, kOn}}, "110111101"},
        ChecksCase{"SystemRootHidesPacksAndHeaders", kSS, {false, false, {kOn, kOn}}, "001111011"},
        ChecksCase{"TransportAllCheckedHidesOnlyThePayloadOfUnlistedPids", kTS, {true, true, {kOn, kOn}},
                   "111111111111111011111"},
        ChecksCase{"TransportRootHidesPacketsOfUnlistedPids", kTS, {false, true, {kOn, kOn}},
                   "000111111111110001111"},
        ChecksCase{"PsiHidesTheTables", kTS, {true, false, {kOn, kOn}}, "111001111111111011011"},
        ChecksCase{"TsItemHidesItsPidsPackets", kTS, {true, true, {{false, true, true}, kOn}},
                   "111110111111011010111"},
        ChecksCase{"PesItemHidesThePesPacketsItsPacketsStartPastTables", kTS, {true, true, {{true, false, true}, kOn}},
                   "111111011111111011101"},
        ChecksCase{"DescriptionHidesThePayloadOfItsPid", kTS, {true, true, {{true, true, false}, kOn}},
                   "111111100111101011110"}),
    [](const auto& info) { return std::string(info.param.name); });

// Element 0 is the pack, and stream n has its packet at 1 + 2n and its frame at 2 + 2n. The 200
// listed streams therefore end at index 400, which makes the first 401 flags '1'. The ten streams
// left over give ten pairs "10".
TEST(StreamChecks, PayloadOfStreamsBeyondTheTableStaysHidden) {
  CElementStore store;
  StoreBuilder build(store);
  build.Pack();
  for (int sub = 0; sub < 210; ++sub) build.Pes(0xBD, static_cast<uint8_t>(sub)).Element(kKindLPCMFrame);
  const StreamTable table = BuildStreamTable(store, kPS);
  ASSERT_EQ(table.entries.size(), 200u);
  ApplyStreamChecks(store, table, TreeChecks{true, false, std::vector<Levels>(200, kOn)});
  const std::string flags = VisibleFlags(store);
  EXPECT_EQ(flags.substr(0, 401), std::string(401, '1'));
  EXPECT_EQ(flags.substr(401), "10101010101010101010")
      << "their packets follow the root, their frames no stream";
}

// The PSI check is passed as true, yet the tables at 3, 4 and 18 are hidden: without a PSI item in
// the table the filter ignores that check. The expected string equals that of PsiHidesTheTables.
TEST(StreamChecks, WithoutAPsiItemPatsStayHiddenAndPmtsFollowItsUncheckedState) {
  CElementStore store;
  BuildTransportStream(store);
  StreamTable table = BuildStreamTable(store, kTS);
  table.hasPsi = false;  // as when the tables lie beyond the scanned elements
  ApplyStreamChecks(store, table, TreeChecks{true, true, {kOn, kOn}});
  EXPECT_EQ(VisibleFlags(store), "111001111111111011011");
}

TEST(StreamChecks, OtherKindsOfFileAndMismatchedChecksChangeNothing) {
  CElementStore store;
  BuildProgramStream(store);
  // Hidden beforehand as a marker. A filter that ran would show element 3 again, because the video
  // levels are all on, and would hide the packs, because the root is off; an unchanged string
  // rules out both.
  store.SetVisible(3, false);
  StreamTable table = BuildStreamTable(store, kPS);
  ApplyStreamChecks(store, table, TreeChecks{false, false, {kOn}});
  EXPECT_EQ(VisibleFlags(store), "111011111111111") << "one check for two streams";
  // The number of checks now fits the entries, so only the kind of file can stop the filter.
  table.kind = CAnalysisSession::kStreamVideo;
  ApplyStreamChecks(store, table, TreeChecks{false, false, {kOn, kOn}});
  EXPECT_EQ(VisibleFlags(store), "111011111111111");
}

TEST(StreamChecks, AnUncheckedAc3DescriptionHidesEveryAc3FrameOfTheFixture) {
  ParsedFixture parsed("ps_ac3.vob");
  const StreamTable table = BuildStreamTable(parsed.store, parsed.Kind());
  ASSERT_EQ(table.entries.size(), 2u);
  ASSERT_EQ(table.entries[1].description, "ES (AC3)");
  // Entry 1 keeps its packet level and loses only its payload level, so the PES packets carrying
  // the AC3 frames must stay visible.
  ApplyStreamChecks(parsed.store, table, TreeChecks{true, false, {kOn, {true, false}}});
  int64_t frames = 0;
  int64_t shown = 0;
  // Each element is counted as an AC3 frame or as another visible one. A hidden element of another
  // kind enters neither count, so the sum checked below would fall short of the store's count.
  parsed.store.ForEach([&](int64_t, const CSyntaxElement& e) {
    if (e.Kind() == kKindAC3Frame) {
      ++frames;
      EXPECT_FALSE(e.IsVisible());
    } else if (e.IsVisible()) {
      ++shown;
    }
  });
  // Without any frame the hidden check inside the loop would never have run.
  EXPECT_GT(frames, 0);
  EXPECT_EQ(shown + frames, parsed.store.Count()) << "everything else stays";
}

// The indexes of the visible elements.
std::vector<int64_t> VisibleIndexes(const CElementStore& store) {
  std::vector<int64_t> indexes;
  store.ForEach([&](int64_t i, const CSyntaxElement& e) {
    if (e.IsVisible()) indexes.push_back(i);
  });
  return indexes;
}

// Tests the elements themselves and not their visibility, so the result is the same before and
// after a type command. It is in store order like VisibleIndexes, which lets the two vectors be
// compared directly.
std::vector<int64_t> IndexesWhere(const CElementStore& store, const std::function<bool(const CSyntaxElement&)>& pred) {
  std::vector<int64_t> indexes;
  store.ForEach([&](int64_t i, const CSyntaxElement& e) {
    if (pred(e)) indexes.push_back(i);
  });
  return indexes;
}

// Gives -1 when nothing matches; index 0 is a real result.
int64_t FirstWhere(const CElementStore& store, const std::function<bool(const CSyntaxElement&)>& pred) {
  const auto all = IndexesWhere(store, pred);
  return all.empty() ? -1 : all.front();
}

TEST(TypeCommands, ShowOnlyOnABPictureShowsTheBPicturesAndHidesEverythingElse) {
  ParsedFixture parsed("ps_mp2.vob");
  // Compares optionals, so an element without a coding type holds no value and never equals 3, the
  // MPEG picture_coding_type of a B picture.
  const auto isB = [](const CSyntaxElement& e) { return CodingTypeOf(e) == std::optional<uint8_t>(3); };
  const int64_t b = FirstWhere(parsed.store, isB);
  ASSERT_GE(b, 0);
  ApplyTypeCommand(parsed.store, ElementTypeMatch(*parsed.store.GetElement(b)), TypeCommand::kShowOnly);
  const auto expected = IndexesWhere(parsed.store, isB);
  // Keeps the comparison below from passing on a handful of pictures.
  EXPECT_GT(expected.size(), 10u);
  EXPECT_EQ(VisibleIndexes(parsed.store), expected);
}

TEST(TypeCommands, ShowOnlyOnAPesPacketShowsExactlyThePesPackets) {
  ParsedFixture parsed("ps_mp2.vob");
  const auto isPes = [](const CSyntaxElement& e) { return e.Kind() == kKindPSPesPacket; };
  // The match is taken from the first PES packet, but the expected set goes by kind alone: packets
  // of other stream ids must be shown too.
  ApplyTypeCommand(parsed.store, ElementTypeMatch(*parsed.store.GetElement(FirstWhere(parsed.store, isPes))),
                   TypeCommand::kShowOnly);
  EXPECT_EQ(VisibleIndexes(parsed.store), IndexesWhere(parsed.store, isPes));
}

// H.264 slice_type 1 is B, MPEG-2 picture_coding_type 1 is I: a file with
// both must not mix them.
TEST(TypeCommands, CodingTypesMatchOnlyWithinTheirOwnCodec) {
  ParsedFixture parsed("ts_two_programs.ts");
  // The inner lambda captures by value because it outlives the call whose parameters it uses.
  const auto typeOf = [](int32_t kind, uint8_t type) {
    return [=](const CSyntaxElement& e) { return e.Kind() == kind && CodingTypeOf(e) == std::optional<uint8_t>(type); };
  };
  // Both rounds use one store. The first leaves only the slices visible, so in the second
  // kShowOnly must show hidden pictures again as well as hide the slices.
  for (const auto& [kind, type] : {std::pair{kKindH264Slice, uint8_t{1}}, std::pair{kKindVESPictureHdr, uint8_t{1}}}) {
    const auto matches = typeOf(kind, type);
    const int64_t clicked = FirstWhere(parsed.store, matches);
    ASSERT_GE(clicked, 0) << kind;
    ApplyTypeCommand(parsed.store, ElementTypeMatch(*parsed.store.GetElement(clicked)), TypeCommand::kShowOnly);
    const auto expected = IndexesWhere(parsed.store, matches);
    EXPECT_GT(expected.size(), 2u) << kind;
    EXPECT_EQ(VisibleIndexes(parsed.store), expected) << kind;
  }
}

TEST(TypeCommands, ShowHideOpenAndCloseTouchOnlyTheMatchingElements) {
  CElementStore store;
  StoreBuilder(store).Pack().Pes(0xE0).Picture(1).Picture(3).Picture(3).Picture(2).Pack();
  // Element 3 is the first of two pictures of type 3, at 3 and 4; the pictures at 2 and 5 have
  // other types and must stay untouched. The one match serves both hiding and showing.
  const ElementTypeMatch b(*store.GetElement(3));
  ApplyTypeCommand(store, b, TypeCommand::kHide);
  EXPECT_EQ(VisibleFlags(store), "1110011");
  // Hides a pack by hand so that kShow on the B pictures can be seen to leave it hidden.
  store.SetVisible(0, false);
  ApplyTypeCommand(store, b, TypeCommand::kShow);
  EXPECT_EQ(VisibleFlags(store), "0111111") << "others keep their state";
  // Element 0 is hidden at this point and is opened all the same: open state and visibility are
  // separate, and the command reaches the other pack at 6 too.
  ApplyTypeCommand(store, ElementTypeMatch(*store.GetElement(0)), TypeCommand::kOpen);
  EXPECT_TRUE(store.IsOpen(0));
  EXPECT_TRUE(store.IsOpen(6));
  EXPECT_FALSE(store.IsOpen(2));
  ApplyTypeCommand(store, ElementTypeMatch(*store.GetElement(6)), TypeCommand::kClose);
  EXPECT_FALSE(store.IsOpen(0));
}

}  // namespace
