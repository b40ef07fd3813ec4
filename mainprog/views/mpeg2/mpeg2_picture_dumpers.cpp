// The picture-level dumps: group of pictures header, picture header and
// picture coding extension.

#include <fmt/format.h>

#include "mainprog/views/tree/nested_lines.h"
#include "mainprog/views/mpeg2/mpeg2_header_dumpers.h"
#include "mainprog/views/mpeg2/mpeg2_value_shows.h"
#include "mainprog/views/names/syntax_value_names.h"

using namespace mpeg2_records;
using namespace syntax_show;
using mpeg2_show::Fixed;

namespace {

// The start codes and the identifier are fixed texts, not record fields. They are named objects at
// namespace scope because Fixed takes them as template arguments, which a string literal cannot
// be.
constexpr std::string_view kGroupStartCode = "000001B8";
constexpr std::string_view kPictureStartCode = "00000100";
constexpr std::string_view kShortExtensionStartCode = "B5";
// The four-bit identifier in binary digits, that is 8.
constexpr std::string_view kCodingExtensionId = "1000";

// Group of pictures header

using GH = Mpeg2GopHeaderRecord;

// The coded value, named drop_frame_flag:hours:minutes:seconds:pictures.
void TimeCode(SyntaxTree& tree, TreeHandle item, const GH& gop, bool present) {
  // Fields are cut out from the top down: hours from bit 19, minutes from bit 13, seconds from bit
  // 6 and pictures from bit 0. Bit 12, the marker bit, is left out. For example, 544964 reads
  // 0:01:02:03:04. The top part is shifted but not masked, so a value wider than 25 bits shows a
  // larger first number.
  const int32_t v = gop.time_code;
  tree.SetValueName(item, v,
                    fmt::format("{}:{:02d}:{:02d}:{:02d}:{:02d}", v >> 24, (v >> 19) & 31, (v >> 13) & 63,
                                (v >> 6) & 63, v & 63),
                    present);
}

// Each entry gives nesting depth, text, kind of line, condition and the function that shows the
// value. A null condition marks a line that does not depend on the record. The base class keeps
// its item handles parallel to this table, so an entry's position is also its line number.
constexpr auto kGopHeaderLines = Nest<GH>({
    {0, "group_start_code", kElement, nullptr, &Fixed<GH, kGroupStartCode>},
    {0, "time_code", kElement, nullptr, &TimeCode},
    {0, "closed_gop", kElement, nullptr, &Bool<&GH::closed_gop>},
    {0, "broken_link", kElement, nullptr, &Bool<&GH::broken_link>},
});

// Picture header

using PH = Mpeg2PictureHeaderRecord;

// Type 2 is a P picture and type 3 a B picture, so forward fields go with both and backward fields
// with B pictures only.
bool ForwardCoded(const PH& ph) { return ph.picture_coding_type == 2 || ph.picture_coding_type == 3; }
bool BackwardCoded(const PH& ph) { return ph.picture_coding_type == 3; }

constexpr auto kPictureHeaderLines = Nest<PH>({
    {0, "picture_start_code", kElement, nullptr, &Fixed<PH, kPictureStartCode>},
    {0, "temporal_reference", kElement, nullptr, &Int<&PH::temporal_reference>},
    {0, "picture_coding_type", kElement, nullptr,
     &Named<&PH::picture_coding_type, syntax_names::Mpeg2PictureCodingTypeNames>},
    {0, "vbv_delay", kElement, nullptr, &Int<&PH::vbv_delay>},
    {0, "if (picture_coding_type == 2 || picture_coding_type == 3) {", kConstruct, &ForwardCoded, nullptr},
    {1, "full_pel_forward_vector", kElement, &ForwardCoded, &Int<&PH::full_pel_forward_vector>},
    {1, "forward_f_code", kElement, &ForwardCoded, &Int<&PH::forward_f_code>},
    {0, "if (picture_coding_type == 3) {", kConstruct, &BackwardCoded, nullptr},
    {1, "full_pel_backward_vector", kElement, &BackwardCoded, &Int<&PH::full_pel_backward_vector>},
    {1, "backward_f_code", kElement, &BackwardCoded, &Int<&PH::backward_f_code>},
});

// Picture coding extension

using PC = Mpeg2PictureCodingExtensionRecord;

// Int takes a pointer to a member, which cannot name one element of an array, so the indices are
// template arguments instead. Each pair gives a plain function that fits the table.
template <int S, int T>
void FCode(SyntaxTree& tree, TreeHandle item, const PC& pc, bool present) {
  tree.SetInt(item, pc.f_code[S][T], present);
}

bool CompositeDisplay(const PC& pc) { return pc.composite_display_flag != 0; }

// The flag itself is an unconditional line, while the lines under its if, closing brace included,
// all depend on CompositeDisplay. A line added to that block needs the same condition.
constexpr auto kCodingExtensionLines = Nest<PC>({
    {0, "extension_start_code", kElement, nullptr, &Fixed<PC, kShortExtensionStartCode>},
    {0, "extension_start_code_identifier", kElement, nullptr, &Fixed<PC, kCodingExtensionId>},
    {0, "f_code[0][0]", kElement, nullptr, &FCode<0, 0>},
    {0, "f_code[0][1]", kElement, nullptr, &FCode<0, 1>},
    {0, "f_code[1][0]", kElement, nullptr, &FCode<1, 0>},
    {0, "f_code[1][1]", kElement, nullptr, &FCode<1, 1>},
    {0, "intra_dc_precision", kElement, nullptr, &Named<&PC::intra_dc_precision, syntax_names::IntraDcPrecisionNames>},
    {0, "picture_structure", kElement, nullptr, &Named<&PC::picture_structure, syntax_names::PictureStructureNames>},
    {0, "top_field_first", kElement, nullptr, &Bool<&PC::top_field_first>},
    {0, "frame_pred_frame_dct", kElement, nullptr, &Bool<&PC::frame_pred_frame_dct>},
    {0, "concealment_motion_vectors", kElement, nullptr, &Bool<&PC::concealment_motion_vectors>},
    {0, "q_scale_type", kElement, nullptr, &Int<&PC::q_scale_type>},
    {0, "intra_vlc_format", kElement, nullptr, &Int<&PC::intra_vlc_format>},
    {0, "alternate_scan", kElement, nullptr, &Bool<&PC::alternate_scan>},
    {0, "repeat_first_field", kElement, nullptr, &Bool<&PC::repeat_first_field>},
    {0, "chroma_420_type", kElement, nullptr, &Bool<&PC::chroma_420_type>},
    {0, "progressive_frame", kElement, nullptr, &Bool<&PC::progressive_frame>},
    {0, "composite_display_flag", kElement, nullptr, &Bool<&PC::composite_display_flag>},
    {0, "if (composite_display_flag) {", kConstruct, &CompositeDisplay, nullptr},
    {1, "v_axis", kElement, &CompositeDisplay, &Int<&PC::v_axis>},
    {1, "field_sequence", kElement, &CompositeDisplay, &Named<&PC::field_sequence, syntax_names::FieldSequenceNames>},
    {1, "sub_carrier", kElement, &CompositeDisplay, &Bool<&PC::sub_carrier>},
    {1, "burst_amplitude", kElement, &CompositeDisplay, &Int<&PC::burst_amplitude>},
    {1, "sub_carrier_phase", kElement, &CompositeDisplay, &Int<&PC::sub_carrier_phase>},
    {1, "}", kConstruct, &CompositeDisplay, nullptr},
});

}  // namespace

// The base class keeps only a view of the name and of the table, so both must outlive the dumper;
// a string literal and a namespace-scope constant do.
GopHeaderDumper::GopHeaderDumper() : Mpeg2HeaderDumper("group_of_pictures_header", kGopHeaderLines) {}

PictureHeaderDumper::PictureHeaderDumper() : Mpeg2HeaderDumper("picture_header", kPictureHeaderLines) {}

// As with the other two dumps here, all lines are in the table, so BuildMore and UpdateMore keep
// their empty defaults.
PictureCodingExtensionDumper::PictureCodingExtensionDumper()
    : Mpeg2HeaderDumper("picture_coding_extension", kCodingExtensionLines) {}
