// The sequence-level dumps: sequence header, sequence extension and
// sequence display extension.

#include <fmt/format.h>

#include "mainprog/views/avc/avc_value_shows.h"
#include "mainprog/views/tree/nested_lines.h"
#include "mainprog/views/mpeg2/mpeg2_frame_rates.h"
#include "mainprog/views/mpeg2/mpeg2_header_dumpers.h"
#include "mainprog/views/mpeg2/mpeg2_value_shows.h"
#include "mainprog/views/names/syntax_value_names.h"

using namespace mpeg2_records;
using namespace syntax_show;
using mpeg2_show::Fixed;
using mpeg2_show::MarkerBit;

namespace {

// These texts sit at namespace scope because Fixed takes its text as a reference template
// parameter, and such an argument must have static storage duration.
constexpr std::string_view kSequenceHeaderCode = "000001B3";
constexpr std::string_view kExtensionStartCode = "000001B5";
constexpr std::string_view kSequenceExtensionId = "0001";
constexpr std::string_view kDisplayExtensionId = "0010";
constexpr std::string_view kYes = "yes";
constexpr std::string_view kNo = "no";

// Sequence header

using SH = Mpeg2SequenceHeaderRecord;

// Codes 1 to 8 get their rate, rounded to two decimals, as the name beside the number: 4 shows as
// "4 (29.97)" and 1 as "1 (23.98)". Any other code, such as 0 or 9, has no rate to name and shows
// as the bare number.
void FrameRateCode(SyntaxTree& tree, TreeHandle item, const SH& sh, bool present) {
  const int code = sh.frame_rate_code;
  if (code >= 1 && code <= 8)
    tree.SetValueName(item, code, fmt::format("{:.2f}", Mpeg2FrameRate(code)), present);
  else
    tree.SetInt(item, code, present);
}

// This predicate and the next are each used twice: as the condition of an "if" line in the table,
// and in UpdateMore as the present flag of the 64 matrix lines. Sharing them keeps a construct and
// its children from disagreeing about whether the matrix was sent.
bool LoadIntra(const SH& sh) { return sh.load_intra_quantiser_matrix != 0; }
bool LoadNonIntra(const SH& sh) { return sh.load_non_intra_quantiser_matrix != 0; }

// Each entry gives depth, text, kind, the condition under which the line applies (null for a line
// without one) and the function that shows the value. The bit rate is shown with its product by
// 400, so 1000 reads "1000 (400000)". The marker bit shows a constant 1 and not a field of the
// record. The two "if" lines have no children here, because BuildMore adds the matrix elements
// under them.
constexpr auto kSequenceHeaderLines = Nest<SH>({
    {0, "sequence_header_code", kElement, nullptr, &Fixed<SH, kSequenceHeaderCode>},
    {0, "horizontal_size_value", kElement, nullptr, &Int<&SH::horizontal_size_value>},
    {0, "vertical_size_value", kElement, nullptr, &Int<&SH::vertical_size_value>},
    {0, "aspect_ratio_information", kElement, nullptr,
     &Named<&SH::aspect_ratio_information, syntax_names::Mpeg2AspectRatioNames>},
    {0, "frame_rate_code", kElement, nullptr, &FrameRateCode},
    {0, "bit_rate_value", kElement, nullptr, &avc_show::Pair<&SH::bit_rate_value, 0, 400>},
    {0, "marker_bit", kElement, nullptr, &MarkerBit<SH>},
    {0, "vbv_buffer_size_value", kElement, nullptr, &Int<&SH::vbv_buffer_size_value>},
    {0, "constrained_parameters_flag", kElement, nullptr, &Int<&SH::constrained_parameters_flag>},
    {0, "load_intra_quantiser_matrix", kElement, nullptr, &Bool<&SH::load_intra_quantiser_matrix>},
    {0, "if (load_intra_quantiser_matrix)", kConstruct, &LoadIntra, nullptr},
    {0, "load_non_intra_quantiser_matrix", kElement, nullptr, &Bool<&SH::load_non_intra_quantiser_matrix>},
    {0, "if (load_non_intra_quantiser_matrix)", kConstruct, &LoadNonIntra, nullptr},
});
// The positions are found by text at compile time, so lines can be added or moved in the table
// without touching these constants. The text must match the table entry exactly.
constexpr int kIfIntra = LineIndex(kSequenceHeaderLines, "if (load_intra_quantiser_matrix)");
constexpr int kIfNonIntra = LineIndex(kSequenceHeaderLines, "if (load_non_intra_quantiser_matrix)");
// Rewording an "if" line in only one place stops the build here, before BuildMore could ask for an
// item at a negative index.
static_assert(kIfIntra >= 0 && kIfNonIntra >= 0);

// Sequence extension

using SE = Mpeg2SequenceExtensionRecord;

// The bits above the low four select the profile and the low four the level: 72 is 0x48, profile 4
// and level 8, shown as "72 (Main:Main)". Profile 9 in 0x9F is out of range and reads "incorrect".
// A negative value keeps its sign through the shift, so -1 is "incorrect" too.
void ProfileAndLevel(SyntaxTree& tree, TreeHandle item, const SE& se, bool present) {
  const int value = se.profile_and_level_indication;
  // The mask keeps the level index within 0 to 15 even for a negative value, which is why the
  // level table is indexed directly while the profile goes through the range check of NameOf.
  const std::string name = fmt::format("{}:{}", NameOf(0, 8, value >> 4, syntax_names::Mpeg2ProfileNames, "incorrect"),
                                       syntax_names::Mpeg2LevelNames[static_cast<size_t>(value & 0xF)]);
  tree.SetValueName(item, value, name, present);
}

// The extension parts of size, bit rate and buffer size are shown as stored, not joined with the
// sequence header's low bits; DescribeMpeg2Stream does the joining for size and rate. Unlike in
// the sequence header, the marker bit here comes from the record.
constexpr auto kSequenceExtensionLines = Nest<SE>({
    {0, "extension_start_code", kElement, nullptr, &Fixed<SE, kExtensionStartCode>},
    {0, "extension_start_code_identifier", kElement, nullptr, &Fixed<SE, kSequenceExtensionId>},
    {0, "profile_and_level_indication", kElement, nullptr, &ProfileAndLevel},
    {0, "progressive_sequence", kElement, nullptr, &avc_show::FlagNamed<&SE::progressive_sequence, kNo, kYes>},
    {0, "chroma_format", kElement, nullptr, &Named<&SE::chroma_format, syntax_names::Mpeg2ChromaFormatNames>},
    {0, "horizontal_size_extension", kElement, nullptr, &Int<&SE::horizontal_size_extension>},
    {0, "vertical_size_extension", kElement, nullptr, &Int<&SE::vertical_size_extension>},
    {0, "bit_rate_extension", kElement, nullptr, &Int<&SE::bit_rate_extension>},
    {0, "marker_bit", kElement, nullptr, &Int<&SE::marker_bit>},
    {0, "vbv_buffer_size_extension", kElement, nullptr, &Int<&SE::vbv_buffer_size_extension>},
    {0, "low_delay", kElement, nullptr, &avc_show::FlagNamed<&SE::low_delay, kNo, kYes>},
    {0, "frame_rate_extension_n", kElement, nullptr, &Int<&SE::frame_rate_extension_n>},
    {0, "frame_rate_extension_d", kElement, nullptr, &Int<&SE::frame_rate_extension_d>},
});

// Sequence display extension

using SD = Mpeg2SequenceDisplayExtensionRecord;

// Guards both braces and the three lines between them, so the whole group turns absent together.
bool ColourDescription(const SD& sd) { return sd.colour_description != 0; }

// With colour_description 0 the guarded lines stay in the tree but show "na" in the absent colour;
// with it set, matrix_coefficients 4 reads "4 (FCC)". The closing brace is at depth 1, beside the
// lines it closes, and carries the same condition as they do.
constexpr auto kDisplayExtensionLines = Nest<SD>({
    {0, "extension_start_code_identifier", kElement, nullptr, &Fixed<SD, kDisplayExtensionId>},
    {0, "video_format", kElement, nullptr, &Named<&SD::video_format, syntax_names::VideoFormatNames>},
    {0, "colour_description", kElement, nullptr, &Bool<&SD::colour_description>},
    {0, "if (colour_description) {", kConstruct, &ColourDescription, nullptr},
    {1, "colour_primaries", kElement, &ColourDescription,
     &Named<&SD::colour_primaries, syntax_names::ColourPrimariesNames>},
    {1, "transfer_characteristics", kElement, &ColourDescription,
     &Named<&SD::transfer_characteristics, syntax_names::TransferCharacteristicsNames>},
    {1, "matrix_coefficients", kElement, &ColourDescription,
     &Named<&SD::matrix_coefficients, syntax_names::MatrixCoefficientsNames>},
    {1, "}", kConstruct, &ColourDescription, nullptr},
    {0, "display_horizontal_size", kElement, nullptr, &Int<&SD::display_horizontal_size>},
    {0, "marker_bit", kElement, nullptr, &Int<&SD::marker_bit>},
    {0, "display_vertical_size", kElement, nullptr, &Int<&SD::display_vertical_size>},
});

// Adds one child per element under the parent and keeps the handles in index order, which
// UpdateMatrix relies on. The index is padded to two digits, giving names from [00] to [63].
void BuildMatrix(SyntaxTree& tree, std::array<TreeHandle, 64>& items, std::string_view name, TreeHandle parent) {
  for (size_t i = 0; i < items.size(); ++i) tree.AddChild(items[i], fmt::format("{}[{:02d}]", name, i), parent, false);
}

// The parameter type accepts only arrays of exactly 64 values, so the loop over the handles cannot
// run past the matrix.
void UpdateMatrix(SyntaxTree& tree, const std::array<TreeHandle, 64>& items, const int32_t (&matrix)[64],
                  bool present) {
  for (size_t i = 0; i < items.size(); ++i) tree.SetInt(items[i], matrix[i], present);
}

}  // namespace

SequenceHeaderDumper::SequenceHeaderDumper() : Mpeg2HeaderDumper("sequence_header", kSequenceHeaderLines) {}

// The parents are items of the line table, so they must exist before this runs. It also fills the
// handles that UpdateMore writes to, so it has to come before the first update.
void SequenceHeaderDumper::BuildMore() {
  BuildMatrix(*this, intra_, "intra_quantiser_matrix", Item(kIfIntra));
  BuildMatrix(*this, nonIntra_, "non_intra_quantiser_matrix", Item(kIfNonIntra));
}

// The load flags alone decide whether the elements count as present; the matrix contents are
// passed on either way.
void SequenceHeaderDumper::UpdateMore(const SH& sh) {
  UpdateMatrix(*this, intra_, sh.intra_quantiser_matrix, LoadIntra(sh));
  UpdateMatrix(*this, nonIntra_, sh.non_intra_quantiser_matrix, LoadNonIntra(sh));
}

SequenceExtensionDumper::SequenceExtensionDumper()
    : Mpeg2HeaderDumper("sequence_extension", kSequenceExtensionLines) {}

SequenceDisplayExtensionDumper::SequenceDisplayExtensionDumper()
    : Mpeg2HeaderDumper("sequence_display_extension", kDisplayExtensionLines) {}
