/*
 * Shows the header of one video object plane as a tree of syntax lines. Each table row pairs a
 * line with a test on the plane record, and the tests read the layer values repeated in that
 * record, so no layer header is needed here. Build() creates the items once and Update() refreshes
 * their values and presence for each new record. Update() has no effect until the tree is
 * attached.
 */
#include "mainprog/views/mpeg4/vop_dumper.h"

#include "mainprog/views/mpeg4/mpeg4_value_shows.h"
#include "mainprog/views/names/syntax_value_names.h"
#include "mainprog/views/tree/nested_lines.h"

namespace {

using mpeg4dec::VopSummary;
using namespace syntax_show;
using mpeg4_show::NamedOr;
using namespace syntax_names;

// Shown as fixed text; it is not read from the record.
constexpr std::string_view kStartCode = "000001B6";
constexpr std::string_view kError = "error";

// Shape 2 is binary only, a plane without quantiser or motion range lines. The tests below build
// on this one, so shape 2 turns their lines off as well.
bool NotBinaryOnly(const VopSummary& v) { return v.video_object_layer_shape != 2; }
// Holds for P planes (1), and for S planes (3) only with GMC sprites: type 3 with sprite_enable 1
// gives false.
bool Rounding(const VopSummary& v) {
  return NotBinaryOnly(v) && (v.vop_coding_type == 1 || (v.vop_coding_type == 3 && v.sprite_enable == 2));
}
bool ReducedResolution(const VopSummary& v) {
  return v.reduced_resolution_vop_enable && v.video_object_layer_shape == 0 &&
         (v.vop_coding_type == 0 || v.vop_coding_type == 1);
}
bool Interlaced(const VopSummary& v) { return NotBinaryOnly(v) && v.interlaced != 0; }
// Covers P, B and S planes. A B plane also passes Bidirectional, so it shows both the forward and
// the backward fcode.
bool NotIntra(const VopSummary& v) { return NotBinaryOnly(v) && v.vop_coding_type != 0; }
bool Bidirectional(const VopSummary& v) { return NotBinaryOnly(v) && v.vop_coding_type == 2; }

// The condition texts are only displayed. What decides presence is the function beside them, so a
// change to one needs the same change in the other.
constexpr auto kLines = Nest<VopSummary>({
    {0, "vop_start_code", kElement, nullptr, &mpeg4_show::Fixed<VopSummary, kStartCode>},
    {0, "vop_coding_type", kElement, nullptr, &NamedOr<&VopSummary::vop_coding_type, Mpeg4VopTypeNames, kError>},
    {0, "do {", kConstruct, nullptr, nullptr},
    {1, "modulo_time_base", kElement, nullptr, &Int<&VopSummary::modulo_time_base>},
    {1, "} while (modulo_time_base != \"0\")", kConstruct, nullptr, nullptr},
    {0, "vop_time_increment", kElement, nullptr, &Int<&VopSummary::vop_time_increment>},
    {0, "vop_coded", kElement, nullptr, &Bool<&VopSummary::vop_coded>},
    {0,
     "if ((video_object_layer_shape != \"binary only\") && (vop_coding_type == \"P\" || (vop_coding_type == \"S\" "
     "&& sprite_enable == \"GMC\")))",
     kConstruct, &Rounding, nullptr},
    {1, "vop_rounding_type", kElement, &Rounding, &Bool<&VopSummary::vop_rounding_type>},
    {0,
     "if ((reduced_resolution_vop_enable) && (video_object_layer_shape == \"rectangular\") && ((vop_coding_type == "
     "\"P\") || (vop_coding_type == \"I\")))",
     kConstruct, &ReducedResolution, nullptr},
    {1, "vop_reduced_resolution", kElement, &ReducedResolution, &Bool<&VopSummary::vop_reduced_resolution>},
    {0, "if (video_object_layer_shape != \"binary only\"){", kConstruct, &NotBinaryOnly, nullptr},
    {1, "intra_dc_vlc_thr", kElement, &NotBinaryOnly,
     &NamedOr<&VopSummary::intra_dc_vlc_thr, Mpeg4IntraDcVlcThrNames, kError>},
    {1, "if (interlaced){", kConstruct, &Interlaced, nullptr},
    {2, "top_field_first", kElement, &Interlaced, &Bool<&VopSummary::top_field_first>},
    {2, "alternate_vertical_scan_flag", kElement, &Interlaced, &Bool<&VopSummary::alternate_vertical_scan_flag>},
    {2, "}", kConstruct, &Interlaced, nullptr},
    {1, "}", kConstruct, &NotBinaryOnly, nullptr},
    {0, "if (video_object_layer_shape != \"binary only\"){", kConstruct, &NotBinaryOnly, nullptr},
    {1, "vop_quant", kElement, &NotBinaryOnly, &Int<&VopSummary::vop_quant>},
    {1, "if (vop_coding_type != \"I\")", kConstruct, &NotIntra, nullptr},
    {2, "vop_fcode_forward", kElement, &NotIntra, &Int<&VopSummary::vop_fcode_forward>},
    {1, "if (vop_coding_type == \"B\")", kConstruct, &Bidirectional, nullptr},
    {2, "vop_fcode_backward", kElement, &Bidirectional, &Int<&VopSummary::vop_fcode_backward>},
    {1, "}", kConstruct, &NotBinaryOnly, nullptr},
});

}  // namespace

void VopDumper::Build(TreeHandle parent, int index) {
  if (OpenBlock("VideoObjectPlane", parent, index) == kTreeRoot) return;
  // A row added to the table without enlarging items_ in the header fails to compile here.
  static_assert(std::size(kLines) == std::tuple_size_v<decltype(items_)>);
  BuildLines<VopSummary>(*this, kLines, items_, OpenBlockItem());
  CloseBlock();
}

void VopDumper::Update(const VopSummary* vop) {
  if (!vop || !IsAttached()) return;
  UpdateLines<VopSummary>(*this, kLines, items_, *vop);
}
