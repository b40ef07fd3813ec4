// MPEG-1/2 video elements: their exact texts, colours and indents, closed
// and open, from the committed streams and from headers built to show the
// rarer branches; and the numbering of groups of pictures and pictures
// against FFmpeg's frame list.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analyser/model/analysis_session.h"
#include "analyser/model/tests/parsed_stream.h"
#include "analyser/model/ves_elements.h"
#include "tests/support/test_data.h"

namespace {

using namespace SPL_VES;
using model_test::Text;
using model_test::ParsedStream;

// ---------------------------------------------------------------- golden texts

struct GoldenCase {
  // Used as the suffix of the generated test name, so it must be unique within the suite and hold
  // only letters, digits and underscores, as GoogleTest requires.
  const char* name;
  const char* file;
  int32_t kind;
  // Counted from zero among the elements of that kind: `SecondGopClosed` asks for 1 and gets the
  // group numbered #1.
  int occurrence;
  bool open;
  // One space follows each run of a line, including the last, which is why the lines end in " \n".
  // A picture title shows two spaces before "#" because its third run itself begins with a space.
  const char* text;
};

// Ties one element of a committed stream to its full text, so a change to any label, value, space
// or line order in that element shows up here.
class VesGolden : public testing::TestWithParam<GoldenCase> {};

// Parses the whole file for each case, then picks the element by kind and occurrence. Offsets and
// group or picture numbers in the text therefore come from real parsing, not from values set by
// hand.
TEST_P(VesGolden, DescribesTheElementExactly) {
  const GoldenCase& c = GetParam();
  ParsedStream parsed(c.file);
  const CSyntaxElement* element = parsed.NthOfKind(c.kind, c.occurrence);
  // Must stop the test here, since the next step dereferences the pointer.
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(Text(*element, c.open), c.text);
}

// Shared by the closed and open cases, because a sequence header prints the same lines in both
// states. The bit rate in brackets is the coded value times 400: 262143 * 400 = 104857200.
constexpr const char* kSeqHdr =
    "0x00000000 Sequence Header \n"
    "horizontal_size_value = 352 \n"
    "vertical_size_value = 288 \n"
    "aspect_ratio_information = 1 (1.000000) \n"
    "frame_rate_code = 3 (25.000000) \n"
    "bit_rate_value = 262143 (104857200) \n"
    "marker_bit = 1 \n"
    "vbv_buffer_size = 3 \n"
    "constrained_parameters_flag = 0 \n"
    "load_intra_quantiser_matrix  = 0 \n"
    "load_non_intra_quantiser_matrix  = 0 \n";

// The offsets follow from the header sizes. In `ves_mpeg2.m2v` the sequence header takes 12 bytes,
// its extension 10 and the group header 8, so the extension sits at 0x0C and the first picture at
// 12 + 10 + 8 = 0x1E. The MPEG-1 stream has no sequence extension, so its first group is already
// at 0x0C. Re-encoding a stream can move these offsets and change the expected texts.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, VesGolden,
    testing::Values(
        GoldenCase{"SequenceHeader", "ves_mpeg2.m2v", kKindVESSeqHdr, 0, false, kSeqHdr},
        GoldenCase{"SequenceHeaderOpenIsTheSame", "ves_mpeg2.m2v", kKindVESSeqHdr, 0, true, kSeqHdr},
        GoldenCase{"SequenceHeaderWithMatrices", "ves_mpeg2_matrices.m2v", kKindVESSeqHdr, 0, false,
                   "0x00000000 Sequence Header \n"
                   "horizontal_size_value = 352 \n"
                   "vertical_size_value = 288 \n"
                   "aspect_ratio_information = 1 (1.000000) \n"
                   "frame_rate_code = 3 (25.000000) \n"
                   "bit_rate_value = 262143 (104857200) \n"
                   "marker_bit = 1 \n"
                   "vbv_buffer_size = 3 \n"
                   "constrained_parameters_flag = 0 \n"
                   "load_intra_quantiser_matrix  = 1 \n"
                   "load_non_intra_quantiser_matrix  = 1 \n"},
        GoldenCase{"SequenceExtensionClosed", "ves_mpeg2.m2v", kKindVESSeqExt, 0, false,
                   "0x0000000C Sequence Extention \n"
                   "profile_and_level_indication = 72 (Main@Main) \n"},
        GoldenCase{"SequenceExtensionOpen", "ves_mpeg2_422.m2v", kKindVESSeqExt, 0, true,
                   "0x0000000C Sequence Extention \n"
                   "profile_and_level_indication = 133 (422@Main) \n"
                   "progressive_sequence  = 1 \n"
                   "chroma_format = 2 (4:2:2) \n"
                   "horizontal_size_extension = 0 \n"
                   "vertical_size_extension = 0 \n"
                   "bit_rate_extension = 0 \n"
                   "marker_bit = 1 \n"
                   "vbv_buffer_size_extension = 0 \n"
                   "low_delay = 0 \n"
                   "frame_rate_extension_n = 0 \n"
                   "frame_rate_extension_d = 0 \n"},
        GoldenCase{"SecondGopClosed", "ves_mpeg2.m2v", kKindVESGop, 1, false,
                   "0x0001529B Group of Picture Header #1 \n"
                   "time = 0:0:0:10  \n"},
        GoldenCase{"FirstGopOpen", "ves_mpeg1.m1v", kKindVESGop, 0, true,
                   "0x0000000C Group of Picture Header #0 \n"
                   "time = 0:0:0:0  \n"
                   "closed_gop = 1 \n"
                   "broken_link = 0 \n"},
        GoldenCase{"IPictureClosed", "ves_mpeg2.m2v", kKindVESPictureHdr, 0, false,
                   "0x0000001E Picture Header - I Frame  # 0 \n"
                   "temporal_reference = 0 \n"},
        GoldenCase{"IPictureOpen", "ves_mpeg2.m2v", kKindVESPictureHdr, 0, true,
                   "0x0000001E Picture Header - I Frame  # 0 \n"
                   "temporal_reference = 0 \n"
                   "picture_coding_type = 1 \n"
                   "vbv_delay = 65535 \n"},
        GoldenCase{"PPictureOpen", "ves_mpeg2.m2v", kKindVESPictureHdr, 1, true,
                   "0x000031B7 Picture Header - P Frame  # 1 \n"
                   "temporal_reference = 3 \n"
                   "picture_coding_type = 2 \n"
                   "vbv_delay = 65535 \n"
                   "full_pel_forward_vector = 0 \n"
                   "forward_f_code = 7 \n"},
        GoldenCase{"BPictureOpen", "ves_mpeg2.m2v", kKindVESPictureHdr, 2, true,
                   "0x00006476 Picture Header - B Frame  # 2 \n"
                   "temporal_reference = 1 \n"
                   "picture_coding_type = 3 \n"
                   "vbv_delay = 65535 \n"
                   "full_pel_forward_vector = 0 \n"
                   "forward_f_code = 7 \n"
                   "full_pel_backward_vector = 0 \n"
                   "backward_f_code = 7 \n"},
        GoldenCase{"PictureCodingExtensionClosed", "ves_mpeg2.m2v", kKindVESPictureCodingExt, 0, false,
                   "0x00000026 Picture Coding Extention \n"
                   "f_code[0][0] = 15 \n"},
        GoldenCase{"InterlacedPictureCodingExtensionOpen", "ves_mpeg2_interlaced.m2v", kKindVESPictureCodingExt, 0,
                   true,
                   "0x00000026 Picture Coding Extention \n"
                   "f_code[0][0] = 15 \n"
                   "f_code[0][1] = 15 \n"
                   "f_code[1][0] = 15 \n"
                   "f_code[1][1] = 15 \n"
                   "intra_dc_precision = 0 \n"
                   "picture_structure = 3 (Frame picture) \n"
                   "top_field_first = 1 \n"
                   "frame_pred_frame_dct = 0 \n"
                   "concealment_motion_vectors = 0 \n"
                   "q_scale_type = 0 \n"
                   "intra_vlc_format = 0 \n"
                   "alternate_scan = 0 \n"
                   "repeat_first_field = 0 \n"
                   "chroma_420_type = 0 \n"
                   "progressive_frame = 0 \n"
                   "composite_display_flag = 0 \n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The sequence display extension and user data are not in the committed
// streams (FFmpeg writes them only on request): built headers show them.
TEST(VesGolden, SequenceDisplayExtensionWithColourDescription) {
  // Each field is filled in because each one is printed: this element lists its fields even when
  // closed, and the three colour values appear because `colour_description` is set.
  VESHdrSeqDisplayExt h;
  h.video_format = 5;
  h.colour_description = 1;
  h.colour_primaries = 1;
  h.transfer_characteristics = 1;
  h.matrix_coefficients = 1;
  h.display_horizontal_size = 720;
  h.marker_bit = 1;
  h.display_vertical_size = 576;
  EXPECT_EQ(Text(CVESHdrSeqDisplayExtElement(0x1234, h), false),
            "0x00001234 Sequence Display Extention \n"
            "video_format = 5 \n"
            "colour_description = 1 \n"
            "colour_primaries = 1 \n"
            "transfer_characteristics = 1 \n"
            "matrix_coefficients = 1 \n"
            "display_horizontal_size = 720 \n"
            "marker_bit = 1 \n"
            "display_vertical_size = 576 \n");
}

// The offset lies just above 4 GiB, so a position cut to 32 bits would print 0x00000010. Eight hex
// digits are a minimum width, not a limit: this one needs nine. Open is passed as true to show
// that opening adds no lines.
TEST(VesGolden, UserDataIsOneLine) {
  EXPECT_EQ(Text(CVESHdrUserDataElement(0x100000000LL + 16, VESHdrUserData()), true),
            "0x100000010 User Data {} \n");
}

// ---------------------------------------------------------------- line counts and names

struct LinesCase {
  const char* name;
  // A plain function pointer rather than a ready element: test parameters have to be copyable and
  // a `unique_ptr` is not. Each case thus builds and owns a fresh element, so the open state set
  // by one cannot reach another.
  std::unique_ptr<CSyntaxElement> (*make)();
  bool open;
  // Includes the title line.
  int lines;
};

// Sets just the coding type, which decides the title, its colour and which fields are listed.
// Tests using this header should not check the values of its other fields.
VESPictureHdr Picture(int32_t type) {
  VESPictureHdr h;
  h.picture_coding_type = type;
  return h;
}

// The flag decides whether the five composite display fields are listed; a test that reads their
// values has to fill them in itself, as `CompositeDisplayFieldsAreOneLevelDown` does.
VESPictureCodingExt CodingExt(bool composite) {
  VESPictureCodingExt h;
  h.composite_display_flag = composite;
  return h;
}

// The flag decides whether the three colour fields are listed between `colour_description` and the
// display size.
VESHdrSeqDisplayExt DisplayExt(bool colour) {
  VESHdrSeqDisplayExt h;
  h.colour_description = colour;
  return h;
}

// The type is a template argument so that each instance is an ordinary function whose address fits
// `LinesCase::make`, with no state to carry.
template <int32_t kType>
std::unique_ptr<CSyntaxElement> MakePicture() {
  return std::make_unique<CVESPictureHdrElement>(0, Picture(kType), 0);
}
template <bool kComposite>
std::unique_ptr<CSyntaxElement> MakeCodingExt() {
  return std::make_unique<CVESPictureCodingExtElement>(0, CodingExt(kComposite));
}
template <bool kColour>
std::unique_ptr<CSyntaxElement> MakeDisplayExt() {
  return std::make_unique<CVESHdrSeqDisplayExtElement>(0, DisplayExt(kColour));
}
// The makers from here on need no template argument, as the line counts of these elements are
// tested with default headers.
std::unique_ptr<CSyntaxElement> MakeGop() { return std::make_unique<CVESGopElement>(0, VESGop(), 0); }
std::unique_ptr<CSyntaxElement> MakeSeqExt() { return std::make_unique<CVESSeqExtElement>(0, VESSeqExt()); }
std::unique_ptr<CSyntaxElement> MakeUserData() {
  return std::make_unique<CVESHdrUserDataElement>(0, VESHdrUserData());
}

class VesLines : public testing::TestWithParam<LinesCase> {};

// Asks the element for its count without describing it. The figure has to agree with the lines
// `Describe` produces; the 22 lines of an open composite extension are checked from that side too,
// in `VesFields`.
TEST_P(VesLines, CountsTheLinesOfTheOpenOrClosedForm) {
  const std::unique_ptr<CSyntaxElement> e = GetParam().make();
  e->SetOpen(GetParam().open);
  EXPECT_EQ(e->GetLineCount(), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Elements, VesLines,
    testing::Values(LinesCase{"BPictureClosed", &MakePicture<Picture_B>, false, 2},
                    LinesCase{"BPictureOpen", &MakePicture<Picture_B>, true, 8},
                    LinesCase{"PPictureOpen", &MakePicture<Picture_P>, true, 6},
                    LinesCase{"IPictureOpen", &MakePicture<Picture_I>, true, 4},
                    LinesCase{"DPictureOpen", &MakePicture<Picture_D>, true, 4},
                    LinesCase{"CodingExtensionClosed", &MakeCodingExt<false>, false, 2},
                    LinesCase{"CodingExtensionOpen", &MakeCodingExt<false>, true, 17},
                    LinesCase{"CompositeCodingExtensionOpen", &MakeCodingExt<true>, true, 22},
                    LinesCase{"DisplayExtensionWithoutColour", &MakeDisplayExt<false>, false, 6},
                    LinesCase{"DisplayExtensionWithColour", &MakeDisplayExt<true>, true, 9},
                    LinesCase{"GopClosed", &MakeGop, false, 2},
                    LinesCase{"GopOpen", &MakeGop, true, 4},
                    LinesCase{"SequenceExtensionClosed", &MakeSeqExt, false, 2},
                    LinesCase{"UserDataOpen", &MakeUserData, true, 1}),
    [](const auto& info) { return std::string(info.param.name); });

struct ProfileCase {
  // Printed in decimal as it stands; 0x48 gives 72.
  uint8_t indication;
  // Profile and level are given apart from the indication, since the names in brackets are looked
  // up from these two and not worked out from the byte.
  int32_t profile;
  int32_t level;
  const char* line;
};

class VesProfileLine : public testing::TestWithParam<ProfileCase> {};

// Fills the header directly instead of parsing one, which lets a case hand over values beyond both
// ends of the tables, such as profile 99 and level -1. Both have to come out as "Unknown" rather
// than index a table.
TEST_P(VesProfileLine, NamesProfileAndLevelFromTheLibrarysTables) {
  VESSeqExt h;
  h.profile_and_level_indication = GetParam().indication;
  h.profile = GetParam().profile;
  h.level = GetParam().level;
  CTextBlock block;
  CVESSeqExtElement(0, h).Describe(block);
  // No `SetOpen` call comes first: a new element starts closed, so there is just the title and the
  // profile line.
  ASSERT_EQ(block.LineCount(), 2u);
  EXPECT_EQ(block.Lines()[1].Runs()[0].Text(), GetParam().line);
}

// The library reads the escape bit as the standard does: 0x85 is 4:2:2
// profile at main level, 0x82 at high level.
INSTANTIATE_TEST_SUITE_P(
    Indications, VesProfileLine,
    testing::Values(ProfileCase{0x48, Profile_Main, Level_Main, "profile_and_level_indication = 72 (Main@Main)"},
                    ProfileCase{0x85, Profile_422, Level_Main, "profile_and_level_indication = 133 (422@Main)"},
                    ProfileCase{0x82, Profile_422, Level_High, "profile_and_level_indication = 130 (422@High)"},
                    ProfileCase{0x14, Profile_High, Level_High, "profile_and_level_indication = 20 (High@High)"},
                    ProfileCase{0x5A, Profile_Simple, Level_Low, "profile_and_level_indication = 90 (Simple@Low)"},
                    ProfileCase{0x8E, Profile_MultiView, Level_Low,
                                "profile_and_level_indication = 142 (Multi-view@Low)"},
                    ProfileCase{0x00, Profile_Other, Level_Other, "profile_and_level_indication = 0 (Unknown@Unknown)"},
                    // Values no header gives still name nothing out of the tables.
                    ProfileCase{0xFF, 99, -1, "profile_and_level_indication = 255 (Unknown@Unknown)"}));

struct FrameRateCase {
  // Has to fit in four bits, because it shares a byte with the aspect ratio code.
  uint8_t code;
  const char* line;
};

class VesFrameRateLine : public testing::TestWithParam<FrameRateCase> {};

// Goes through `Parse`, unlike the profile test, so the rate is derived from the code by the
// library. The fractional rates are expected as rounded decimals: code 1 prints 23.976000, not the
// 23.976024 that 24000/1001 would give.
TEST_P(VesFrameRateLine, PrintsTheRateAsTheStandardsTableWritesIt) {
  // 352x288, square samples, the frame rate code, then bit rate, marker and
  // buffer size.
  const uint8_t rate = static_cast<uint8_t>(0x10 | GetParam().code);
  // After the start code, 0x16 0x01 0x20 splits into two 12-bit sizes, 0x160 = 352 and 0x120 =
  // 288. The bits of FF FF and the top two of E0 make the 18-bit rate, the next bit is the marker,
  // and the zeros that remain leave both matrix flags clear, so no matrices have to follow and 12
  // bytes are a whole header.
  const std::vector<uint8_t> bytes = {0x00, 0x00, 0x01, 0xB3, 0x16, 0x01, 0x20, rate, 0xFF, 0xFF, 0xE0, 0x00};
  VESSeqHdr h;
  h.Parse(bytes.data(), static_cast<uint32_t>(bytes.size()));
  // Shows that the bytes were read as intended before the text is judged, so a parsing failure is
  // not mistaken for a formatting one.
  ASSERT_EQ(h.frame_rate_code, GetParam().code);
  CTextBlock block;
  CVESSeqHdrElement(0, h).Describe(block);
  ASSERT_GE(block.LineCount(), 5u);
  EXPECT_EQ(block.Lines()[4].Runs()[0].Text(), GetParam().line);
}

// Code 9 has no rate in the standard's table and is expected to print as zero.
INSTANTIATE_TEST_SUITE_P(Codes, VesFrameRateLine,
                         testing::Values(FrameRateCase{1, "frame_rate_code = 1 (23.976000)"},
                                         FrameRateCase{2, "frame_rate_code = 2 (24.000000)"},
                                         FrameRateCase{4, "frame_rate_code = 4 (29.970000)"},
                                         FrameRateCase{7, "frame_rate_code = 7 (59.940000)"},
                                         FrameRateCase{8, "frame_rate_code = 8 (60.000000)"},
                                         FrameRateCase{9, "frame_rate_code = 9 (0.000000)"}),
                         [](const auto& info) { return "Code" + std::to_string(info.param.code); });

TEST(VesFields, BitRateExtensionShowsAllTwelveBits) {
  VESSeqExt h;
  // Needs more than eight bits: 0x123 is 291, while a value cut to one byte would print 0x23 = 35.
  h.bit_rate_extension = 0x123;
  CVESSeqExtElement e(0, h);
  e.SetOpen(true);
  CTextBlock block;
  e.Describe(block);
  ASSERT_GE(block.LineCount(), 7u);
  EXPECT_EQ(block.Lines()[6].Runs()[0].Text(), "bit_rate_extension = 291");
}

// The values differ from field to field where their ranges allow, so that most swapped fields
// would show in the text.
TEST(VesFields, CompositeDisplayFieldsAreOneLevelDown) {
  VESPictureCodingExt h = CodingExt(true);
  h.v_axis = 1;
  h.field_sequence = 5;
  h.sub_carrier = 1;
  h.burst_amplitude = 100;
  h.sub_carrier_phase = 200;
  CVESPictureCodingExtElement e(0, h);
  e.SetOpen(true);
  CTextBlock block;
  e.Describe(block);
  ASSERT_EQ(block.LineCount(), 22u);
  const char* expected[] = {"v_axis = 1", "field_sequence = 5", "sub_carrier = 1", "burst_amplitude = 100",
                            "sub_carrier_phase = 200"};
  for (size_t i = 0; i < 5; ++i) {
    const CTextRun& run = block.Lines()[17 + i].Runs()[0];
    EXPECT_EQ(run.Text(), expected[i]);
    EXPECT_EQ(run.Indent(), 8);
    EXPECT_EQ(run.Colour(), 0xB46464u);
  }
  EXPECT_EQ(block.Lines()[16].Runs()[0].Indent(), 7);
}

// ---------------------------------------------------------------- colours and indents

struct PictureTitleCase {
  int32_t type;
  const char* title;
  // A `COLORREF` is laid out as 0x00BBGGRR, so 0x0000FF is red and 0xFF0000 is blue.
  COLORREF colour;
};

class VesPictureTitle : public testing::TestWithParam<PictureTitleCase> {};

// Position 188 is 0xBC, which shows the zero padding of the offset, and 41 is an arbitrary picture
// number. Address, name and number are separate runs, as each has its own colour: black, the
// colour of the coding type, and the colour of the fields.
TEST_P(VesPictureTitle, ColoursTheTitleByCodingTypeAndTheNumberAlike) {
  CVESPictureHdrElement e(188, Picture(GetParam().type), 41);
  e.SetOpen(true);
  CTextBlock block;
  e.Describe(block);
  const std::vector<CTextRun>& title = block.Lines()[0].Runs();
  ASSERT_EQ(title.size(), 3u);
  EXPECT_EQ(title[0].Text(), "0x000000BC");
  EXPECT_EQ(title[0].Colour(), 0u);
  EXPECT_EQ(title[1].Text(), GetParam().title);
  EXPECT_EQ(title[1].Colour(), GetParam().colour);
  EXPECT_EQ(title[2].Text(), " # 41");
  EXPECT_EQ(title[2].Colour(), 0xB46464u);
  for (const CTextRun& run : title) EXPECT_EQ(run.Indent(), 0);
  for (size_t i = 1; i < block.LineCount(); ++i) {
    const CTextRun& run = block.Lines()[i].Runs()[0];
    EXPECT_EQ(run.Colour(), 0xB46464u) << run.Text();
    // Fields of P and B pictures only are one level down.
    EXPECT_EQ(run.Indent(), i >= 4 ? 8 : 7) << run.Text();
  }
}

// Types 0 and 7 stand on either side of the named range 1 to 4 and share the grey of D pictures.
INSTANTIATE_TEST_SUITE_P(Types, VesPictureTitle,
                         testing::Values(PictureTitleCase{1, "Picture Header - I Frame", 0x0000FF},
                                         PictureTitleCase{2, "Picture Header - P Frame", 0xFF0000},
                                         PictureTitleCase{3, "Picture Header - B Frame", 0x00C800},
                                         PictureTitleCase{4, "Picture Header - D Frame", 0x646464},
                                         PictureTitleCase{0, "Picture Header - UNKNOWN FRAME", 0x646464},
                                         PictureTitleCase{7, "Picture Header - UNKNOWN FRAME", 0x646464}));

TEST(VesColours, EveryKindColoursItsTitleAndFieldsAndIndentsTheFields) {
  ParsedStream parsed("ves_mpeg2.m2v");
  // Picture headers are left out: their title has three runs and a colour that depends on the
  // type, which `VesPictureTitle` covers.
  const std::map<int32_t, COLORREF> colours = {{kKindVESSeqHdr, 0xC80000},
                                               {kKindVESSeqExt, 0xC80000},
                                               {kKindVESGop, 0xC80000},
                                               {kKindVESPictureCodingExt, 0xB46464}};
  for (const auto& [kind, colour] : colours) {
    const CSyntaxElement* e = parsed.NthOfKind(kind, 0);
    ASSERT_NE(e, nullptr) << kind;
    CTextBlock block;
    // The finder returns a const pointer, but opening an element changes it. The element is closed
    // again straight after `Describe`, before any assertion can leave the test.
    const_cast<CSyntaxElement*>(e)->SetOpen(true);
    e->Describe(block);
    const_cast<CSyntaxElement*>(e)->SetOpen(false);
    const auto& title = block.Lines()[0].Runs();
    // Offset and name only. A group's number is part of its name run, so it takes the title
    // colour, unlike the number of a picture.
    ASSERT_EQ(title.size(), 2u);
    EXPECT_EQ(title[0].Colour(), 0u);
    EXPECT_EQ(title[1].Colour(), colour) << kind;
    for (size_t i = 1; i < block.LineCount(); ++i) {
      ASSERT_EQ(block.Lines()[i].Runs().size(), 1u);
      EXPECT_EQ(block.Lines()[i].Runs()[0].Colour(), colour) << kind << " line " << i;
      EXPECT_EQ(block.Lines()[i].Runs()[0].Indent(), 7) << kind << " line " << i;
    }
  }
}

// ---------------------------------------------------------------- numbering against FFmpeg

class VesNumbering : public testing::TestWithParam<const char*> {};

// Checks the numbering against an independent decoder: elements come in stream order, so FFmpeg's
// frames are first brought into the same order and then compared one by one. Numbers run on
// through the whole stream and do not restart at each group.
TEST_P(VesNumbering, CountsGroupsAndPicturesAsFFmpegDecodesThem) {
  ParsedStream parsed(GetParam());
  // FFmpeg's frames in coding order, and how many start a group (key frames).
  auto rows = test_support::ReadCsv(std::string(GetParam()) + ".frames.csv");
  // The first row is the header, so this asks for at least one frame. With the size check below,
  // it also makes `pictures.back()` and `frames.size() - 1` valid.
  ASSERT_GT(rows.size(), 1u);
  const auto& head = rows[0];
  // Columns are found by name, so their order in the CSV file does not matter.
  const size_t type = std::find(head.begin(), head.end(), "pict_type") - head.begin();
  const size_t coded = std::find(head.begin(), head.end(), "coded_picture_number") - head.begin();
  const size_t key = std::find(head.begin(), head.end(), "key_frame") - head.begin();
  std::vector<std::vector<std::string>> frames(rows.begin() + 1, rows.end());
  // B pictures are coded after the later picture they refer to, so display order and coding order
  // differ: in `ves_mpeg2.m2v` the second coded picture is a P with temporal reference 3, followed
  // by a B with 1. The comparison is numeric because as text "10" would sort before "2".
  std::sort(frames.begin(), frames.end(),
            [&](const auto& a, const auto& b) { return std::stoi(a[coded]) < std::stoi(b[coded]); });
  // Serves as the expected number of groups, which holds for streams where each group header comes
  // with exactly one key frame.
  const auto keyFrames = std::count_if(frames.begin(), frames.end(), [&](const auto& f) { return f[key] == "1"; });

  const auto pictures = parsed.All<CVESPictureHdrElement>();
  const auto gops = parsed.All<CVESGopElement>();
  // Has to stop the test on a mismatch, as the loop indexes `frames` by picture. It also relies on
  // one picture header per frame; a frame coded as two field pictures would have two.
  ASSERT_EQ(pictures.size(), frames.size());
  EXPECT_EQ(static_cast<int64_t>(gops.size()), keyFrames);
  // Indexed by `picture_coding_type`; a value outside 1 to 4 is mapped to entry 0, so it cannot
  // read past the table.
  const char* const kTypes[] = {"?", "I", "P", "B", "D"};
  for (size_t i = 0; i < pictures.size(); ++i) {
    EXPECT_EQ(pictures[i]->number, static_cast<int64_t>(i));
    const int32_t coding = pictures[i]->header.picture_coding_type;
    EXPECT_EQ(kTypes[coding >= 1 && coding <= 4 ? coding : 0], frames[i][type]) << "picture " << i;
  }
  for (size_t i = 0; i < gops.size(); ++i) EXPECT_EQ(gops[i]->number, static_cast<int64_t>(i));
  CTextBlock block;
  // Run 2 of the title is the number, so the displayed text is checked as well as the field: the
  // last of N pictures shows N - 1.
  pictures.back()->Describe(block);
  EXPECT_EQ(block.Lines()[0].Runs()[2].Text(), " # " + std::to_string(frames.size() - 1));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, VesNumbering,
                         testing::Values("ves_mpeg2.m2v", "ves_mpeg2_interlaced.m2v", "ves_mpeg2_422.m2v",
                                         "ves_mpeg2_matrices.m2v", "ves_mpeg1.m1v"),
                         [](const auto& info) {
                           // "ves_mpeg2_422.m2v" -> "Mpeg2422"
                           std::string name;
                           // Starts after the "ves_" prefix, so `p[-1]` is valid from the first
                           // character and is an underscore there, which gives the capital M.
                           // Underscores are dropped and the letter after one is raised, while
                           // digits pass unchanged. The extension is cut off, so two streams that
                           // differ only in it would get the same test name, which GoogleTest
                           // rejects.
                           for (const char* p = info.param + 4; *p && *p != '.'; ++p)
                             if (*p != '_') name += (p[-1] == '_') ? static_cast<char>(std::toupper(*p)) : *p;
                           return name;
                         });

}  // namespace
