// VC-1 headers, from streams built bit by bit (no encoder writes VC-1):
// sequence layers and entry points, their exact texts, colours and indents,
// closed and open; values beyond the tables; units described with the
// sequence layer and entry point they were read with; the same descriptions
// from a program stream.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analyser/model/element_kind.h"
#include "analyser/model/tests/parsed_stream.h"
#include "analyser/model/tests/vc1_stream.h"
#include "analyser/model/vc1_elements.h"
#include "spl/tests/mux_builder.h"
#include "spl/tests/vc1_builder.h"
#include "spl/tests/ves_builder.h"  // Concat
#include "tests/support/test_data.h"

namespace {

using namespace SPL_VC1;
using model_test::FieldPair;
using model_test::Frame;
using model_test::From;
using model_test::Interlaced;
using model_test::Layout;
using model_test::ParsedStream;
using model_test::Text;
using model_test::Vc1Stream;
using spl_test::Vc1EntryPoint;
using spl_test::Vc1Picture;
using spl_test::Vc1Seq;

// ---------------------------------------------------------------- sequence layer

TEST(Vc1Sequence, AdvancedProfileClosedAndOpen) {
  // Empty braces take the builders' default sequence layer and entry point, so every value
  // expected below comes from those defaults. Changing a default changes these strings.
  Vc1Stream stream({}, {}, {Frame(Ptype_I)});
  EXPECT_EQ(Text(stream.Sequence(), false),
            "0x00000000 Sequence Layer \n"
            "profile = 3 (Advanced) \n");
  // In these strings each run of text is preceded by its indent and its colour in brackets, and
  // the first line has two runs, the address and the title. The coded sizes show the stored value
  // and then the size in pixels, (175 + 1) * 2 = 352 and (143 + 1) * 2 = 288.
  EXPECT_EQ(Layout(stream.Sequence(), true),
            "[0 0x000000]0x00000000[0 0x9696FF]Sequence Layer\n"
            "[7 0x808080]profile = 3 (Advanced)\n"
            "[8 0x808080]level = 2\n"
            "[8 0x808080]chroma_format = 1 (4:2:0)\n"
            "[8 0x808080]frmrtq_postproc = 7\n"
            "[8 0x808080]bitrtq_postproc = 31\n"
            "[8 0x808080]postprocflag = 0\n"
            "[8 0x808080]max_coded_width = 175 (352)\n"
            "[8 0x808080]max_coded_height = 143 (288)\n"
            "[8 0x808080]pulldown = 0\n"
            "[8 0x808080]interlace = 0\n"
            "[8 0x808080]tfcntrflag = 0\n"
            "[8 0x808080]finterpflag = 0\n"
            "[8 0x808080]display_ext = 0\n"
            "[8 0x808080]hrd_param_flag = 0\n");
}

// Fills in the optional parts of the sequence layer. Each flag set here opens a group of deeper
// lines, so a flag and the values it governs must be set together.
TEST(Vc1Sequence, DisplayExtensionAndHrdParameters) {
  Vc1Seq seq;
  // (959 + 1) * 2 gives the 1920 shown in brackets.
  seq.maxCodedWidth = 959;
  seq.displayExt = 1;
  seq.aspectFlag = 1;
  // Aspect ratio 15 is the value that brings explicit sizes with it, which is why the 16 and 9
  // below appear one indent deeper than aspect_ratio itself.
  seq.aspect = 15;
  seq.aspectWidth = 16;
  seq.aspectHeight = 9;
  seq.framerateFlag = 1;
  seq.colorFlag = 1;
  seq.colorPrim = 1;
  seq.transferChar = 6;
  seq.matrixCoef = 1;
  seq.hrd = 1;
  seq.bitRateExponent = 3;
  seq.bufferSizeExponent = 4;
  // One entry per leaky bucket: the two rates pair with the two buffers by index, and their number
  // is what hrd_num_leaky_buckets reports. The entry point's fullness list needs the same length,
  // because its own header carries no count.
  seq.hrdRates = {100, 200};
  seq.hrdBuffers = {300, 400};
  Vc1EntryPoint ep;
  ep.hrdFullness = {10, 20};
  Vc1Stream stream(seq, ep, {Frame(Ptype_I)});
  const std::string layout = Layout(stream.Sequence(), true);
  EXPECT_NE(layout.find("[8 0x808080]max_coded_width = 959 (1920)\n"), std::string::npos);
  // Compares everything from display_ext to the end of the text, so an extra line after the HRD
  // block would fail too. The frame rate's 2 and 1 are table codes and not a ratio, hence 25.00
  // and not 2.00. The display sizes 351 and 287 are builder defaults.
  EXPECT_EQ(From(layout, "[8 0x808080]display_ext"),
            "[8 0x808080]display_ext = 1\n"
            "[9 0x808080]disp_horiz_size = 351\n"
            "[9 0x808080]disp_vert_size = 287\n"
            "[9 0x808080]aspect_ratio_flag = 1\n"
            "[10 0x808080]aspect_ratio = 15\n"
            "[11 0x808080]aspect_horiz_size = 16\n"
            "[11 0x808080]aspect_vert_size = 9\n"
            "[9 0x808080]framerate_flag = 1\n"
            "[10 0x808080]framerateind = 0\n"
            "[11 0x808080]frameratenr = 2\n"
            "[11 0x808080]frameratedr = 1\n"
            "[10 0x808080]FrameRate = 25.00\n"
            "[9 0x808080]m_color_format_flag = 1\n"
            "[10 0x808080]color_prim = 1\n"
            "[10 0x808080]mransfer_char = 6\n"
            "[10 0x808080]matrix_coef = 1\n"
            "[8 0x808080]hrd_param_flag = 1\n"
            "[8 0x6464C8]hrd_parameters():\n"
            "[9 0x808080]hrd_num_leaky_buckets = 2\n"
            "[9 0x808080]bit_rate_exponent = 3\n"
            "[9 0x808080]buffer_size_exponent = 4\n"
            "[9 0x808080]hrd_rate[0] = 100    hrd_buffer[0] = 300\n"
            "[9 0x808080]hrd_rate[1] = 200    hrd_buffer[1] = 400\n");
  // The entry point shows one fullness per leaky bucket of its sequence.
  EXPECT_NE(Layout(stream.EntryPoint(), true)
                .find("[7 0x808080]quantizer = 0\n"
                      "[7 0x6464C8]hrd_fullness():\n"
                      "[8 0x808080]hrd_fullness[0] = 10\n"
                      "[8 0x808080]hrd_fullness[1] = 20\n"
                      "[7 0x808080]coded_size_flag = 0\n"),
            std::string::npos);
}

// The other form of the frame rate: framerateInd 1 replaces the numerator and denominator codes
// with a single exponent line.
TEST(Vc1Sequence, FrameRateFromItsExponent) {
  Vc1Seq seq;
  seq.displayExt = 1;
  seq.framerateFlag = 1;
  seq.framerateInd = 1;
  seq.frameRateExp = 31;  // (31 + 1) / 32 Hz
  Vc1Stream stream(seq, {}, {Frame(Ptype_I)});
  // The rate is padded to five characters, so 1.00 has two spaces before it while 25.00 has one.
  // The colour flag line after it shows that the frame rate block ends there.
  EXPECT_NE(Layout(stream.Sequence(), true)
                .find("[10 0x808080]framerateind = 1\n"
                      "[11 0x808080]framerate_exp = 31\n"
                      "[10 0x808080]FrameRate =  1.00\n"
                      "[9 0x808080]m_color_format_flag = 0\n"),
            std::string::npos);
}

// The main profile has a different field list from the advanced one, with no display extension or
// HRD lines.
TEST(Vc1Sequence, MainProfileShowsItsEighteenFields) {
  const std::vector<uint8_t> advanced = spl_test::Vc1StreamBytes({}, {}, {Frame(Ptype_I)});
  // The main profile header is put after a whole advanced stream, which makes it the second
  // sequence layer. NthOfKind counts from zero, so index 1 finds it.
  ParsedStream parsed(spl_test::Concat({advanced, spl_test::Vc1SimpleSequenceBytes(1)}));
  const CSyntaxElement* main = parsed.NthOfKind(kKindVC1SequenceLayer, 1);
  // Stops the test here, since the pointer is dereferenced just below.
  ASSERT_NE(main, nullptr);
  const std::string closed = Text(*main, false);
  // The first line is cut off because it starts with the header's address, which depends on how
  // long the advanced stream in front is.
  EXPECT_EQ(closed.substr(closed.find('\n') + 1), "profile = 1 (Main) \n");
  const std::string layout = Layout(*main, true);
  EXPECT_EQ(layout.substr(layout.find('\n') + 1),
            "[7 0x808080]profile = 1 (Main)\n"
            "[8 0x808080]res_sm = 0\n"
            "[8 0x808080]frmrtq_postproc = 3\n"
            "[8 0x808080]bitrtq_postproc = 31\n"
            "[8 0x808080]loopfilter = 1\n"
            "[8 0x808080]res_x8 = 0\n"
            "[8 0x808080]multires = 0\n"
            "[8 0x808080]res_fasttx = 1\n"
            "[8 0x808080]fastuvmc = 0\n"
            "[8 0x808080]extended_mv = 1\n"
            "[8 0x808080]dquant = 1\n"
            "[8 0x808080]vstransform = 1\n"
            "[8 0x808080]res_transtab = 1\n"
            "[8 0x808080]overlap = 0\n"
            "[8 0x808080]rangered = 0\n"
            "[8 0x808080]maxbframes = 2\n"
            "[8 0x808080]quantizer = 1\n"
            "[8 0x808080]finterpflag = 0\n"
            "[8 0x808080]res_rtm_flag = 1\n");
}

// Describes a header structure made by hand instead of one read from a stream. The closed text
// needs nothing but the profile, so that is the one field given a value.
TEST(Vc1Sequence, ProfilesOutsideTheTableReadUnknown) {
  VC1HdrSequenceLayer seq;
  seq.profile = Profile_Reserved;
  EXPECT_EQ(Text(CVC1HdrSequenceLayerElement(0, std::make_shared<VC1HdrSequenceLayer>(seq)), false),
            "0x00000000 Sequence Layer \n"
            "profile = 2 (Unknown) \n");
}

// ---------------------------------------------------------------- entry point

TEST(Vc1EntryPoint, ClosedAndOpenWithoutHrd) {
  Vc1EntryPoint ep;
  ep.brokenLink = 1;
  // The coded size flag lets the width and height through, and extendedMv below does the same for
  // extended_dmv. Without their flags these lines would be missing from the open text.
  ep.codedSize = 1;
  ep.codedWidth = 959;
  ep.codedHeight = 539;
  ep.extendedMv = 1;
  ep.extendedDmv = 1;
  ep.rangeMapYFlag = 1;
  ep.rangeMapY = 5;
  Vc1Stream stream({}, ep, {Frame(Ptype_I)});
  EXPECT_EQ(Text(stream.EntryPoint(), false),
            "0x0000000B Entry Point Layer \n"
            "broken_link = 1 \n");
  // Address 0x0B means that the default sequence layer in front takes 11 bytes. Unlike
  // max_coded_width, the coded width is shown as stored, with no pixel size in brackets. The line
  // extended_dmv follows the coded size and not extended_mv, because lines keep the order of the
  // bitstream.
  EXPECT_EQ(Layout(stream.EntryPoint(), true),
            "[0 0x000000]0x0000000B[0 0x9696FF]Entry Point Layer\n"
            "[7 0x808080]broken_link = 1\n"
            "[7 0x808080]closed_entry = 1\n"
            "[7 0x808080]panscan_flag = 0\n"
            "[7 0x808080]refdist_flag = 0\n"
            "[7 0x808080]loopfilter = 0\n"
            "[7 0x808080]fastuvmc = 0\n"
            "[7 0x808080]extended_mv = 1\n"
            "[7 0x808080]dquant = 0\n"
            "[7 0x808080]vstransform = 0\n"
            "[7 0x808080]overlap = 0\n"
            "[7 0x808080]quantizer = 0\n"
            "[7 0x808080]coded_size_flag = 1\n"
            "[8 0x808080]coded_width = 959\n"
            "[8 0x808080]coded_height = 539\n"
            "[8 0x808080]extended_dmv = 1\n"
            "[7 0x808080]range_mapy_flag = 1\n"
            "[8 0x808080]range_mapy = 5\n"
            "[7 0x808080]range_mapuv_flag = 0\n");
}

// ---------------------------------------------------------------- the headers a unit was read with

TEST(Vc1Context, APictureKeepsTheSequenceLayerItWasReadWith) {
  const Vc1Seq progressive;
  const Vc1Seq interlaced = Interlaced();
  const Vc1EntryPoint ep;
  // A complete progressive stream, then a bare interlaced sequence layer, then one
  // frame-interlaced picture with no entry point of its own. The last picture must be built with
  // the same sequence as the header before it, since the sequence decides which bits a picture
  // header has.
  ParsedStream parsed(spl_test::Concat({spl_test::Vc1StreamBytes(progressive, ep, {Frame(Ptype_I)}),
                                        spl_test::Vc1SequenceBytes(interlaced),
                                        spl_test::Vc1PictureBytes(interlaced, ep, Frame(Ptype_I, 2))}));
  const auto pictures = parsed.All<CVC1HdrPictureLayerElement>();
  ASSERT_EQ(pictures.size(), 2u);
  // Both pictures are described after the whole stream has been parsed. The first has no fcm line
  // although the latest sequence layer is interlaced, so it is still described with the sequence
  // it was read with.
  EXPECT_EQ(Text(*pictures[0], false).find("fcm"), std::string::npos);
  EXPECT_NE(Text(*pictures[1], false).find("fcm = 2 (Frame-interlace)"), std::string::npos);
  // The entry point stays current across the new sequence layer.
  EXPECT_EQ(pictures[0]->context->entryPoint, pictures[1]->context->entryPoint);
  // These comparisons are of pointers: the entry point is one shared object, while each sequence
  // layer is an object of its own.
  EXPECT_NE(pictures[0]->context->sequenceLayer, pictures[1]->context->sequenceLayer);
}

TEST(Vc1Context, AnEntryPointKeepsTheHrdOfItsSequence) {
  Vc1Seq withHrd;
  withHrd.hrd = 1;
  withHrd.hrdRates = {1, 2};
  withHrd.hrdBuffers = {3, 4};
  Vc1EntryPoint full;
  full.hrdFullness = {5, 6};
  const Vc1Seq plain;
  const Vc1EntryPoint ep;
  // Two full streams in a row, the first with two leaky buckets and the second with none. Were the
  // first entry point described with the latest sequence, its fullness lines would be lost.
  ParsedStream parsed(spl_test::Concat({spl_test::Vc1StreamBytes(withHrd, full, {Frame(Ptype_I)}),
                                        spl_test::Vc1StreamBytes(plain, ep, {Frame(Ptype_I)})}));
  const auto entries = parsed.All<CVC1HdrEntryPointElement>();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_NE(Text(*entries[0], true).find("hrd_fullness[1] = 6"), std::string::npos);
  EXPECT_EQ(Text(*entries[1], true).find("hrd_fullness"), std::string::npos);
  // Pictures share their entry point's pair.
  const auto pictures = parsed.All<CVC1HdrPictureLayerElement>();
  ASSERT_EQ(pictures.size(), 2u);
  // Compares the context pointers themselves, so equal contents in two separate contexts would not
  // be enough.
  EXPECT_EQ(pictures[0]->context, entries[0]->context);
  EXPECT_EQ(pictures[1]->context, entries[1]->context);
}

// ---------------------------------------------------------------- carried in a program stream

TEST(Vc1InProgramStream, DescribesEveryHeaderAsTheBareStreamDoes) {
  Vc1Seq seq = Interlaced();
  seq.hrd = 1;
  seq.hrdRates = {7};
  seq.hrdBuffers = {8};
  Vc1EntryPoint ep;
  ep.hrdFullness = {9};
  std::vector<Vc1Picture> pictures;
  // Every third picture is a field pair. For i = 0, 3, 6 and so on up to 21, i % 8 gives 0, 3, 6,
  // 1, 4, 7, 2, 5, so all eight pair types occur once. The rest are frame-interlaced, P for odd i
  // and B for even.
  for (uint32_t i = 0; i < 24; ++i) {
    Vc1Picture p = i % 3 == 0 ? FieldPair(i % 8) : Frame(i % 2 ? Ptype_P : Ptype_B, 2);
    // Makes the pictures long enough for the stream to need many packets: 24 * 300 is already 7200
    // bytes, or at least fifteen payloads of 500.
    p.macroblockBytes = 300;
    pictures.push_back(p);
  }
  const std::vector<uint8_t> es = spl_test::Vc1StreamBytes(seq, ep, pictures);
  std::vector<uint8_t> file;
  // Cuts the stream every 500 bytes without regard to where headers start, so headers fall at
  // varying places within the packets. The last payload is whatever remains. Each piece gets its
  // own pack header, whose clock value grows with the offset.
  for (size_t at = 0; at < es.size(); at += 500) {
    const std::vector<uint8_t> payload(es.begin() + static_cast<std::ptrdiff_t>(at),
                                       es.begin() + static_cast<std::ptrdiff_t>(std::min(es.size(), at + 500)));
    file = spl_test::Concat({file, spl_test::PackHeader(static_cast<int64_t>(at)), spl_test::PesPacket(0xFD, payload)});
  }
  // Collects the open texts of the VC-1 headers in stream order. Other kinds are passed over,
  // because the program stream adds elements that the bare stream lacks.
  const auto texts = [](const ParsedStream& parsed) {
    std::vector<std::string> out;
    for (int64_t i = 0; i < parsed.store.Count(); ++i) {
      const int32_t kind = parsed.store.GetKind(i);
      // The 11 characters dropped are the address, such as 0x00000012, and the space after it.
      // Addresses differ between the two files because of the packet headers.
      if (kind == kKindVC1EntryPoint || kind == kKindVC1PictureLayer || kind == kKindVC1SequenceLayer)
        out.push_back(Text(*parsed.store.GetElement(i), true).substr(11));
    }
    return out;
  };
  ParsedStream bare(es);
  ParsedStream carried(file);
  const std::vector<std::string> expected = texts(bare);
  // One sequence layer, one entry point and 24 pictures, a field pair counting as one. Without
  // this check two empty lists would compare as equal.
  ASSERT_EQ(expected.size(), 2u + 24u);
  EXPECT_EQ(texts(carried), expected);
}

}  // namespace
