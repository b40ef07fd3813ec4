// Elements of program streams and MPEG-1 system streams: the exact texts of
// pack headers, system headers and packet headers from the committed
// streams; colours, indents and line counts; every packet of the file
// described once, at the position FFmpeg reports; elements of all streams
// in file order.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "analyser/model/container_elements.h"
#include "analyser/model/element_kind.h"
#include "analyser/model/tests/golden_text.h"
#include "analyser/model/tests/parsed_stream.h"
#include "tests/support/test_data.h"

namespace {

using model_test::ElementGolden;
using model_test::GoldenText;
using model_test::ParsedStream;
using model_test::Text;

// ---------------------------------------------------------------- golden texts

constexpr const char* kMp2SystemHeader =
    "0x0000000E System Header \n"
    "header_length = 12 \n"
    "rate_bound = 1102038 (440815200) \n"
    "audio_bound = 1 \n"
    "fixed_flag = 0 \n"
    "CSPS_flag = 0 \n"
    "system_audio_lock_flag = 0 \n"
    "system_video_lock_flag = 0 \n"
    "video_bound = 1 \n"
    "packet_rate_restriction_flag = 1 \n"
    "Stream 0xE0 \n"
    "Stream 0xC0 \n";

// PTS_DTS_flags = 3 goes with both time lines, which come last. Ticks of 90 kHz are shown as
// hours, minutes, seconds and milliseconds: 48600 / 90 is 540 ms and 45000 / 90 is 500 ms. The
// packet starts at 0x20 and takes 6 + 2010 bytes, so it ends at 0x800.
constexpr const char* kMp2VideoPes =
    "0x00000020 PES Packet (Video) { stream_id = 0xE0  } \n"
    " packet_length = 2010 \n"
    "PES_scrambling_control = 0 \n"
    "PES_priority = 0 \n"
    "data_alignment_indicator = 0 \n"
    "copyright = 0 \n"
    "original_or_copy = 0 \n"
    "PTS_DTS_flags = 3 \n"
    "ESCR_flag = 0 \n"
    "ES_rate_flag = 0 \n"
    "DSM_trick_mode_flag = 0 \n"
    "additional_copy_info_flag = 0 \n"
    "PES_CRC_flag = 0 \n"
    "PES_extension_flag = 1 \n"
    "PES_header_data_length = 14 \n"
    " PTS =  0:  0:  0: 540 (48 600) \n"
    " DTS =  0:  0:  0: 500 (45 000) \n";

// With PTS_DTS_flags = 2 there is a PTS line and no DTS line. Milliseconds are cut, not rounded:
// 47698 / 90 is 529.98 and reads as 529.
constexpr const char* kMp2AudioPes =
    "0x0000080E PES Packet (Audio) { stream_id = 0xC0  } \n"
    " packet_length = 2028 \n"
    "PES_scrambling_control = 0 \n"
    "PES_priority = 0 \n"
    "data_alignment_indicator = 0 \n"
    "copyright = 0 \n"
    "original_or_copy = 0 \n"
    "PTS_DTS_flags = 2 \n"
    "ESCR_flag = 0 \n"
    "ES_rate_flag = 0 \n"
    "DSM_trick_mode_flag = 0 \n"
    "additional_copy_info_flag = 0 \n"
    "PES_CRC_flag = 0 \n"
    "PES_extension_flag = 1 \n"
    "PES_header_data_length = 9 \n"
    " PTS =  0:  0:  0: 529 (47 698) \n";

// For private stream 1 the title carries a second number, the sub-stream id 0x80, in the place
// that stays blank for the video and audio packets above.
constexpr const char* kAc3Pes =
    "0x0000080E PES Packet (Private1) { stream_id = 0xBD 0x80 } \n"
    " packet_length = 2028 \n"
    "PES_scrambling_control = 0 \n"
    "PES_priority = 0 \n"
    "data_alignment_indicator = 0 \n"
    "copyright = 0 \n"
    "original_or_copy = 0 \n"
    "PTS_DTS_flags = 2 \n"
    "ESCR_flag = 0 \n"
    "ES_rate_flag = 0 \n"
    "DSM_trick_mode_flag = 0 \n"
    "additional_copy_info_flag = 0 \n"
    "PES_CRC_flag = 0 \n"
    "PES_extension_flag = 1 \n"
    "PES_header_data_length = 9 \n"
    " PTS =  0:  0:  0: 534 (48 120) \n";

// The number in brackets after MuxRate is the rate times 50, as in 1102038 * 50 = 55101900, and
// the one after rate_bound is the bound times 400. Digits are grouped in the time stamps of
// program stream packets, "48 600", but not in those of system stream packets, "48600"; the
// goldens hold both forms.
INSTANTIATE_TEST_SUITE_P(
    Containers, ElementGolden,
    testing::Values(
        GoldenText{"ProgramPack", "ps_mp2.vob", 0, kKindPSPackHeader,
                   "0x00000000 Program Pack { SCR =  0:  0:  0: 000 (0), MuxRate = 1 102 038 (55 101 900) } \n"},
        GoldenText{"LaterProgramPack", "ps_lpcm.vob", 11, kKindPSPackHeader,
                   "0x00001000 Program Pack { SCR =  0:  0:  0: 000 (6), MuxRate = 1 103 046 (55 152 300) } \n"},
        GoldenText{"ProgramStreamSystemHeader", "ps_mp2.vob", 1, kKindSysHeader, kMp2SystemHeader},
        GoldenText{"VideoPesWithPtsAndDts", "ps_mp2.vob", 2, kKindPSPesPacket, kMp2VideoPes},
        GoldenText{"AudioPesWithPts", "ps_mp2.vob", 9, kKindPSPesPacket, kMp2AudioPes},
        GoldenText{"Ac3SubStreamPes", "ps_ac3.vob", 9, kKindPSPesPacket, kAc3Pes},
        // DVD navigation: presentation control (sub_stream_id 0) and data
        // search information (1). The first search packet comes while its
        // stream is still being found, and is described all the same.
        GoldenText{"NavigationPciPes", "ps_lpcm.vob", 2, kKindPSPesPacket,
                   "0x00000026 PES Packet (Private2) { stream_id = 0xBF  } \n"
                   " packet_length = 980 \n"},
        GoldenText{"NavigationDsiPes", "ps_lpcm.vob", 3, kKindPSPesPacket,
                   "0x00000400 PES Packet (Private2) { stream_id = 0xBF 0x1 } \n"
                   " packet_length = 1018 \n"},
        GoldenText{"PaddingPes", "ps_lpcm.vob", 119, kKindPSPesPacket,
                   "0x00016ED6 PES Packet (Padding) { stream_id = 0xBE  } \n"
                   " packet_length = 292 \n"},
        GoldenText{"SystemStreamPack", "sys_mpeg1.mpg", 0, kKindSSPack,
                   "0x00000000 Pack header { SCR =  0:  0:  0: 000 (0)} \n"},
        GoldenText{"SystemStreamSystemHeader", "sys_mpeg1.mpg", 1, kKindSysHeader,
                   "0x0000000C System Header \n"
                   "header_length = 12 \n"
                   "rate_bound = 1102038 (440815200) \n"
                   "audio_bound = 1 \n"
                   "fixed_flag = 0 \n"
                   "CSPS_flag = 0 \n"
                   "system_audio_lock_flag = 0 \n"
                   "system_video_lock_flag = 0 \n"
                   "video_bound = 1 \n"
                   "packet_rate_restriction_flag = 1 \n"
                   "Stream 0xE0 \n"
                   "Stream 0xC0 \n"},
        GoldenText{"SystemStreamVideoPacket", "sys_mpeg1.mpg", 2, kKindSSPacket,
                   "0x0000001E Packet { stream_id = 0xE0 } \n"
                   "packet_length = 2012 \n"
                   " PTS =  0:  0:  0: 540 (48600) \n"
                   " DTS =  0:  0:  0: 500 (45000) \n"},
        GoldenText{"SystemStreamAudioPacket", "sys_mpeg1.mpg", 6, kKindSSPacket,
                   "0x00000800 Packet { stream_id = 0xC0 } \n"
                   "packet_length = 2042 \n"
                   " PTS =  0:  0:  0: 529 (47698) \n"},
        GoldenText{"SystemStreamPacketWithoutTimeStamps", "sys_mpeg1.mpg", 9, kKindSSPacket,
                   "0x00001000 Packet { stream_id = 0xE0 } \n"
                   "packet_length = 2042 \n"}),
    model_test::GoldenName);

// ---------------------------------------------------------------- every packet, where FFmpeg has it

// A packet of the file by its stream id and, in program streams, the
// sub-stream id of private streams.
using StreamKey = std::pair<int, int>;

// What the walk finds, kept apart from the library's own results so that the two can be compared.
// Positions are added as the walk meets them, so each list is in file order.
struct Walked {
  int64_t packs = 0;
  int64_t systemHeaders = 0;
  std::map<StreamKey, std::vector<int64_t>> packets;  // positions
};

// Steps through the file by the lengths in its headers, without the
// library: MPEG-1 and MPEG-2 packs, system headers, packets, end code.
Walked WalkMultiplex(const std::vector<uint8_t>& file) {
  Walked walked;
  size_t i = 0;
  // Six bytes must be left because the start code takes four and the length field of a packet the
  // next two. Anything other than the 00 00 01 prefix ends the walk, and the check after the loop
  // then reports it.
  while (i + 6 <= file.size() && file[i] == 0 && file[i + 1] == 0 && file[i + 2] == 1) {
    const uint8_t id = file[i + 3];
    if (id == 0xB9) {
      i += 4;
    } else if (id == 0xBA) {
      ++walked.packs;
      // An MPEG-1 pack has 0010 in the top four bits after the start code and is 12 bytes long. An
      // MPEG-2 pack has 14 bytes plus the stuffing counted in the low three bits of its last fixed
      // byte; with no stuffing the next header is at 0x0E.
      i += (file[i + 4] >> 4) == 2 ? 12 : 14 + (file[i + 13] & 7);
    } else {
      // The length field is big-endian and counts what follows it, so the six bytes before that
      // are added. A field of 2010 at 0x20 leads to 32 + 2016 = 2048, the next pack.
      const size_t length = 6 + (file[i + 4] << 8 | file[i + 5]);
      if (id == 0xBB) {
        ++walked.systemHeaders;
      } else {
        // Zero stands for no sub-stream. PacketsOf uses the same value for these streams,
        // otherwise the two maps would not compare equal.
        int sub = 0;
        // Private stream 2 has no PES header fields, so its sub-stream id is the first byte after
        // the length.
        if (id == 0xBF) sub = file[i + 6];
        // In private stream 1 the id follows the PES header: nine fixed bytes, then as many as
        // byte 8 says. With PES_header_data_length = 9 it is byte 18 of the packet.
        if (id == 0xBD) sub = file[i + 9 + file[i + 8]];
        walked.packets[{id, sub}].push_back(static_cast<int64_t>(i));
      }
      i += length;
    }
  }
  // Ending exactly at the end of the file shows that no length was misread; a walk that stopped
  // early would give counts that are too low. It has to be an EXPECT, as an ASSERT cannot be used
  // in a function that returns a value.
  EXPECT_EQ(i, file.size()) << "the walk lost its way";
  return walked;
}

// The kind of the pack element differs between the two formats, so it comes with the fixture.
// System headers share one kind and need no such entry.
struct MultiplexCase {
  const char* fixture;
  int32_t packKind;
};

class MultiplexElements : public testing::TestWithParam<MultiplexCase> {
 protected:
  // The packet elements by stream, positions in store order.
  static std::map<StreamKey, std::vector<int64_t>> PacketsOf(const ParsedStream& parsed) {
    // Program stream packets and system stream packets are different element classes, so both are
    // gathered into one map. The sub-stream id counts for 0xBD and 0xBF alone, which keeps the
    // keys equal to those of the walk.
    std::map<StreamKey, std::vector<int64_t>> packets;
    for (const auto* e : parsed.All<CPSPesPacketElement>())
      packets[{e->header.stream_id, e->header.stream_id == 0xBD || e->header.stream_id == 0xBF
                                        ? e->header.sub_stream_id
                                        : 0}]
          .push_back(e->Position());
    for (const auto* e : parsed.All<CSSHdrPacketElement>()) packets[{e->header.stream_id, 0}].push_back(e->Position());
    return packets;
  }
};

TEST_P(MultiplexElements, DescribeEveryPackAndPacketOfTheFileOnce) {
  const MultiplexCase& c = GetParam();
  const Walked walked = WalkMultiplex(test_support::ReadTestData(c.fixture));
  ParsedStream parsed(c.fixture);
  EXPECT_EQ(parsed.CountOfKind(c.packKind), walked.packs);
  EXPECT_EQ(parsed.CountOfKind(kKindSysHeader), walked.systemHeaders);
  // Comparing whole maps checks streams, positions and order at once. A packet described twice
  // makes its list longer than the walked one, and a missed packet makes it shorter.
  EXPECT_EQ(PacketsOf(parsed), walked.packets);
}

// FFmpeg gives the position of the packet that starts each frame it reads.
TEST_P(MultiplexElements, HaveAPacketElementWhereverFFmpegStartsAFrame) {
  const MultiplexCase& c = GetParam();
  ParsedStream parsed(c.fixture);
  const auto packets = PacketsOf(parsed);
  const auto streams = test_support::ReadCsv(std::string(c.fixture) + ".streams.csv");
  const auto rows = test_support::ReadCsv(std::string(c.fixture) + ".packets.csv");
  // The first row holds the column names, so one row alone means there is no packet to check and
  // the loop below would pass without testing anything.
  ASSERT_GT(rows.size(), 1u);
  // streams.csv: index, id ("0x1e0" for stream id 0xE0, "0xa0" for that
  // sub-stream of private stream 1).
  std::map<std::string, StreamKey> keyOf;
  for (size_t i = 1; i < streams.size(); ++i) {
    const int id = std::stoi(streams[i][1], nullptr, 16);
    // Ids from 0x100 on carry the stream id in their low byte: 0x1e0 becomes {0xE0, 0}. Smaller
    // ones are sub-streams of private stream 1: 0xa0 becomes {0xBD, 0xA0}.
    keyOf[streams[i][0]] = id >= 0x100 ? StreamKey{id & 0xFF, 0} : StreamKey{0xBD, id};
  }
  // Two sets, because rows without a position are skipped. A stream is noted in the first before
  // the skip and in the second after its check, so a stream whose rows all lack a position fails
  // the comparison at the end.
  std::set<std::string> streamsWithPackets;
  std::set<std::string> streamsChecked;
  for (size_t i = 1; i < rows.size(); ++i) {
    streamsWithPackets.insert(rows[i][0]);
    const std::string& pos = rows[i][6];
    if (pos.empty()) continue;
    // The at() call throws when a packet names a stream that streams.csv does not list, so such a
    // mismatch cannot pass unnoticed.
    const auto it = packets.find(keyOf.at(rows[i][0]));
    ASSERT_NE(it, packets.end()) << "stream " << rows[i][0];
    const std::set<int64_t> positions(it->second.begin(), it->second.end());
    EXPECT_TRUE(positions.count(std::stoll(pos))) << "stream " << rows[i][0] << " at " << pos;
    streamsChecked.insert(rows[i][0]);
  }
  EXPECT_EQ(streamsChecked, streamsWithPackets);
}

// Elements of every stream come in file order, and each unit of a packet's
// payload follows that packet's element, also when the library reports it
// only after later packets (a unit cut by the packet's end).
TEST_P(MultiplexElements, KeepFileOrderAndPutPayloadUnitsInsideTheirPacket) {
  const MultiplexCase& c = GetParam();
  ParsedStream parsed(c.fixture);
  // Starting at -1 lets an element at position 0 pass the order check. The same start value for
  // packetEnd makes a payload unit fail if it comes before any packet.
  int64_t previous = -1;
  int64_t packetStart = -1;
  int64_t packetEnd = -1;
  int64_t payloadUnits = 0;
  for (int64_t i = 0; i < parsed.store.Count(); ++i) {
    const CSyntaxElement& e = *parsed.store.GetElement(i);
    // Equal positions are allowed; a step backwards stops the test, since the checks that follow
    // rely on the order.
    ASSERT_GE(e.Position(), previous) << "element " << i;
    previous = e.Position();
    if (auto* pes = dynamic_cast<const CPSPesPacketElement*>(&e)) {
      packetStart = e.Position();
      packetEnd = packetStart + pes->header.GetPacketSize();
    } else if (auto* packet = dynamic_cast<const CSSHdrPacketElement*>(&e)) {
      packetStart = e.Position();
      packetEnd = packetStart + packet->header.GetPacketSize();
    } else if (e.Kind() != c.packKind && e.Kind() != kKindSysHeader) {
      // Packs and system headers lie between packets and leave the bounds alone. A payload unit
      // listed after the next pack, but before that pack's first packet, is therefore still
      // measured against the previous packet and fails the upper bound.
      EXPECT_GT(e.Position(), packetStart) << "element " << i;
      EXPECT_LT(e.Position(), packetEnd) << "element " << i;
      ++payloadUnits;
    }
  }
  // Without this a store that held no payload units would pass, as the two bounds would never be
  // tested.
  EXPECT_GT(payloadUnits, 0);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MultiplexElements,
                         testing::Values(MultiplexCase{"ps_mp2.vob", kKindPSPackHeader},
                                         MultiplexCase{"ps_ac3.vob", kKindPSPackHeader},
                                         MultiplexCase{"ps_lpcm.vob", kKindPSPackHeader},
                                         MultiplexCase{"ps_two_video.mpg", kKindPSPackHeader},
                                         MultiplexCase{"sys_mpeg1.mpg", kKindSSPack}),
                         [](const auto& info) { return model_test::FixtureName(info.param.fixture); });

// ---------------------------------------------------------------- built headers

SPL_PS::PSPesPacket Pes(uint8_t streamId, uint8_t kind, uint8_t subStreamId = 0) {
  // No time stamps are set here, so a described packet has its title, its length and, where the
  // stream has them, thirteen header fields: 15 lines or 2. Tests of time stamps add theirs to the
  // result.
  SPL_PS::PSPesPacket h;
  h.stream_id = streamId;
  h.stream_kind = kind;
  h.sub_stream_id = subStreamId;
  h.packet_length = 2028;
  return h;
}

// The open state is left as it is. The packet elements below are not opened first, and still list
// their header fields.
CTextBlock Describe(const CSyntaxElement& e) {
  CTextBlock block;
  e.Describe(block);
  return block;
}

// Colours are COLORREF values, with blue in the high byte and red in the low one: 0x286400 is a
// dark green, and 0xB4B4B4 a grey.
struct PesTitleCase {
  const char* name;
  uint8_t streamId;
  uint8_t kind;
  uint8_t subStreamId;
  const char* title;
  COLORREF colour;
  size_t lines;
};

class PesTitle : public testing::TestWithParam<PesTitleCase> {};

TEST_P(PesTitle, NamesTheStreamKindAndSubStreamAndColoursPaddingGrey) {
  const PesTitleCase& c = GetParam();
  const CPSPesPacketElement e(0x800, Pes(c.streamId, c.kind, c.subStreamId));
  const CTextBlock block = Describe(e);
  // This has to stop the test, because the code below indexes into the lines. The next check holds
  // GetLineCount to the number of lines Describe really gives.
  ASSERT_EQ(block.LineCount(), c.lines);
  EXPECT_EQ(e.GetLineCount(), static_cast<int>(c.lines));
  // The first line is made of two runs, the offset in black and the title in the packet's colour,
  // so the offset stays black for padding too.
  const auto& title = block.Lines()[0].Runs();
  ASSERT_EQ(title.size(), 2u);
  EXPECT_EQ(title[0].Text(), "0x00000800");
  EXPECT_EQ(title[0].Colour(), 0u);
  EXPECT_EQ(title[1].Text(), c.title);
  EXPECT_EQ(title[1].Colour(), c.colour);
  EXPECT_EQ(title[1].Indent(), 0);
  for (size_t i = 1; i < block.LineCount(); ++i) {
    ASSERT_EQ(block.Lines()[i].Runs().size(), 1u);
    EXPECT_EQ(block.Lines()[i].Runs()[0].Colour(), 0x286400u) << i;
    // The packet_length line, whose text begins with a blank, sits one step to the left of the
    // header fields below it.
    EXPECT_EQ(block.Lines()[i].Runs()[0].Indent(), i == 1 ? 5 : 6) << i;
  }
}

// Without a sub-stream id the title keeps two blanks before the bracket, "0xC0  }"; with one the
// id fills the gap, in hexadecimal without leading zeros, "0xBF 0x1 }". Kinds other than the five
// named ones leave the round brackets empty.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PesTitle,
    testing::Values(
        PesTitleCase{"Audio", 0xC0, SPL_PS::PesKind_Audio, 0, "PES Packet (Audio) { stream_id = 0xC0  }", 0x286400, 15},
        PesTitleCase{"Video", 0xE1, SPL_PS::PesKind_Video, 0, "PES Packet (Video) { stream_id = 0xE1  }", 0x286400, 15},
        PesTitleCase{"Private1SubStream", 0xBD, SPL_PS::PesKind_Private1, 0x80,
                     "PES Packet (Private1) { stream_id = 0xBD 0x80 }", 0x286400, 15},
        PesTitleCase{"Private2", 0xBF, SPL_PS::PesKind_Private2, 1, "PES Packet (Private2) { stream_id = 0xBF 0x1 }",
                     0x286400, 2},
        PesTitleCase{"Padding", 0xBE, SPL_PS::PesKind_Padding, 0, "PES Packet (Padding) { stream_id = 0xBE  }",
                     0xB4B4B4, 2},
        PesTitleCase{"OtherStream", 0xFA, SPL_PS::PesKind_Other, 0, "PES Packet () { stream_id = 0xFA  }", 0x286400,
                     15},
        // Streams whose packets have no header fields show none.
        PesTitleCase{"ProgramStreamMap", 0xBC, SPL_PS::PesKind_Other, 0, "PES Packet () { stream_id = 0xBC  }",
                     0x286400, 2},
        PesTitleCase{"ECM", 0xF0, SPL_PS::PesKind_Other, 0, "PES Packet () { stream_id = 0xF0  }", 0x286400, 2},
        PesTitleCase{"EMM", 0xF1, SPL_PS::PesKind_Other, 0, "PES Packet () { stream_id = 0xF1  }", 0x286400, 2},
        PesTitleCase{"DSMCC", 0xF2, SPL_PS::PesKind_Other, 0, "PES Packet () { stream_id = 0xF2  }", 0x286400, 2},
        PesTitleCase{"TypeE", 0xF8, SPL_PS::PesKind_Other, 0, "PES Packet () { stream_id = 0xF8  }", 0x286400, 2},
        // No kind the header gives; the name stays empty.
        PesTitleCase{"KindOutOfTable", 0xFA, 9, 0, "PES Packet () { stream_id = 0xFA  }", 0x286400, 15}),
    [](const auto& info) { return std::string(info.param.name); });

// Time stamps are unsigned 33-bit counts: from 2^32 on they still read as
// the positive times they are, up to the last value before the wrap.
TEST(TimeStampLines, StayPositiveAboveTwoToThe32) {
  SPL_PS::PSPesPacket pes = Pes(0xE0, SPL_PS::PesKind_Video);
  pes.has_PTS = pes.has_DTS = 1;
  // The largest 33-bit value is 8589934591. Divided by 90 it is 95443717 ms, which is 26 h 30 min
  // 43 s and 717 ms. Arithmetic in 32 bits anywhere on the way would give another time.
  pes.PTS = (int64_t{1} << 33) - 1;
  pes.DTS = (int64_t{1} << 32) + 90000;
  const CTextBlock pesBlock = Describe(CPSPesPacketElement(0, pes));
  // The two time lines follow the 15 lines of a packet without time stamps, so PTS is at index 15
  // and DTS at 16.
  ASSERT_EQ(pesBlock.LineCount(), 17u);
  EXPECT_EQ(pesBlock.Lines()[15].Runs()[0].Text(), " PTS = 26: 30: 43: 717 (8 589 934 591)");
  EXPECT_EQ(pesBlock.Lines()[16].Runs()[0].Text(), " DTS = 13: 15: 22: 858 (4 295 057 296)");
  EXPECT_EQ(pesBlock.Lines()[15].Runs()[0].Indent(), 7);

  SPL_SS::SSHdrPacket packet;
  packet.stream_id = 0xE0;
  packet.has_PTS = packet.has_DTS = 1;
  packet.PTS = (int64_t{1} << 33) - 1;
  // Just above 2^31 a signed 32-bit number would turn negative, so this value tests a lower limit
  // than the DTS of the program stream packet: 2147483653 / 90 is 23860929 ms, or 6 h 37 min 40 s
  // and 929 ms.
  packet.DTS = (int64_t{1} << 31) + 5;
  const CTextBlock ssBlock = Describe(CSSHdrPacketElement(0, packet));
  ASSERT_EQ(ssBlock.LineCount(), 4u);
  EXPECT_EQ(ssBlock.Lines()[2].Runs()[0].Text(), " PTS = 26: 30: 43: 717 (8589934591)");
  EXPECT_EQ(ssBlock.Lines()[3].Runs()[0].Text(), " DTS =  6: 37: 40: 929 (2147483653)");
}

TEST(SystemHeaderElement, ListsEachStreamOneLevelDownInItsColour) {
  SPL_PS::PSSysPackHeader h;
  h.stream_count = 2;
  h.stream_ids[0] = 0xE0;
  h.stream_ids[1] = 0xBD;
  const CPSSysPackHeaderElement program(0, h);
  const CSSSysPackHeaderElement system(0, h);
  // The cast gives both pointers one type, without which the braced list has no type to deduce.
  // The system stream element derives from the program stream one, so the same checks run on both.
  for (const CPSSysPackHeaderElement* e : {&program, static_cast<const CPSSysPackHeaderElement*>(&system)}) {
    EXPECT_EQ(e->Kind(), kKindSysHeader);
    const CTextBlock block = Describe(*e);
    // Ten lines come from the title and the nine fixed fields, the other two from the streams. The
    // streams therefore start at index 10, where the indent goes from 7 to 8.
    ASSERT_EQ(block.LineCount(), 12u);
    EXPECT_EQ(e->GetLineCount(), 12);
    EXPECT_EQ(block.Lines()[0].Runs()[1].Colour(), 0x3C91E6u);
    for (size_t i = 1; i < 12; ++i) {
      EXPECT_EQ(block.Lines()[i].Runs()[0].Colour(), 0x3C91E6u);
      EXPECT_EQ(block.Lines()[i].Runs()[0].Indent(), i >= 10 ? 8 : 7);
    }
    EXPECT_EQ(block.Lines()[11].Runs()[0].Text(), "Stream 0xBD");
  }
}

TEST(SystemHeaderElement, NeverListsMoreStreamsThanTheHeaderHolds) {
  SPL_PS::PSSysPackHeader h;
  h.stream_count = 200;  // more than a header keeps
  // The count in the header is not taken at its word: the ten fixed lines are followed by at most
  // kMaxStreams streams, so the ids are not read past the end of their array.
  EXPECT_EQ(CPSSysPackHeaderElement(0, h).GetLineCount(), 10 + static_cast<int>(SPL_PS::PSSysPackHeader::kMaxStreams));
}

TEST(PackElements, AreOneLineInTheirColoursOpenOrClosed) {
  SPL_PS::PSPackHeader ps;
  // 90000 ticks are one second, shown as 0:0:1:000, and the MuxRate of 25200 times 50 gives
  // 1260000.
  ps.SCR = 90000;
  ps.MuxRate = 25200;
  // A position above 32 bits, to show that the offset grows past its usual eight digits:
  // 0x100000010. The other element, at 188, shows the padding to eight: 0x000000BC.
  CPSPackHeaderElement program(0x100000010LL, ps);
  SPL_SS::SSHdrPack ss;
  ss.SCR = 90000;
  CSSHdrPackElement system(188, ss);
  for (CSyntaxElement* e : {static_cast<CSyntaxElement*>(&program), static_cast<CSyntaxElement*>(&system)}) {
    // Opening must not add lines, since a pack has no details beyond its title.
    e->SetOpen(true);
    EXPECT_EQ(e->GetLineCount(), 1);
    EXPECT_EQ(Describe(*e).LineCount(), 1u);
  }
  EXPECT_EQ(Text(program, true),
            "0x100000010 Program Pack { SCR =  0:  0:  1: 000 (90 000), MuxRate = 25 200 (1 260 000) } \n");
  EXPECT_EQ(Describe(program).Lines()[0].Runs()[1].Colour(), 0x3C91BEu);
  EXPECT_EQ(Text(system, false), "0x000000BC Pack header { SCR =  0:  0:  1: 000 (90 000)} \n");
  EXPECT_EQ(Describe(system).Lines()[0].Runs()[1].Colour(), 0x286400u);
}

}  // namespace
