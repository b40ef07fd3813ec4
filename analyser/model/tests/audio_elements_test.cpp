// Audio and sub-picture elements: exact texts closed and open from the
// committed streams (bare and inside program and system streams), one
// element per frame where FFmpeg finds one, the lines each mode or flag
// adds, and sub-pictures from a program stream built by hand.

#include <gtest/gtest.h>

#include <fmt/printf.h>

#include <cstdint>
#include <span>
#include <utility>
#include <string>
#include <vector>

#include "analyser/model/audio_consumers.h"
#include "analyser/model/audio_elements.h"
#include "analyser/model/container_elements.h"
#include "analyser/model/element_kind.h"
#include "analyser/model/format_probes.h"
#include "analyser/model/tests/golden_text.h"
#include "analyser/model/tests/parsed_stream.h"
#include "spl/ac3/ac3_parser.h"
#include "spl/ac3/ac3_parser_consumer.h"
#include "spl/ac3/ac3_stream_descriptor.h"
#include "spl/aes/aes_parser.h"
#include "spl/aes/aes_parser_consumer.h"
#include "spl/aes/aes_stream_descriptor.h"
#include "spl/parser_processor.h"
#include "spl/tests/mux_builder.h"
#include "tests/support/test_data.h"

namespace {

using model_test::ElementGolden;
using model_test::GoldenText;
using model_test::ParsedStream;
using model_test::Text;

// The session refuses bare AC-3 and MPEG audio files; these rows open them,
// so their frames can be compared with FFmpeg's.
template <class Probe>
bool DetectLenient(const uint8_t* data, uint32_t size, int32_t*) {
  // The third parameter is left unnamed and nothing is written through it, so whatever value the
  // caller keeps there stays as it was. The template gives each probe type its own plain function,
  // whose address fits in a FormatRow.
  Probe probe;
  return probe.Detect(data, size, false);
}
using Ac3Processor = SPL::ParserProcessor<SPL_AC3::AC3Parser, SPL_AC3::AC3ParserConsumer, SPL_AC3::AC3Stream>;
using AesProcessor = SPL::ParserProcessor<SPL_AES::AESParser, SPL_AES::AESParserConsumer, SPL_AES::AESStream>;
// Rows pair a probe with the function that starts the matching parser and consumer, so both must
// be changed together. A row with the right probe and the wrong processor would detect the file
// and then find no frames of its kind.
const FormatRow kBareAudio[] = {
    {"AC-3", CAnalysisSession::kStreamAC3, &DetectLenient<SPL_AC3::AC3StreamDescriptor>,
     &StartElementaryStream<Ac3Processor, CAC3Consumer>, nullptr},
    {"MPEG audio", CAnalysisSession::kStreamAudio, &DetectLenient<SPL_AES::AESStreamDescriptor>,
     &StartElementaryStream<AesProcessor, CAESConsumer>, nullptr},
};
// A function rather than the table itself, because test cases store a pointer to it. It has the
// same signature as DefaultProbeOrder, so a case can name either one. The span stays valid because
// the array is static.
std::span<const FormatRow> BareAudio() { return kBareAudio; }

// ---------------------------------------------------------------- golden texts

constexpr const char* kAacClosed =
    "0x00000000 AAC Frame \n"
    "id = 0 \n";
// The first two lines are the closed text, and opening adds the other sixteen. The last three are
// derived: sf_index 3 gives 48000 Hz, and 1024 samples at that rate last 213333 units of 100 ns.
constexpr const char* kAacOpen =
    "0x00000000 AAC Frame \n"
    "id = 0 \n"
    "layer = 0 \n"
    "protection_absent = 1 \n"
    "profile = 1 \n"
    "sf_index = 3 \n"
    "private_bit = 0 \n"
    "channel_configuration = 1 \n"
    "original = 0 \n"
    "home = 0 \n"
    "copyright_identification_bit = 0 \n"
    "copyright_identification_start = 0 \n"
    "aac_frame_length = 271 \n"
    "adts_buffer_fullness = 2047 \n"
    "no_raw_data_blocks_in_frame = 0 \n"
    "SamplingRate = 48000 \n"
    "Channels = 1 \n"
    "Duration = 213333 \n";

// The derived lines agree with each other: 1536 samples at 48000 Hz last 320000 units of 100 ns
// (32 ms), and 384 bytes in 32 ms make 96000 bit/s. With acmod 1 and both compre and langcode 0,
// no optional line appears, which leaves the 18 fixed ones.
constexpr const char* kAc3Open =
    "0x00000824 AC3 Frame \n"
    "SyncInfo(): \n"
    "CRC1 = 47822 \n"
    "fscod = 0 \n"
    "frmsizecod = 12 \n"
    "SamplingRate = 48000 \n"
    "FrameSize = 384 \n"
    "BitRate = 96000 \n"
    "Duration = 320000 \n"
    "BSI(): \n"
    "bsid = 8 \n"
    "bsmod = 0 \n"
    "acmod = 1 \n"
    "lfeon = 0 \n"
    "dialnorm = 31 \n"
    "compre = 0 \n"
    "langcode = 0 \n"
    "Channels = 1 \n";

// The numbers check out as 384000 bit/s * 0.024 s / 8 = 1152 bytes. The two spaces before each
// line break are intended: the run's own text ends in one and the text output adds another.
constexpr const char* kMp2InPs =
    "0x00000820 Audio Frame { MPEG1 Layer II Single }  \n"
    " © = 0,  orig. = 1, protect. = 1, padd. = 0  \n"
    "size = 1152, bitrate = 384000, sampl.freq. = 48000, duration = 0.024000  \n";

// Zero codes turn into real values in the last four lines: 1 channel, 48000 Hz, 16 bits. The
// duration is 7 * 16666: 80 samples at 48000 Hz last 16666.67 units of 100 ns, cut to a whole
// number before the multiplication by the 7 frame headers. Multiplying first would give 116666.
constexpr const char* kLpcmOpen =
    "0x00001021 LPCM Frame \n"
    "number_of_frame_header = 7 \n"
    "first_acces_unit_pointer = 4 \n"
    "audio_emphasis_flag = 0 \n"
    "audio_mute_flag = 0 \n"
    "audio_frame_number = 12 \n"
    "quantization_word_length = 0 \n"
    "audio_sampling_frequency = 0 \n"
    "number_of_audio_channels = 0 \n"
    "dynamic_range_control = 128 \n"
    "Channels = 1 \n"
    "SamplingFrequency = 48000 \n"
    "Quantization = 16 \n"
    "Duration = 116662 \n";

// The MPEG audio rows give no separate open text, since that element shows the same three lines
// closed and open. The last one passes nullptr in that place only to reach the probe order behind
// it. Its figures follow from 1152 samples at 24000 Hz, which last 0.048 s, and 32000 * 0.048 / 8
// = 192 bytes.
INSTANTIATE_TEST_SUITE_P(
    Audio, ElementGolden,
    testing::Values(
        GoldenText{"AdtsAac", "a_aac.aac", 0, kKindAACFrame, kAacClosed, kAacOpen},
        GoldenText{"Ac3InPrivateStream1", "ps_ac3.vob", 10, kKindAC3Frame,
                   "0x00000824 AC3 Frame \n"
                   "SyncInfo(): \n",
                   kAc3Open},
        GoldenText{"MpegAudioInProgramStream", "ps_mp2.vob", 10, kKindAESFrame, kMp2InPs},
        GoldenText{"MpegAudioInSystemStream", "sys_mpeg1.mpg", 7, kKindAESFrame,
                   "0x0000080B Audio Frame { MPEG1 Layer II Single }  \n"
                   " © = 0,  orig. = 1, protect. = 1, padd. = 0  \n"
                   "size = 1152, bitrate = 384000, sampl.freq. = 48000, duration = 0.024000  \n"},
        GoldenText{"DvdLpcm", "ps_lpcm.vob", 13, kKindLPCMFrame,
                   "0x00001021 LPCM Frame \n"
                   "number_of_frame_header = 7 \n",
                   kLpcmOpen},
        GoldenText{"BareMpeg2LowSamplingRate", "a_mp2_lowrate.mp2", 0, kKindAESFrame,
                   "0x00000000 Audio Frame { MPEG2 LSF Layer II Single }  \n"
                   " © = 0,  orig. = 1, protect. = 1, padd. = 0  \n"
                   "size = 192, bitrate = 32000, sampl.freq. = 24000, duration = 0.048000  \n",
                   nullptr, &BareAudio}),
    model_test::GoldenName);

// ---------------------------------------------------------------- one element per frame, as FFmpeg reads them

// The frame length each element's header gives.
int64_t FrameBytes(const CSyntaxElement& e) {
  if (auto* aac = dynamic_cast<const CAACHdrElement*>(&e)) return aac->header.aac_frame_length;
  if (auto* ac3 = dynamic_cast<const CAC3HdrElement*>(&e)) return ac3->header.frame_size;
  if (auto* mpeg = dynamic_cast<const CAESHdrElement*>(&e)) return mpeg->header.frame_length;
  // No packet has a length of -1, so an element of another type fails the comparison instead of
  // passing by chance.
  return -1;
}

struct BareCase {
  const char* fixture;
  int32_t kind;
  // Called only when the test runs; building the list of cases just stores the pointer.
  std::span<const FormatRow> (*order)();
};

class BareAudioFrames : public testing::TestWithParam<BareCase> {};

// FFmpeg's packets of a bare audio file are its frames: where each starts
// and how long it is.
TEST_P(BareAudioFrames, StartWhereFFmpegsPacketsStartWithTheirLength) {
  const BareCase& c = GetParam();
  ParsedStream parsed(c.fixture, c.order());
  const auto rows = test_support::ReadCsv(std::string(c.fixture) + ".packets.csv");
  // Row 0 is the heading, so row i belongs to element i - 1. This has to be an ASSERT: the loop
  // fetches and dereferences an element for every row, and with fewer elements than rows it would
  // ask for ones that don't exist.
  ASSERT_EQ(parsed.store.Count(), static_cast<int64_t>(rows.size() - 1));
  for (size_t i = 1; i < rows.size(); ++i) {
    const CSyntaxElement& e = *parsed.store.GetElement(static_cast<int64_t>(i - 1));
    EXPECT_EQ(e.Kind(), c.kind);
    // Column 6 holds the packet's byte position and column 5 its size. A cell that isn't a number
    // makes stoll throw, which fails the test.
    EXPECT_EQ(e.Position(), std::stoll(rows[i][6])) << "frame " << i - 1;
    EXPECT_EQ(FrameBytes(e), std::stoll(rows[i][5])) << "frame " << i - 1;
  }
}

// The test names come from the fixture names, and GoogleTest needs them unique within a suite, so
// a fixture can be listed only once here.
INSTANTIATE_TEST_SUITE_P(Fixtures, BareAudioFrames,
                         // ADTS files open in the session's own order.
                         testing::Values(BareCase{"a_aac.aac", kKindAACFrame, &DefaultProbeOrder},
                                         BareCase{"a_ac3.ac3", kKindAC3Frame, &BareAudio},
                                         BareCase{"a_mp2.mp2", kKindAESFrame, &BareAudio},
                                         BareCase{"a_mp2_lowrate.mp2", kKindAESFrame, &BareAudio}),
                         [](const auto& info) { return model_test::FixtureName(info.param.fixture); });

struct MultiplexAudioCase {
  const char* fixture;
  int32_t kind;
  const char* streamIndex;  // the audio stream in FFmpeg's lists
};

class MultiplexAudioFrames : public testing::TestWithParam<MultiplexAudioCase> {};

// In transport, program and system streams FFmpeg reads the audio frames
// too (DVD LPCM: one unit per packet, as the elements).
TEST_P(MultiplexAudioFrames, AreAsManyAsFFmpegFinds) {
  const MultiplexAudioCase& c = GetParam();
  ParsedStream parsed(c.fixture);
  const auto rows = test_support::ReadCsv(std::string(c.fixture) + ".packets.csv");
  int64_t frames = 0;
  // Each comparison adds 0 or 1. Column 0 is the stream index as text, compared by content, so "1"
  // does not match "01".
  for (size_t i = 1; i < rows.size(); ++i) frames += rows[i][0] == c.streamIndex;
  // Without this, a wrong stream index and a parser that finds nothing would agree on zero and
  // pass.
  EXPECT_GT(frames, 0);
  // Only the totals are compared here; positions and lengths are checked for the bare files.
  EXPECT_EQ(parsed.CountOfKind(c.kind), frames);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MultiplexAudioFrames,
                         testing::Values(MultiplexAudioCase{"ts_mpeg2_mp2.ts", kKindAESFrame, "1"},
                                         MultiplexAudioCase{"ts_mpeg2_ac3_system_b.ts", kKindAC3Frame, "1"},
                                         MultiplexAudioCase{"m2ts_h264_ac3.m2ts", kKindAC3Frame, "1"},
                                         MultiplexAudioCase{"ts_h264_aac.ts", kKindAACFrame, "1"},
                                         MultiplexAudioCase{"ps_mp2.vob", kKindAESFrame, "1"},
                                         MultiplexAudioCase{"ps_ac3.vob", kKindAC3Frame, "1"},
                                         MultiplexAudioCase{"ps_lpcm.vob", kKindLPCMFrame, "2"},
                                         MultiplexAudioCase{"sys_mpeg1.mpg", kKindAESFrame, "1"}),
                         [](const auto& info) { return model_test::FixtureName(info.param.fixture); });

// ---------------------------------------------------------------- lines by mode and flag

CTextBlock Describe(CSyntaxElement& e, bool open) {
  // The open state stays on the element after the call, so a later GetLineCount answers for the
  // state set last.
  e.SetOpen(open);
  CTextBlock block;
  e.Describe(block);
  return block;
}

struct Ac3Case {
  const char* name;
  uint8_t acmod;
  int32_t compre;
  int32_t langcode;
  std::vector<std::string> optional;  // the lines at indent 9, in order
};

class Ac3Lines : public testing::TestWithParam<Ac3Case> {};

TEST_P(Ac3Lines, ShowTheFieldsTheModeAndFlagsCarry) {
  const Ac3Case& c = GetParam();
  SPL_AC3::AC3Hdr h;
  h.acmod = c.acmod;
  h.compre = c.compre;
  h.langcode = c.langcode;
  // The optional fields get distinct values in every case, whether or not the mode carries them. A
  // line shown in the wrong mode, or under the wrong name, then turns up in the collected list.
  h.cmixlev = 1;
  h.surmixlev = 2;
  h.dsurmod = 3;
  h.compr = 200;
  h.langcod = 9;
  CAC3HdrElement e(0, h);
  const CTextBlock block = Describe(e, true);
  std::vector<std::string> optional;
  for (const CTextLine& line : block.Lines())
    if (line.Runs()[0].Indent() == 9) optional.push_back(line.Runs()[0].Text());
  EXPECT_EQ(optional, c.optional);
  // 18 lines are fixed; ThreeFrontTwoSurround, for example, adds two and gives 20.
  EXPECT_EQ(block.LineCount(), 18 + c.optional.size());
  // This must come before the closed Describe below, because it counts the lines of the open state
  // the first Describe left behind.
  EXPECT_EQ(e.GetLineCount(), static_cast<int>(18 + c.optional.size()));
  // Closed, the title and the SyncInfo() heading remain.
  EXPECT_EQ(Describe(e, false).LineCount(), 2u);
}

// The modes follow the bits of acmod: cmixlev comes with the low bit except in mode 1, surmixlev
// with bit 2, and dsurmod with mode 2 alone. So 7 (binary 111) shows both mix levels, and 0 and 1
// show neither.
INSTANTIATE_TEST_SUITE_P(
    Modes, Ac3Lines,
    testing::Values(Ac3Case{"DualMono", 0, 0, 0, {}}, Ac3Case{"Mono", 1, 0, 0, {}},
                    Ac3Case{"Stereo", 2, 0, 0, {"dsurmod = 3"}}, Ac3Case{"ThreeFront", 3, 0, 0, {"cmixlev = 1"}},
                    Ac3Case{"StereoWithSurround", 4, 0, 0, {"surmixlev = 2"}},
                    Ac3Case{"ThreeFrontTwoSurround", 7, 0, 0, {"cmixlev = 1", "surmixlev = 2"}},
                    Ac3Case{"CompressionAndLanguage", 1, 1, 1, {"compr = 200", "langcod = 9"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The open counts are the header fields with the title plus the derived lines: 15 + 3 for AAC and
// 10 + 4 for LPCM.
TEST(AudioLines, AacAndLpcmAddTheirDetailLinesOnlyWhenOpen) {
  CAACHdrElement aac(0, SPL_AAC::AACHdr());
  EXPECT_EQ(Describe(aac, false).LineCount(), 2u);
  EXPECT_EQ(Describe(aac, true).LineCount(), 18u);
  CLPCMHdrElement lpcm(0, SPL_LPCM::LPCMHdr());
  EXPECT_EQ(Describe(lpcm, false).LineCount(), 2u);
  EXPECT_EQ(Describe(lpcm, true).LineCount(), 14u);
  CAESHdrElement mpeg(0, SPL_AES::AESHdr());
  EXPECT_EQ(Describe(mpeg, false).LineCount(), 3u);
  EXPECT_EQ(Describe(mpeg, true).LineCount(), 3u);
  CSUBPHdrElement subPicture(0, SPL_SUBP::SUBPHdr());
  // Asked before any SetOpen, so this covers the element's initial state.
  EXPECT_EQ(subPicture.GetLineCount(), 1);
  EXPECT_EQ(Describe(subPicture, true).LineCount(), 1u);
}

// Colour and indent of every line: fields, values the header derives, and
// the AC-3 section headings.
TEST(AudioLines, ColourAndIndentEachKindOfLine) {
  struct Expected {
    COLORREF colour;
    int32_t indent;
  };
  // COLORREF keeps red in the lowest byte, so 0x6464C8 is red 200, green 100, blue 100, and
  // 0x0000FA further down is a red.
  const COLORREF F = 0xC83CC8, D = 0xC8A0C8, S = 0x6464C8;
  CAC3HdrElement ac3(0, SPL_AC3::AC3Hdr());
  // These 18 entries hold only while a default AC3Hdr carries none of the optional lines.
  const std::vector<Expected> ac3Lines = {{F, 0}, {S, 7}, {F, 8}, {F, 8}, {F, 8}, {D, 7}, {D, 7}, {D, 7}, {D, 7},
                                          {S, 7}, {F, 8}, {F, 8}, {F, 8}, {F, 8}, {F, 8}, {F, 8}, {F, 8}, {D, 7}};
  CAACHdrElement aac(0, SPL_AAC::AACHdr());
  std::vector<Expected> aacLines(15, Expected{F, 7});
  aacLines[0].indent = 0;
  aacLines.insert(aacLines.end(), 3, Expected{D, 6});
  CLPCMHdrElement lpcm(0, SPL_LPCM::LPCMHdr());
  std::vector<Expected> lpcmLines(10, Expected{F, 7});
  lpcmLines[0].indent = 0;
  lpcmLines.insert(lpcmLines.end(), 4, Expected{D, 6});
  CAESHdrElement mpeg(0, SPL_AES::AESHdr());
  const std::vector<Expected> mpegLines = {{F, 0}, {F, 6}, {F, 7}};
  CSUBPHdrElement subPicture(0, SPL_SUBP::SUBPHdr());
  const std::vector<Expected> subPictureLines = {{0x0000FA, 0}};

  const std::pair<CSyntaxElement*, const std::vector<Expected>*> cases[] = {
      {&ac3, &ac3Lines}, {&aac, &aacLines}, {&lpcm, &lpcmLines}, {&mpeg, &mpegLines}, {&subPicture, &subPictureLines}};
  for (const auto& [element, expected] : cases) {
    const CTextBlock block = Describe(*element, true);
    // The loop below indexes the block's lines by the expected count, so a shorter block must stop
    // the test here.
    ASSERT_EQ(block.LineCount(), expected->size()) << element->Kind();
    for (size_t i = 0; i < expected->size(); ++i) {
      const CTextRun& run = block.Lines()[i].Runs().back();  // the title follows the offset
      EXPECT_EQ(run.Colour(), (*expected)[i].colour) << element->Kind() << " line " << i << ": " << run.Text();
      EXPECT_EQ(run.Indent(), (*expected)[i].indent) << element->Kind() << " line " << i << ": " << run.Text();
    }
  }
}

struct MpegTitleCase {
  int32_t version;
  int32_t layer;
  int32_t mode;
  const char* title;
};

class MpegAudioTitle : public testing::TestWithParam<MpegTitleCase> {};

TEST_P(MpegAudioTitle, NamesVersionLayerAndModeByTheirCodes) {
  SPL_AES::AESHdr h;
  h.version = GetParam().version;
  h.layer = GetParam().layer;
  h.mode = GetParam().mode;
  // Durations count 100 ns units: 240000 / 10000000 prints as 0.024000. The other numeric fields
  // keep their defaults and print as 0.
  h.duration = 240000;
  CAESHdrElement e(0, h);
  const CTextBlock block = Describe(e, false);
  // Run 0 of the first line is the offset, so the title is run 1; the third line has its text in
  // run 0.
  EXPECT_EQ(block.Lines()[0].Runs()[1].Text(), GetParam().title);
  EXPECT_EQ(block.Lines()[2].Runs()[0].Text(), "size = 0, bitrate = 0, sampl.freq. = 0, duration = 0.024000 ");
}

INSTANTIATE_TEST_SUITE_P(Codes, MpegAudioTitle,
                         testing::Values(MpegTitleCase{3, 2, 1, "Audio Frame { MPEG1 Layer II Joint } "},
                                         MpegTitleCase{2, 1, 0, "Audio Frame { MPEG2 LSF Layer III Stereo } "},
                                         MpegTitleCase{0, 3, 2, "Audio Frame { MPEG25 Layer I Dual } "},
                                         MpegTitleCase{1, 0, 3, "Audio Frame { Reserved Layer Reserved Single } "}));

// ---------------------------------------------------------------- sub-pictures

// A program stream of the MPEG-2 fixture's video with two DVD sub-picture
// streams in between, each packet behind a pack header; no muxer of
// FFmpeg writes sub-pictures.
std::vector<uint8_t> SubPictureProgramStream(int* subPicturePackets) {
  using namespace spl_test;
  // The fixture must hold at least 40,000 bytes, since the loop cuts 20 chunks of 2000 from it.
  const auto es = test_support::ReadTestData("ves_mpeg2.m2v");
  std::vector<uint8_t> file;
  int64_t scr = 0;
  *subPicturePackets = 0;
  for (size_t at = 0, n = 0; at < 40'000; at += 2000, ++n) {
    const std::vector<uint8_t> chunk(es.begin() + static_cast<std::ptrdiff_t>(at),
                                     es.begin() + static_cast<std::ptrdiff_t>(at + 2000));
    // The clock moves on by 1000 for every pack header, sub-picture packs included, so it never
    // repeats or runs back.
    std::vector<uint8_t> packets = Join({PackHeader(scr += 1000), PesPacket(0xE0, chunk)});
    // True for n = 1, 4, 7, 10, 13, 16 and 19, which makes seven sub-picture packets.
    if (n % 3 == 1) {
      // Those values of n are odd and even in turn, so the two streams alternate: four packets get
      // 0x20 and three 0x21. The id is the first payload byte in private stream 1 (0xBD).
      const uint8_t id = n % 2 ? 0x20 : 0x21;
      packets = Join({packets, PackHeader(scr += 1000),
                      PesPacket(0xBD, Join({{id}, SubPictureUnit(static_cast<uint16_t>(100 + n))}), WithPts(900 * n))});
      ++*subPicturePackets;
    }
    file.insert(file.end(), packets.begin(), packets.end());
  }
  return file;
}

TEST(SubPictures, EachPacketOfASubPictureStreamIsOneLineRightAfterItsPacket) {
  int packets = 0;
  ParsedStream parsed(SubPictureProgramStream(&packets));
  // Keeps the comparisons below from passing on a stream with few or no sub-pictures.
  ASSERT_GE(packets, 6);
  EXPECT_EQ(parsed.CountOfKind(kKindSUBPicture), packets);
  int seen = 0;
  // Starts at 1 because each sub-picture is checked against the element before it. One at index 0
  // would go uncounted and fail the last check.
  for (int64_t i = 1; i < parsed.store.Count(); ++i) {
    const auto* sub = dynamic_cast<const CSUBPHdrElement*>(parsed.store.GetElement(i));
    if (!sub) continue;
    ++seen;
    // The sub-picture starts with the packet's payload, its sub_stream_id.
    const auto* pes = dynamic_cast<const CPSPesPacketElement*>(parsed.store.GetElement(i - 1));
    // The header is read through this pointer next, so a sub-picture that follows anything but a
    // packet has to end the test here.
    ASSERT_NE(pes, nullptr) << "element " << i;
    EXPECT_EQ(pes->header.stream_id, 0xBD);
    EXPECT_EQ(sub->Position(), pes->Position() + pes->header.header_size);
    // The word begins at the sub_stream_id byte, so its high byte is 0x20 or 0x21.
    EXPECT_EQ(sub->header.spu_word >> 8, pes->header.sub_stream_id);
    // fmt's sprintf takes the argument's real type, so a 64-bit position needs no length modifier
    // in the format.
    EXPECT_EQ(Text(*sub, true), fmt::sprintf("0x%08X SUB Picture \n", sub->Position()));
  }
  // This count goes by the element's class, the earlier one by its kind; both must match the
  // number of packets built.
  EXPECT_EQ(seen, packets);
}

}  // namespace
