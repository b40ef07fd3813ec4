// The stream table: which streams of a multiplex the tree lists, with what
// key, ids and description, against FFmpeg's view of the fixtures and on
// small built stores for the edges.

#include "analyser/shell/stream_table.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "analyser/shell/tests/parsed_fixture.h"
#include "analyser/shell/tests/store_builder.h"
#include "tests/support/test_data.h"

namespace {

using shell_test::ParsedFixture;
using shell_test::Packet;
using shell_test::StoreBuilder;

constexpr auto kProgram = CAnalysisSession::kStreamProgram;
constexpr auto kSystem = CAnalysisSession::kStreamSystem;

// What the tree calls the formats FFmpeg names.
const std::map<std::string, std::string> kDescriptionOfCodec = {
    {"mpeg2video", "ES (MPEG-2 Video)"}, {"mpeg1video", "ES (MPEG-1 Video)"}, {"mp2", "ES (Audio)"},
    {"ac3", "ES (AC3)"},                 {"pcm_dvd", "ES (LPCM)"},          {"h264", "ES (H264/AVC)"},
    {"aac", "ES (AAC)"}};

// The parameter is a fixture's file name, which also leads to FFmpeg's listing of it, stored as
// the same name with ".streams.csv" added.
class StreamTableFixture : public testing::TestWithParam<const char*> {};

// FFmpeg's id of a stream is a transport stream's PID; in a program stream
// its stream_id with 0x100 added, or the sub-stream id of a private stream 1.
TEST_P(StreamTableFixture, ListsTheStreamsFfprobeFindsWithTheirFormats) {
  ParsedFixture parsed(GetParam());
  const StreamTable table = BuildStreamTable(parsed.store, parsed.Kind());
  const bool transport = parsed.Kind() == CAnalysisSession::kStreamTransport;
  const auto rows = test_support::ReadCsv(std::string(GetParam()) + ".streams.csv");
  const auto ids = test_support::CsvColumn(rows, "id");
  const auto codecs = test_support::CsvColumn(rows, "codec_name");
  const auto types = test_support::CsvColumn(rows, "codec_type");
  std::vector<std::string> expected;
  for (size_t i = 0; i < ids.size(); ++i) {
    // Skipped before the codec lookup below, which throws for a codec name the map lacks.
    if (types[i] == "data") continue;  // navigation packs: nothing follows them to name a format
    const int id = std::stoi(ids[i], nullptr, 16);
    // For example 0x1e0 is above 0xFF and gives stream id 0xE0, while 0x80 is a sub-stream and
    // gives 0xBD. A transport stream's id is its PID and tells nothing of the stream id, so -1
    // stands on both sides of the comparison.
    const int streamId = transport ? -1 : id > 0xFF ? id & 0xFF : 0xBD;
    // Only an id up to 0xFF in a program stream is a sub-stream id; the rest use 0, the table's
    // value for a stream without one.
    const int sub = transport || id > 0xFF ? 0 : id;
    // Outside transport streams the key is the stream id, so private streams all have key 0xBD and
    // only the sub-stream id tells them apart.
    const int key = transport ? id : streamId;
    // Key, stream id and sub-stream id in hex, then the description: FFmpeg's 0x80 with codec ac3
    // becomes "bd bd 80 ES (AC3)". The entries below are written in the same form, so a mismatch
    // prints readable lines.
    expected.push_back(fmt::format("{:x} {:x} {:x} {}", key, streamId, sub, kDescriptionOfCodec.at(codecs[i])));
  }
  std::vector<std::string> listed;
  for (const StreamEntry& e : table.entries)
    listed.push_back(fmt::format("{:x} {:x} {:x} {}", e.key, transport ? -1 : e.streamId, e.subStreamId,
                                 e.description));
  // FFmpeg's order need not be the table's, so both are sorted here; the order of the entries has
  // tests of its own.
  std::sort(expected.begin(), expected.end());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, expected);
  // Holds for these fixtures: the transport streams contain tables within reach of the scan and
  // the others have none.
  EXPECT_EQ(table.hasPsi, transport);
}

// Covers program, system and transport streams, so the one test body takes each of its branches
// for ids and keys.
INSTANTIATE_TEST_SUITE_P(Fixtures, StreamTableFixture,
                         testing::Values("ps_mp2.vob", "ps_ac3.vob", "ps_lpcm.vob", "ps_two_video.mpg",
                                         "sys_mpeg1.mpg", "ts_mpeg2_mp2.ts", "ts_h264_aac.ts", "ts_two_programs.ts",
                                         "ts_mpeg2_ac3.ts", "m2ts_h264_ac3.m2ts"),
                         [](const auto& info) { return test_support::FixtureTestName(info.param); });

// The video comes first, then the LPCM audio, a private stream told by its sub-stream id 0xA0.
// Nothing is sorted here, unlike in the comparison with FFmpeg, so this order is the table's own.
TEST(StreamTable, ProgramStreamsListTheirStreamsInTheOrderTheyAppear) {
  ParsedFixture parsed("ps_lpcm.vob");
  const StreamTable table = BuildStreamTable(parsed.store, parsed.Kind());
  ASSERT_EQ(table.entries.size(), 2u);
  EXPECT_EQ(table.entries[0].streamId, 0xE0);
  EXPECT_EQ(table.entries[1].subStreamId, 0xA0);
  EXPECT_TRUE(GroupPrograms(parsed.store, table).empty()) << "programmes only in transport streams";
}

// A node holds indexes into the table's entries, not PIDs, so each is turned into its key before
// the comparison. Nodes follow the order of the streams in the file, not the programme numbers.
TEST(ProgramGrouping, EachProgrammeHoldsTheStreamsItsPmtListsAndIsNamedByItsNumber) {
  ParsedFixture parsed("ts_two_programs.ts");
  const StreamTable table = BuildStreamTable(parsed.store, parsed.Kind());
  const std::vector<ProgramNode> nodes = GroupPrograms(parsed.store, table);
  std::vector<std::string> shown;
  for (const ProgramNode& node : nodes) {
    // A node that is not counted gets a different text, so the expected strings also check that
    // both programmes are counted.
    std::string line = node.name + (node.counted ? ":" : " (not counted):");
    for (size_t i : node.streams) line += fmt::format(" {:#x}", table.entries[i].key);
    shown.push_back(line);
  }
  // The H.264 stream of programme 2 comes first in the file.
  EXPECT_EQ(shown, (std::vector<std::string>{"Program #2: 0x102 0x103", "Program #1: 0x100 0x101"}));
}

// A transport stream of the given packets, each PES packet directly after
// the packet that starts it and followed by a payload element.
void AddStartedPes(StoreBuilder& build, uint16_t pid, uint8_t streamId, int32_t payloadKind) {
  // The unit start matters: without it the PES packet would be listed under key 0 and not under
  // its PID.
  build.TsPacket(Packet(pid).Start()).Pes(streamId).Element(payloadKind);
}

// The entries are 0x100, 0x200 and 0x101, and PMT 7 lists the first and the last. Programme 7 thus
// takes indexes 0 and 2 although 0x200 stands between them, and index 1 is left for the closing
// node.
TEST(ProgramGrouping, AStreamNoPmtListsEndsTheGroupingUncounted) {
  CElementStore store;
  StoreBuilder build(store);
  AddStartedPes(build, 0x100, 0xE0, kKindVESSeqHdr);
  AddStartedPes(build, 0x200, 0xC0, kKindAESFrame);  // no PMT lists it
  AddStartedPes(build, 0x101, 0xC0, kKindAESFrame);
  // The packet after the PMT is needed for the table element to appear, since it comes one element
  // after its own packet.
  build.TsPacket(Packet(0x1000)).Pmt(7, {0x100, 0x101}).TsPacket(Packet(0x100));
  const StreamTable table = BuildStreamTable(store, CAnalysisSession::kStreamTransport);
  ASSERT_EQ(table.entries.size(), 3u);
  EXPECT_TRUE(table.hasPsi);
  // The position is the number of streams that had joined before the first table: three here, and
  // 0 when the table comes first.
  EXPECT_EQ(table.psiPosition, 3u) << "the PMT comes after the streams";
  const auto nodes = GroupPrograms(store, table);
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0].name, "Program #7");
  EXPECT_EQ(nodes[0].streams, (std::vector<size_t>{0, 2}));
  // Two blanks before the number mark the counted name, here from the node's place as second; a
  // name taken from a PMT has one blank.
  EXPECT_EQ(nodes[1].name, "Program  #2");
  EXPECT_FALSE(nodes[1].counted);
  EXPECT_EQ(nodes[1].streams, (std::vector<size_t>{1}));
}

TEST(ProgramGrouping, AProgrammeWithoutANumberKeepsItsCountedName) {
  CElementStore store;
  StoreBuilder build(store);
  // A table element comes one element after its packet.
  build.TsPacket(Packet(0x1000)).Pmt(0, {0x100}).TsPacket(Packet(0x1FFF));
  AddStartedPes(build, 0x100, 0xE0, kKindVESSeqHdr);
  // Pins the layout the test relies on: the PMT, kind 11, stands after the packets of PID 0x1000
  // and 0x1FFF and before the packet that starts the stream.
  ASSERT_EQ(shell_test::Kinds(store), "1 1 11 1 2 5");
  const StreamTable table = BuildStreamTable(store, CAnalysisSession::kStreamTransport);
  EXPECT_TRUE(table.hasPsi);
  EXPECT_EQ(table.psiPosition, 0u);
  const auto nodes = GroupPrograms(store, table);
  ASSERT_EQ(nodes.size(), 1u);
  // Programme number 0 does not replace the counted name, so the two blanks remain. The node still
  // counts as a programme, because a PMT does list its stream.
  EXPECT_EQ(nodes[0].name, "Program  #1");
  EXPECT_TRUE(nodes[0].counted);
}

// The first PES packet joins, but under key 0 and not PID 0x100. The second directly follows a
// pack, so it stays out although an audio frame comes after it.
TEST(StreamTable, TransportPesPacketsCountOnlyRightAfterATransportPacket) {
  CElementStore store;
  StoreBuilder build(store);
  build.TsPacket(Packet(0x100)).Pes(0xE0).Element(kKindVESSeqHdr);  // no unit start: key 0
  build.Pack().Pes(0xC0).Element(kKindAESFrame);                      // after no TS packet: never
  const StreamTable table = BuildStreamTable(store, CAnalysisSession::kStreamTransport);
  ASSERT_EQ(table.entries.size(), 1u);
  EXPECT_EQ(table.entries[0].key, 0);
  EXPECT_EQ(table.entries[0].streamId, 0xE0);
}

// An elementary file gives an empty table rather than an error: no entries, not a multiplex, and
// still a text for the root item.
TEST(StreamTable, ElementaryStreamsHaveNoTableButARoot) {
  ParsedFixture parsed("ves_mpeg2.m2v");
  const StreamTable table = BuildStreamTable(parsed.store, parsed.Kind());
  EXPECT_TRUE(table.entries.empty());
  EXPECT_FALSE(table.IsMultiplex());
  EXPECT_EQ(RootItemText(table.kind), "Elementary stream");
}

// The padding packet is followed by an AC3 frame, which would let another stream join, so its
// exclusion rests on stream id 0xBE and not on a lack of payload.
TEST(StreamTable, APaddingStreamNeverJoins) {
  CElementStore store;
  StoreBuilder(store).Pack().Pes(0xBE).Element(kKindAC3Frame).Pes(0xE0).Picture(1);
  const StreamTable table = BuildStreamTable(store, kProgram);
  ASSERT_EQ(table.entries.size(), 1u);
  EXPECT_EQ(table.entries[0].streamId, 0xE0);
}

// The 0xC0 packets are followed in turn by a pack, another PES packet, a system header and the end
// of the store. None of these names a format, so only 0xE0, with a picture after it, joins.
TEST(StreamTable, AStreamWhosePacketsAreFollowedOnlyByContainerElementsNeverJoins) {
  CElementStore store;
  StoreBuilder(store)
      .Pack().Pes(0xC0).Pack().Pes(0xC0).Pes(0xE0).Picture(1)
      .Pes(0xC0).SystemHeader().Pes(0xC0);
  const StreamTable table = BuildStreamTable(store, kProgram);
  ASSERT_EQ(table.entries.size(), 1u);
  EXPECT_EQ(table.entries[0].streamId, 0xE0);
}

// Sub-stream 0x80 comes first, but its first packet is followed by a PES packet. It joins at its
// second one, after 0x81, so the entries are ordered by joining and not by first packet.
TEST(StreamTable, AStreamJoinsAtItsFirstPacketWithAPayloadHeaderAfterIt) {
  CElementStore store;
  StoreBuilder(store).Pack().Pes(0xBD, 0x80).Pes(0xBD, 0x81).Element(kKindLPCMFrame).Pes(0xBD, 0x80).Element(
      kKindAC3Frame);
  const StreamTable table = BuildStreamTable(store, kProgram);
  ASSERT_EQ(table.entries.size(), 2u);
  EXPECT_EQ(table.entries[0].subStreamId, 0x81);
  EXPECT_EQ(table.entries[0].description, "ES (LPCM)");
  EXPECT_EQ(table.entries[1].subStreamId, 0x80);
  EXPECT_EQ(table.entries[1].description, "ES (AC3)");
}

// A packet at index 0 is passed over even with a picture right after it. This is why the other
// program stream tests put a pack in front of their first PES packet.
TEST(StreamTable, ThePacketAtTheVeryFirstElementDoesNotCount) {
  CElementStore store;
  StoreBuilder(store).Pes(0xE0).Picture(1).Pes(0xC0).Element(kKindAESFrame);
  const StreamTable table = BuildStreamTable(store, kProgram);
  ASSERT_EQ(table.entries.size(), 1u);
  EXPECT_EQ(table.entries[0].streamId, 0xC0);
}

// Both streams begin with a sequence header, and the only extension in the store lies after 0xE1.
// A search from 0xE0 that ran on into the next stream's elements would call both MPEG-2.
TEST(StreamTable, VideoIsMpeg2OnlyWhenAnExtensionOfItsOwnStreamFollows) {
  CElementStore store;
  StoreBuilder(store)
      .Pack().Pes(0xE0).Element(kKindVESSeqHdr).Picture(1)
      .Pes(0xE1).Element(kKindVESSeqHdr).Element(kKindVESSeqExt).Picture(1);
  const StreamTable table = BuildStreamTable(store, kProgram);
  ASSERT_EQ(table.entries.size(), 2u);
  EXPECT_EQ(table.entries[0].description, "ES (MPEG-1 Video)");
  EXPECT_EQ(table.entries[1].description, "ES (MPEG-2 Video)");
}

TEST(StreamTable, DescribesEachFormatByTheKindOfItsFirstPayloadElement) {
  // The last two kinds are known to the parser but have no text of their own, so they are listed
  // with the bare "ES".
  const std::pair<int32_t, const char*> cases[] = {
      {kKindH264SeqParSet, "ES (H264/AVC)"}, {kKindH264AccessUD, "ES (H264/AVC)"}, {kKindAC3Frame, "ES (AC3)"},
      {kKindAACFrame, "ES (AAC)"},           {kKindAESFrame, "ES (Audio)"},       {kKindLPCMFrame, "ES (LPCM)"},
      {kKindSUBPicture, "SUB Picture"},      {kKindMPEG4VisObjSeq, "ES"},         {kKindVC1SequenceLayer, "ES"}};
  for (const auto& [kind, description] : cases) {
    CElementStore store;
    // The video id 0xE0 serves for audio and subtitle kinds as well, which shows that the
    // description comes from the element and not from the stream id.
    StoreBuilder(store).Pack().Pes(0xE0).Element(kind);
    const StreamTable table = BuildStreamTable(store, kProgram);
    ASSERT_EQ(table.entries.size(), 1u) << kind;
    EXPECT_EQ(table.entries[0].description, description) << kind;
  }
}

// The packets are of another kind than PES packets, yet key and stream id agree as in a program
// stream.
TEST(StreamTable, SystemStreamsKeyTheirStreamsByTheirPacketsStreamId) {
  CElementStore store;
  StoreBuilder(store).SystemPack().SystemPacket(0xE0).Picture(1).SystemPacket(0xC0).Element(kKindAESFrame);
  const StreamTable table = BuildStreamTable(store, kSystem);
  ASSERT_EQ(table.entries.size(), 2u);
  EXPECT_EQ(table.entries[0].key, 0xE0);
  EXPECT_EQ(table.entries[1].key, 0xC0);
  EXPECT_EQ(table.entries[1].description, "ES (Audio)");
}

// The sub-stream ids 0 to 229 all fit in a byte, so each packet brings a new stream. The last
// entry has id 199, which shows that the table stops growing and does not replace early streams.
TEST(StreamTable, MoreThanTwoHundredStreamsKeepTheFirstTwoHundred) {
  CElementStore store;
  StoreBuilder build(store);
  build.Pack();
  for (int sub = 0; sub < 230; ++sub) build.Pes(0xBD, static_cast<uint8_t>(sub)).Element(kKindLPCMFrame);
  const StreamTable table = BuildStreamTable(store, kProgram);
  ASSERT_EQ(table.entries.size(), StreamTable::kMaxStreams);
  EXPECT_EQ(table.entries.back().subStreamId, 199);
}

// The filler brings the count to exactly kScanLimit, so the 0xC0 packet gets that number as its
// index, the first one outside the scan. With less filler the stream could be found.
TEST(StreamTable, StreamsFirstSeenAfterTheScannedElementsAreLeftOut) {
  CElementStore store;
  StoreBuilder build(store);
  build.Pack().Pes(0xE0).Picture(1);
  while (store.Count() < StreamTable::kScanLimit) build.Element(kKindVESUserData);
  build.Pes(0xC0).Element(kKindAESFrame);
  const StreamTable table = BuildStreamTable(store, kProgram);
  ASSERT_EQ(table.entries.size(), 1u);
  EXPECT_EQ(table.entries[0].streamId, 0xE0);
}

// The sub-stream part of a PES text appears only for an id other than 0, as 0xE0 with 0 and 0xBD
// with 0x80 show. H.264 files share the root text of other elementary files.
TEST(StreamTable, ItemTextsShowEachIdInHexAndDecimal) {
  EXPECT_EQ(TransportItemText(0x100), "TS (PID = 0x100(256))");
  EXPECT_EQ(PesItemText(0xE0, 0), "PES (ID = 0xE0(224))");
  EXPECT_EQ(PesItemText(0xBD, 0x80), "PES (ID = 0xBD(189) 0x80(128))");
  EXPECT_EQ(SystemItemText(0xC0), "SES (ID = 0xC0(192))");
  EXPECT_EQ(RootItemText(CAnalysisSession::kStreamTransport), "Transport stream");
  EXPECT_EQ(RootItemText(kProgram), "Program stream");
  EXPECT_EQ(RootItemText(kSystem), "System stream");
  EXPECT_EQ(RootItemText(CAnalysisSession::kStreamH264), "Elementary stream");
}

}  // namespace
