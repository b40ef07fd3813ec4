/*
 * Shows a video object layer header as a tree of syntax lines that is built once and then only
 * refreshed. A constant table holds for each line its depth, text, kind, presence test and the
 * function that writes its value. Build() turns the table into tree items and keeps their handles
 * in items_, at the same index as the table row. Update() runs the table again over a new record,
 * so lines whose branch was not taken stay in the tree and are marked as not present. The two
 * quantiser matrices are not in the table; they hang below two of its rows. Build() has to come
 * first, since Update() does nothing while the tree is not attached.
 */
#include "mainprog/views/mpeg4/vol_dumper.h"

#include <fmt/format.h>

#include "mainprog/views/mpeg4/mpeg4_value_shows.h"
#include "mainprog/views/names/syntax_value_names.h"
#include "mainprog/views/tree/nested_lines.h"

namespace {

using mpeg4dec::VolSummary;
using namespace syntax_show;
using mpeg4_show::NamedOr;
using namespace syntax_names;

// Replacement texts handed to NamedOr along with a name table. Object type and warping points use
// Reserved, the other named values use error.
constexpr std::string_view kReserved = "Reserved";
constexpr std::string_view kError = "error";

// Prints at least six hex digits, so 0x120 appears as 0x000120. The cast to unsigned keeps a
// negative value from being printed with a minus sign.
void StartCode(SyntaxTree& tree, TreeHandle item, const VolSummary& vol, bool present) {
  tree.SetString(item, fmt::format("0x{:06x}", static_cast<uint32_t>(vol.start_code)), present);
}
// Writes a constant 0 without reading the record, for a line whose value does not vary here.
void Zero(SyntaxTree& tree, TreeHandle item, const VolSummary&, bool present) { tree.SetInt(item, 0, present); }
// The record keeps the sprite's width, height, left and top in one array, in that order; the index
// is a template argument so that each table row can name a plain function.
template <int I>
void SpriteDimension(SyntaxTree& tree, TreeHandle item, const VolSummary& vol, bool present) {
  tree.SetInt(item, vol.sprite_dimensions[I], present);
}

// The functions from here on answer whether the header took a given branch. The table uses them as
// presence tests, so they must depend on the record alone.
bool Identified(const VolSummary& v) { return v.is_object_layer_identifier != 0; }
// 15 is the code that the table's condition line calls extended_PAR; only then does the header
// carry its own width and height.
bool ExtendedPar(const VolSummary& v) { return v.aspect_ratio_info == 15; }
bool Control(const VolSummary& v) { return v.vol_control_parameters != 0; }
// Nested branches repeat the outer test. With vol_control_parameters 0 and a leftover
// vbv_parameters of 1 the answer is still false, so inner lines cannot appear present inside an
// absent block.
bool Vbv(const VolSummary& v) { return Control(v) && v.vbv_parameters != 0; }
bool FixedRate(const VolSummary& v) { return v.fixed_vop_rate != 0; }
bool StaticSprite(const VolSummary& v) { return v.sprite_enable == 1; }
// 1 is static and 2 is GMC. With 2 the warping lines are present while the four dimension lines,
// which ask StaticSprite, are not.
bool Sprite(const VolSummary& v) { return v.sprite_enable == 1 || v.sprite_enable == 2; }
bool Not8Bit(const VolSummary& v) { return v.not_8_bit != 0; }
bool QuantType(const VolSummary& v) { return v.quant_type != 0; }
// Also decides in Update() whether the 64 matrix entries count as present. A load flag means
// nothing while quant_type is 0.
bool IntraMatrix(const VolSummary& v) { return QuantType(v) && v.load_intra_quant_mat != 0; }
bool NonIntraMatrix(const VolSummary& v) { return QuantType(v) && v.load_nonintra_quant_mat != 0; }
bool Verid2(const VolSummary& v) { return v.video_object_layer_verid == 2; }
bool VeridNot1(const VolSummary& v) { return v.video_object_layer_verid != 1; }
// Requires a verid other than 1 as well as the flag, because the flag itself belongs to the block
// that verid 1 leaves out.
bool Newpred(const VolSummary& v) { return VeridNot1(v) && v.newpred_enable != 0; }
bool Partitioned(const VolSummary& v) { return v.data_partitioned != 0; }

// Columns are depth, text, kind, presence test and value writer; constructs have no writer. A
// conditional block's opening line, contents and closing brace have to share a test, or parts of
// it would show as present alone. The closing brace takes the depth of the contents: the
// vol_control_parameters block opens at 1 and closes at 2. Adding or removing a row also means
// changing the size of items_ in the header.
constexpr auto kLines = Nest<VolSummary>({
    {0, "video_object_layer_start_code", kElement, nullptr, &StartCode},
    {0, "short_video_header", kElement, nullptr, &Zero},
    {0, "random_accessible_vol", kElement, nullptr, &Bool<&VolSummary::random_accessible_vol>},
    {0, "video_object_type_indication", kElement, nullptr,
     &NamedOr<&VolSummary::video_object_type_indication, Mpeg4ObjectTypeNames, kReserved>},
    {0, "if (video_object_type_indication == \"Fine Granularity Scalable\"){", kConstruct, nullptr, nullptr},
    {0, "} else {", kConstruct, nullptr, nullptr},
    {1, "is_object_layer_identifier", kElement, nullptr, &Bool<&VolSummary::is_object_layer_identifier>},
    {1, "if (is_object_layer_identifier){", kConstruct, &Identified, nullptr},
    {2, "video_object_layer_verid", kElement, &Identified,
     &NamedOr<&VolSummary::video_object_layer_verid, Mpeg4VolVeridNames, kError>},
    {2, "video_object_layer_priority", kElement, &Identified, &Int<&VolSummary::video_object_layer_priority>},
    {2, "}", kConstruct, &Identified, nullptr},
    {1, "aspect_ratio_info", kElement, nullptr, &NamedOr<&VolSummary::aspect_ratio_info, Mpeg4ParNames, kError>},
    {1, "if (aspect_ratio_info == \"extended_PAR\"){", kConstruct, &ExtendedPar, nullptr},
    {2, "par_width", kElement, &ExtendedPar, &Int<&VolSummary::par_width>},
    {2, "par_height", kElement, &ExtendedPar, &Int<&VolSummary::par_height>},
    {2, "}", kConstruct, &ExtendedPar, nullptr},
    {1, "vol_control_parameters", kElement, nullptr, &Bool<&VolSummary::vol_control_parameters>},
    {1, "if (vol_control_parameters){", kConstruct, &Control, nullptr},
    {2, "chroma_format", kElement, &Control, &NamedOr<&VolSummary::chroma_format, Mpeg4ChromaFormatNames, kError>},
    {2, "low_delay", kElement, &Control, &Bool<&VolSummary::low_delay>},
    {2, "vbv_parameters", kElement, &Control, &Bool<&VolSummary::vbv_parameters>},
    {2, "if (vbv_parameters){", kConstruct, &Vbv, nullptr},
    {3, "first_half_bit_rate", kElement, &Vbv, &Int<&VolSummary::first_half_bit_rate>},
    {3, "latter_half_bit_rate", kElement, &Vbv, &Int<&VolSummary::latter_half_bit_rate>},
    {3, "first_half_vbv_buffer_size", kElement, &Vbv, &Int<&VolSummary::first_half_vbv_buffer_size>},
    {3, "latter_half_vbv_buffer_size", kElement, &Vbv, &Int<&VolSummary::latter_half_vbv_buffer_size>},
    {3, "first_half_vbv_occupancy", kElement, &Vbv, &Int<&VolSummary::first_half_vbv_occupancy>},
    {3, "latter_half_vbv_occupancy", kElement, &Vbv, &Int<&VolSummary::latter_half_vbv_occupancy>},
    {3, "}", kConstruct, &Vbv, nullptr},
    {2, "}", kConstruct, &Control, nullptr},
    {1, "video_object_layer_shape", kElement, nullptr,
     &NamedOr<&VolSummary::video_object_layer_shape, Mpeg4ShapeNames, kError>},
    {1, "vop_time_increment_resolution", kElement, nullptr, &Int<&VolSummary::vop_time_increment_resolution>},
    {1, "fixed_vop_rate", kElement, nullptr, &Bool<&VolSummary::fixed_vop_rate>},
    {1, "if (fixed_vop_rate)", kConstruct, &FixedRate, nullptr},
    {2, "fixed_vop_time_increment", kElement, &FixedRate, &Int<&VolSummary::fixed_vop_time_increment>},
    {1, "if (video_object_layer_shape != \"binary only\"){", kConstruct, nullptr, nullptr},
    {2, "if (video_object_layer_shape == \"rectangular\"){", kConstruct, nullptr, nullptr},
    {3, "video_object_layer_width", kElement, nullptr, &Int<&VolSummary::width>},
    {3, "video_object_layer_height", kElement, nullptr, &Int<&VolSummary::height>},
    {3, "}", kConstruct, nullptr, nullptr},
    {2, "interlaced", kElement, nullptr, &Bool<&VolSummary::interlaced>},
    {2, "obmc_disable", kElement, nullptr, &Bool<&VolSummary::obmc_disable>},
    {2, "if (video_object_layer_verid == \"0001\")", kConstruct, nullptr, nullptr},
    {3, "sprite_enable", kElement, nullptr, &NamedOr<&VolSummary::sprite_enable, Mpeg4SpriteEnableNames, kError>},
    {2, "if (sprite_enable == \"static\" || sprite_enable == \"GMC\"){", kConstruct, &Sprite, nullptr},
    {3, "if (sprite_enable != \"GMC\"){", kConstruct, &StaticSprite, nullptr},
    {4, "sprite_width", kElement, &StaticSprite, &SpriteDimension<0>},
    {4, "sprite_height", kElement, &StaticSprite, &SpriteDimension<1>},
    {4, "sprite_left_coordinate", kElement, &StaticSprite, &SpriteDimension<2>},
    {4, "sprite_top_coordinate", kElement, &StaticSprite, &SpriteDimension<3>},
    {4, "}", kConstruct, &StaticSprite, nullptr},
    {3, "no_of_sprite_warping_points", kElement, &Sprite,
     &NamedOr<&VolSummary::no_of_sprite_warping_points, Mpeg4WarpingPointsNames, kReserved>},
    {3, "sprite_warping_accuracy", kElement, &Sprite,
     &NamedOr<&VolSummary::sprite_warping_accuracy, Mpeg4WarpingAccuracyNames, kError>},
    {3, "sprite_brightness_change", kElement, &Sprite, &Int<&VolSummary::sprite_brightness_change>},
    {3, "if (sprite_enable != \"GMC\")", kConstruct, &StaticSprite, nullptr},
    {4, "low_latency_sprite_enable", kElement, &StaticSprite, &Int<&VolSummary::low_latency_sprite_enable>},
    {3, "}", kConstruct, &Sprite, nullptr},
    {2, "not_8_bit", kElement, nullptr, &Bool<&VolSummary::not_8_bit>},
    {2, "if (not_8_ bit){", kConstruct, &Not8Bit, nullptr},
    {3, "quant_precision", kElement, &Not8Bit, &Int<&VolSummary::quant_precision>},
    {3, "bits_per_pixel", kElement, &Not8Bit, &Int<&VolSummary::bits_per_pixel>},
    {3, "}", kConstruct, &Not8Bit, nullptr},
    {2, "quant_type", kElement, nullptr, &Int<&VolSummary::quant_type>},
    {2, "if (quant_type){", kConstruct, &QuantType, nullptr},
    {3, "load_intra_quant_mat", kElement, &QuantType, &Bool<&VolSummary::load_intra_quant_mat>},
    {3, "if (load_intra_quant_mat)", kConstruct, &IntraMatrix, nullptr},
    {3, "load_nonintra_quant_mat", kElement, &QuantType, &Bool<&VolSummary::load_nonintra_quant_mat>},
    {3, "if (load_nonintra_quant_mat)", kConstruct, &NonIntraMatrix, nullptr},
    {3, "}", kConstruct, &QuantType, nullptr},
    {2, "if (video_object_layer_verid != \"0001\")", kConstruct, &Verid2, nullptr},
    {3, "quarter_sample", kElement, &Verid2, &Bool<&VolSummary::quarter_sample>},
    {2, "complexity_estimation_disable", kElement, nullptr, &Bool<&VolSummary::complexity_estimation_disable>},
    {2, "resync_marker_disable", kElement, nullptr, &Bool<&VolSummary::resync_marker_disable>},
    {2, "data_partitioned", kElement, nullptr, &Bool<&VolSummary::data_partitioned>},
    {2, "if(data_partitioned)", kConstruct, &Partitioned, nullptr},
    {3, "reversible_vlc", kElement, &Partitioned, &Bool<&VolSummary::reversible_vlc>},
    {2, "if (video_object_layer_verid != \"0001\"){", kConstruct, &VeridNot1, nullptr},
    {3, "newpred_enable", kElement, &VeridNot1, &Bool<&VolSummary::newpred_enable>},
    {3, "if (newpred_enable){", kConstruct, &Newpred, nullptr},
    {4, "requested_upstream_message_type", kElement, &Newpred, &Int<&VolSummary::requested_upstream_message_type>},
    {4, "newpred_segment_type", kElement, &Newpred, &Bool<&VolSummary::newpred_segment_type>},
    {4, "}", kConstruct, &Newpred, nullptr},
    {3, "reduced_resolution_vop_enable", kElement, &VeridNot1, &Bool<&VolSummary::reduced_resolution_vop_enable>},
    {3, "}", kConstruct, &VeridNot1, nullptr},
    {2, "scalability", kElement, nullptr, &Bool<&VolSummary::scalability>},
    {1, "}", kConstruct, nullptr, nullptr},
});
// The parents of the matrix entries are found by their exact text, so rows may be added above them
// freely. If the text of either row changes without the lookup, the assertion below stops the
// build before a negative index can reach items_.
constexpr int kIntraLoop = LineIndex(kLines, "if (load_intra_quant_mat)");
constexpr int kNonIntraLoop = LineIndex(kLines, "if (load_nonintra_quant_mat)");
static_assert(kIntraLoop >= 0 && kNonIntraLoop >= 0);

}  // namespace

// When OpenBlock returns kTreeRoot no block was opened, so nothing is added and CloseBlock must
// not run either.
void VolDumper::Build(TreeHandle parent, int index) {
  if (OpenBlock("VideoObjectLayer", parent, index) == kTreeRoot) return;
  // Ties the handle array to the table, since both are indexed by row number.
  static_assert(std::size(kLines) == std::tuple_size_v<decltype(items_)>);
  // Has to run before the loop, which reads two of these handles as parents.
  BuildLines<VolSummary>(*this, kLines, items_, OpenBlockItem());
  // Adds the entries of both matrices, numbered [00] to [63]. They are created whether or not a
  // header loads a matrix, so Update() never has to add or remove items.
  for (int i = 0; i < 64; ++i) {
    AddChild(intraMatrix_[static_cast<size_t>(i)], fmt::format("intra_quant_mat[{:02d}]", i), items_[kIntraLoop],
             kElement);
    AddChild(nonIntraMatrix_[static_cast<size_t>(i)], fmt::format("nonintra_quant_mat[{:02d}]", i),
             items_[kNonIntraLoop], kElement);
  }
  CloseBlock();
}

// Before Build() there are no valid handles to write to, hence the check for an attached tree next
// to the one for null.
void VolDumper::Update(const VolSummary* vol) {
  if (!vol || !IsAttached()) return;
  UpdateLines<VolSummary>(*this, kLines, items_, *vol);
  // Uses the same tests as the table rows above the entries, so a matrix and its condition line
  // agree on being present.
  const bool intra = IntraMatrix(*vol), nonIntra = NonIntraMatrix(*vol);
  for (size_t i = 0; i < 64; ++i) {
    // The stored value is passed on even for a matrix that was not loaded; the last argument marks
    // it as not present.
    SetInt(intraMatrix_[i], vol->intra_quant_mat[i], intra);
    SetInt(nonIntraMatrix_[i], vol->nonintra_quant_mat[i], nonIntra);
  }
}
