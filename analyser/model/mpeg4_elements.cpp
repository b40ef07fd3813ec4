/*
 * Turns parsed MPEG-4 Part 2 headers into coloured, indented lines of text. An element is built
 * with its file position and its header, sets its kind, and later appends a title and its fields
 * to the block it is given, without changing itself. Fields follow the order of the bitstream, and
 * those that depend on a flag or type are printed only when that value says the stream carried
 * them. The longer headers stop early while the element is closed. A plane also holds the layer it
 * was read with, since the layer decides which plane fields exist.
 */
#include "analyser/model/mpeg4_elements.h"

#include <fmt/printf.h>

#include "analyser/model/element_kind.h"
#include "analyser/model/field_line.h"
#include "spl/mpeg4/mpeg4_names.h"

using namespace SPL_MPEG4;

namespace {

using namespace video_indent;

constexpr COLORREF kHeaderColour = element_colour::kMpeg4Header;
// A COLORREF has blue in its high byte and red in its low one, the reverse of the usual web order.
// So 0xC86464 is a muted blue, 0x6464C8 a muted red, and the plain 0xFF0000 of the plane fields is
// blue.
constexpr COLORREF kSignalTypeColour = 0xC86464;
constexpr COLORREF kComplexityHeadingColour = 0x6464C8;
constexpr COLORREF kComplexityColour = 0x649664;
constexpr COLORREF kVopFieldColour = 0xFF0000;
constexpr COLORREF kVopNumberColour = 0xAA9696;

// The text is a string literal in TitleOfCodingType, so the pointer stays valid and nobody frees
// it.
struct VopTitle {
  const char* text;
  COLORREF colour;
};

VopTitle TitleOfCodingType(uint8_t type) {
  switch (type) {
    case Vop_I: return {"Video Object Plane - I Frame", 0x0000FF};
    case Vop_P: return {"Video Object Plane - P Frame", 0xFF0000};
    case Vop_B: return {"Video Object Plane - B Frame", 0x00C800};
    case Vop_S: return {"Video Object Plane - S Frame", 0x646464};
    default: return {"Video Object Plane - Unknown", 0x646464};  // (a 2-bit field: never read)
  }
}

// define_vop_complexity_estimation_header().
void DescribeComplexityEstimation(const MPEG4HdrVidObjLayer& h, CTextBlock& block) {
  const COLORREF c = kComplexityColour;
  FieldLine(block, kComplexityHeadingColour, kLevel1, "define_vop_complexity_estimation_header():");
  FieldLine(block, c, kLevel2, "estimation_method = %d", h.estimation_method);
  // Only methods 0 and 1 have a known layout. For 2 or 3 the header ends after the method line,
  // because the flags below would have no meaning.
  if (h.estimation_method > 1) return;
  FieldLine(block, c, kLevel3, "shape_comlexity_estimation_disable = %d", h.shape_comlexity_estimation_disable);
  // The flags of this header are inverted: 0 means the group was sent. With
  // shape_comlexity_estimation_disable = 0 the six lines below appear, with 1 none of them do. The
  // texture, motion and version 2 groups work the same way.
  if (!h.shape_comlexity_estimation_disable) {
    FieldLine(block, c, kLevel4, "opacue = %d", h.opaque);
    FieldLine(block, c, kLevel4, "transparent = %d", h.transparent);
    FieldLine(block, c, kLevel4, "intra_cae = %d", h.intra_cae);
    FieldLine(block, c, kLevel4, "inter_cae = %d", h.inter_cae);
    FieldLine(block, c, kLevel4, "no_update = %d", h.no_update);
    FieldLine(block, c, kLevel4, "upsampling = %d", h.upsampling);
  }
  FieldLine(block, c, kLevel3, "texture_complexity_estimation_set_1_disable = %d",
            h.texture_complexity_estimation_set_1_disable);
  if (!h.texture_complexity_estimation_set_1_disable) {
    FieldLine(block, c, kLevel4, "intra_blocks = %d", h.intra_blocks);
    FieldLine(block, c, kLevel4, "inter_blocks = %d", h.inter_blocks);
    FieldLine(block, c, kLevel4, "inter4v_blocks = %d", h.inter4v_blocks);
    FieldLine(block, c, kLevel4, "not_coded_blocks = %d", h.not_coded_blocks);
  }
  FieldLine(block, c, kLevel3, "texture_complexity_estimation_set_2_disable = %d",
            h.texture_complexity_estimation_set_2_disable);
  if (!h.texture_complexity_estimation_set_2_disable) {
    FieldLine(block, c, kLevel4, "dct_coefs = %d", h.dct_coefs);
    FieldLine(block, c, kLevel4, "dct_lines = %d", h.dct_lines);
    FieldLine(block, c, kLevel4, "vlc_symbols = %d", h.vlc_symbols);
    FieldLine(block, c, kLevel4, "vlc_bits = %d", h.vlc_bits);
  }
  FieldLine(block, c, kLevel3, "motion_compensation_complexity_disable = %d", h.motion_compensation_complexity_disable);
  if (!h.motion_compensation_complexity_disable) {
    FieldLine(block, c, kLevel4, "apm = %d", h.apm);
    FieldLine(block, c, kLevel4, "npm = %d", h.npm);
    FieldLine(block, c, kLevel4, "interpolate_mc_q = %d", h.interpolate_mc_q);
    FieldLine(block, c, kLevel4, "forw_back_mc_q = %d", h.forw_back_mc_q);
    FieldLine(block, c, kLevel4, "halfpel2 = %d", h.halfpel2);
    FieldLine(block, c, kLevel4, "halfpel4 = %d", h.halfpel4);
  }
  // Values above 1 have already left, so this turns away method 0. Method 0 therefore shows up to
  // four groups, and method 1 adds the version 2 group as the fifth.
  if (h.estimation_method != 1) return;
  FieldLine(block, c, kLevel3, "version2_complexity_estimation_disable = %d", h.version2_complexity_estimation_disable);
  if (!h.version2_complexity_estimation_disable) {
    FieldLine(block, c, kLevel4, "sadct = %d", h.sadct);
    FieldLine(block, c, kLevel4, "quarterpel = %d", h.quarterpel);
  }
}

// The pixel aspect ratio and the control parameters, with the VBV
// parameters in every layer but a fine granularity scalable one.
void DescribeAspectAndControl(const MPEG4HdrVidObjLayer& h, bool vbv, CTextBlock& block) {
  const COLORREF c = kHeaderColour;
  FieldLine(block, c, kLevel1, "aspect_ratio_info = %d", h.aspect_ratio_info);
  // 15 is the code for an extended aspect ratio, the one case where the stream spells out the
  // width and height of a pixel. Other codes stand for a fixed ratio or are reserved, and leave
  // par_width and par_height without a meaning.
  if (h.aspect_ratio_info == 15) {
    FieldLine(block, c, kLevel2, "par_width = %d", h.par_width);
    FieldLine(block, c, kLevel2, "par_height = %d", h.par_height);
  }
  FieldLine(block, c, kLevel1, "vol_control_parameters = %d", h.vol_control_parameters);
  // Chroma format, low delay and the VBV values all hang on this flag, so a layer with 0 here ends
  // at the flag itself.
  if (!h.vol_control_parameters) return;
  FieldLine(block, c, kLevel2, "chroma_format = %d", h.chroma_format);
  FieldLine(block, c, kLevel2, "low_delay = %d", h.low_delay);
  // DescribeFineGranularityLayer passes false and its layers end at low_delay; the ordinary path
  // passes true and goes on to the VBV flag.
  if (!vbv) return;
  FieldLine(block, c, kLevel2, "vbv_parameters = %d", h.vbv_parameters);
  if (!h.vbv_parameters) return;
  // The bit rate, buffer size and occupancy are each split in two in the stream. The halves are
  // printed as they were read, on lines of their own, and are not joined into one number.
  FieldLine(block, c, kLevel3, "first_half_bitrate = %d", h.first_half_bit_rate);
  FieldLine(block, c, kLevel3, "latter_half_bitrate = %d", h.latter_half_bit_rate);
  FieldLine(block, c, kLevel3, "first_half_vbv_buffer_size = %d", h.first_half_vbv_buffer_size);
  FieldLine(block, c, kLevel3, "latter_half_vbv_buffer_size = %d", h.latter_half_vbv_buffer_size);
  FieldLine(block, c, kLevel3, "first_half_vbv_occupancy = %d", h.first_half_vbv_occupancy);
  FieldLine(block, c, kLevel3, "latter_half_vbv_occupancy = %d", h.latter_half_vbv_occupancy);
}

// The layer of a Fine Granularity Scalable object (video_object_type_indication 18).
void DescribeFineGranularityLayer(const MPEG4HdrVidObjLayer& h, CTextBlock& block) {
  const COLORREF c = kHeaderColour;
  FieldLine(block, c, kLevel1, "fgs_layer_type = %d", h.fgs_layer_type);
  FieldLine(block, c, kLevel1, "vieo_object_layer_priority = %d", h.fgs_video_object_layer_priority);
  // The aspect ratio and control fields sit at this point in both kinds of layer, so the code is
  // shared, with the VBV part switched off here.
  DescribeAspectAndControl(h, false, block);
  FieldLine(block, c, kLevel1, "vop_time_increment_resolution = %ld", h.vop_time_increment_resolution);
  FieldLine(block, c, kLevel1, "fixed_vop_rate = %d", h.fixed_vop_rate);
  if (h.fixed_vop_rate) FieldLine(block, c, kLevel2, "fixed_vop_time_increment = %d", h.fixed_vop_time_increment);
  FieldLine(block, c, kLevel1, "video_object_layer_width = %d", h.video_object_layer_width);
  FieldLine(block, c, kLevel1, "video_object_layer_height = %d", h.video_object_layer_height);
  FieldLine(block, c, kLevel1, "interlaced = %d", h.interlaced);
  // Type 3 is both temporal and quality, so it sets both flags. Type 1 shows just the FGS
  // weighting pair, type 2 the reference layer and the FGST pair, type 3 all of these, and type 0
  // none.
  const bool temporal = h.fgs_layer_type == 2 || h.fgs_layer_type == 3;  // FGST
  const bool quality = h.fgs_layer_type == 1 || h.fgs_layer_type == 3;   // FGS
  if (temporal) FieldLine(block, c, kLevel2, "fgs_ref_layer_id = %d", h.fgs_ref_layer_id);
  if (quality) {
    FieldLine(block, c, kLevel2, "fgs_frequency_weighting_enable = %d", h.fgs_frequency_weighting_enable);
    if (h.fgs_frequency_weighting_enable)
      FieldLine(block, c, kLevel3, "load_fgs_frequency_weighting_matrix = %d", h.load_fgs_frequency_weighting_matrix);
  }
  if (temporal) {
    // The FGST pair shows under the FGS labels.
    FieldLine(block, c, kLevel2, "fgs_frequency_weighting_enable = %d", h.fgst_frequency_weighting_enable);
    // The matrix flag is read from the FGST fields, not from the FGS ones above. A layer of type 3
    // can thus show the same two labels twice with different values.
    if (h.fgst_frequency_weighting_enable)
      FieldLine(block, c, kLevel3, "load_fgs_frequency_weighting_matrix = %d", h.load_fgst_frequency_weighting_matrix);
  }
  FieldLine(block, c, kLevel1, "quarter_sample = %d", h.quarter_sample);
  FieldLine(block, c, kLevel1, "fgs_resync_marker_disable = %d", h.fgs_resync_marker_disable);
}

// Shapes other than binary only: from the size to the scalability.
void DescribeShapedLayer(const MPEG4HdrVidObjLayer& h, CTextBlock& block) {
  const COLORREF c = kHeaderColour;
  const uint8_t shape = h.video_object_layer_shape;
  // Some fields came with the second version of the syntax. For a version 1 layer they were not in
  // the stream, so their lines are left out instead of being shown as 0.
  const bool version1 = h.IsVersion1();
  // Only a rectangular layer has one size for its planes. With the other shapes the size can
  // change from plane to plane, and CMPEG4HdrVidObjPlaneElement prints it there.
  if (shape == Shape_Rectangular) {
    FieldLine(block, c, kLevel3, "video_object_layer_width = %d", h.video_object_layer_width);
    FieldLine(block, c, kLevel3, "video_object_layer_height = %d", h.video_object_layer_height);
  }
  FieldLine(block, c, kLevel2, "interlaced = %d", h.interlaced);
  FieldLine(block, c, kLevel2, "obmc_disable = %d", h.obmc_disable);
  FieldLine(block, c, kLevel2, "sprite_enable = %d", h.sprite_enable);
  // Static sprites and global motion compensation share the warping fields. The sprite's size and
  // corner, and the low latency flag, belong to a static sprite alone. Other values of
  // sprite_enable show no sprite lines.
  if (h.sprite_enable == Sprite_Static || h.sprite_enable == Sprite_GMC) {
    const bool still = h.sprite_enable == Sprite_Static;
    if (still) {
      FieldLine(block, c, kLevel4, "sprite_width = %d", h.sprite_width);
      FieldLine(block, c, kLevel4, "sprite_height = %d", h.sprite_height);
      FieldLine(block, c, kLevel4, "sprite_left_coordinate = %d", h.sprite_left_coordinate);
      FieldLine(block, c, kLevel4, "sprite_top_coordinate = %d", h.sprite_top_coordinate);
    }
    FieldLine(block, c, kLevel3, "no_of_sprite_warping_points = %d", h.no_of_sprite_warping_points);
    FieldLine(block, c, kLevel3, "sprite_warping_accuracy = %d", h.sprite_warping_accuracy);
    FieldLine(block, c, kLevel3, "sprite_brightness_change = %d", h.sprite_brightness_change);
    if (still) FieldLine(block, c, kLevel3, "low_latency_sprite_enable = %d", h.low_latency_sprite_enable);
  }
  // The caller has already sent binary only layers elsewhere, so with rectangular excluded this
  // leaves the binary and grayscale shapes, in layers past version 1.
  if (!version1 && shape != Shape_Rectangular) FieldLine(block, c, kLevel2, "sadct_disable = %d", h.sadct_disable);
  FieldLine(block, c, kLevel1, "not_8_bit = %d", h.not_8_bit);
  // With the flag at 0 the samples have 8 bits and the stream carries no precision, so the two
  // values are not shown.
  if (h.not_8_bit) {
    FieldLine(block, c, kLevel2, "quant_precision = %d", h.quant_precision);
    FieldLine(block, c, kLevel2, "bits_per_pixel = %d", h.bits_per_pixel);
  }
  // These three concern the alpha plane, which has grey levels only in this shape.
  if (shape == Shape_Grayscale) {
    FieldLine(block, c, kLevel2, "no_gray_quant_update = %d", h.no_gray_quant_update);
    FieldLine(block, c, kLevel2, "composition_method = %d", h.composition_method);
    FieldLine(block, c, kLevel2, "linear_composition = %d", h.linear_composition);
  }
  FieldLine(block, c, kLevel1, "quant_type = %d", h.quant_type);
  // Quantiser matrices can be loaded only with a nonzero quant_type. The lines tell whether each
  // matrix was loaded and do not list its coefficients.
  if (h.quant_type) {
    FieldLine(block, c, kLevel2, "load_intra_quant_mat = %d", h.load_intra_quant_mat);
    FieldLine(block, c, kLevel2, "load_nonintra_quant_mat = %d", h.load_nonintra_quant_mat);
  }
  if (!version1) FieldLine(block, c, kLevel2, "quarter_sample = %d", h.quarter_sample);
  FieldLine(block, c, kLevel1, "complexity_estimation_disable = %d", h.complexity_estimation_disable);
  // The flag is inverted: 0 means that the estimation header follows in the stream.
  if (!h.complexity_estimation_disable) DescribeComplexityEstimation(h, block);
  FieldLine(block, c, kLevel1, "resync_marker_disable = %d", h.resync_marker_disable);
  FieldLine(block, c, kLevel1, "data_partitioned = %d", h.data_partitioned);
  // Reversible codes are an option of data partitioning, so without partitioning there is no such
  // bit to show.
  if (h.data_partitioned) FieldLine(block, c, kLevel2, "reversible_vlc = %d", h.reversible_vlc);
  // The second group of fields that a version 1 layer lacks. The message and segment types are in
  // turn sent only when newpred_enable is set.
  if (!version1) {
    FieldLine(block, c, kLevel2, "newpred_enable = %d", h.newpred_enable);
    if (h.newpred_enable) {
      FieldLine(block, c, kLevel3, "request_upstream_message_type = %d", h.upstream_message_type);
      FieldLine(block, c, kLevel3, "newpred_segment_type = %d", h.newpred_segment_type);
    }
    FieldLine(block, c, kLevel2, "reduced_resolution_vop_eneble = %d", h.reduced_resolution_vop_enable);
  }
  FieldLine(block, c, kLevel1, "scalability = %d", h.scalability);
  // What follows describes how this layer builds on a reference layer, so a layer that stands
  // alone ends here.
  if (!h.scalability) return;
  FieldLine(block, c, kLevel2, "hierarchy_type = %d", h.hierarchy_type);
  FieldLine(block, c, kLevel2, "ref_layer_id = %d", h.ref_layer_id);
  FieldLine(block, c, kLevel2, "ref_sampling_direc = %d", h.ref_sampling_direc);
  FieldLine(block, c, kLevel2, "hor_sampling_factor_n = %d", h.hor_sampling_factor_n);
  FieldLine(block, c, kLevel2, "hor_sampling_factor_m = %d", h.hor_sampling_factor_m);
  FieldLine(block, c, kLevel2, "vert_sampling_factor_n = %d", h.vert_sampling_factor_n);
  FieldLine(block, c, kLevel2, "vert_sampling_factor_m = %d", h.vert_sampling_factor_m);
  FieldLine(block, c, kLevel2, "enhancement_type = %d", h.enhancement_type);
  // The reference shape fields need both conditions at once: a binary shape and hierarchy_type 0.
  // A binary layer with hierarchy_type 1 ends at enhancement_type, as does a grayscale one with
  // hierarchy_type 0.
  if (shape != Shape_Binary || h.hierarchy_type != 0) return;
  FieldLine(block, c, kLevel3, "use_ref_shape = %d", h.use_ref_shape);
  FieldLine(block, c, kLevel3, "use_ref_texture = %d", h.use_ref_texture);
  FieldLine(block, c, kLevel3, "shape_hor_sampling_factor_n = %d", h.shape_hor_sampling_factor_n);
  FieldLine(block, c, kLevel3, "shape_hor_sampling_factor_m = %d", h.shape_hor_sampling_factor_m);
  FieldLine(block, c, kLevel3, "shape_vert_sampling_factor_n = %d", h.shape_vert_sampling_factor_n);
  FieldLine(block, c, kLevel3, "shape_vert_sampling_factor_m = %d", h.shape_vert_sampling_factor_m);
}

}  // namespace

// ---------------------------------------------------------------- visual object sequence, visual object

CMPEG4HdrVisObjSeqStartElement::CMPEG4HdrVisObjSeqStartElement(int64_t position, const MPEG4HdrVisObjSeqStart& h)
    : CSyntaxElement(position), header(h) {
  // The base constructor takes just the position, so the kind is set in the body; the other
  // elements below do the same.
  SetKind(kKindMPEG4VisObjSeq);
}

// There is no IsOpen test here: with one field besides the title, open and closed elements look
// alike.
void CMPEG4HdrVisObjSeqStartElement::Describe(CTextBlock& block) const {
  block.AddLine(TitleLine(Position(), "Visual Object Sequence", kHeaderColour));
  FieldLine(block, kHeaderColour, kFieldIndent, "profile_and_level_indication = 0x%X (%s)",
            header.profile_and_level_indication, ProfileAndLevelName(header.profile_and_level_indication));
}

CMPEG4HdrVisObjStartElement::CMPEG4HdrVisObjStartElement(int64_t position, const MPEG4HdrVisObjStart& h)
    : CSyntaxElement(position), header(h) {
  SetKind(kKindMPEG4VisObj);
}

void CMPEG4HdrVisObjStartElement::Describe(CTextBlock& block) const {
  const MPEG4HdrVisObjStart& h = header;
  const COLORREF c = kHeaderColour;
  block.AddLine(TitleLine(Position(), "Visual Object", c));
  FieldLine(block, c, kFieldIndent, "is_visual_object_identifier = %d", h.is_visual_object_identifier);
  // A closed element ends with the title and the first field. A field added above this line would
  // also show in closed elements.
  if (!IsOpen()) return;
  // Without an identifier the stream holds neither a version nor a priority, and the type below
  // follows the flag directly.
  if (h.is_visual_object_identifier) {
    FieldLine(block, c, kLevel1, "visual_object_verid = %d", h.visual_object_verid);
    FieldLine(block, c, kLevel1, "visual_object_priority = %d", h.visual_object_priority);
  }
  FieldLine(block, c, kFieldIndent, "visual_object_type = %d (%s)", h.visual_object_type,
            VisualObjectTypeName(h.visual_object_type));
  // Only video and still texture objects carry a video signal description. For another type the
  // element ends at its type.
  if (h.visual_object_type != VisualObject_Video && h.visual_object_type != VisualObject_StillTexture) return;
  const COLORREF s = kSignalTypeColour;
  FieldLine(block, s, kFieldIndent, "video_signal_type():");
  FieldLine(block, s, kLevel1, "video_signal_type = %d", h.video_signal_type);
  // The signal fields nest: video_signal_type opens the format and range, and colour_description
  // opens the three colour codes. With 1 and then 0, the output ends at the colour_description
  // line.
  if (!h.video_signal_type) return;
  FieldLine(block, s, kLevel2, "video_format = %d", h.video_format);
  FieldLine(block, s, kLevel2, "video_range = %d", h.video_range);
  FieldLine(block, s, kLevel2, "colour_description = %d", h.colour_description);
  if (!h.colour_description) return;
  FieldLine(block, s, kLevel3, "colour_primaries = %d", h.colour_primaries);
  FieldLine(block, s, kLevel3, "transfer_characteristics = %d", h.transfer_characteristics);
  FieldLine(block, s, kLevel3, "matrix_coefficients = %d", h.matrix_coefficients);
}

// ---------------------------------------------------------------- video object, user data, group of VOP

CMPEG4HdrVidObjElement::CMPEG4HdrVidObjElement(int64_t position, const MPEG4HdrVidObj& h)
    : CSyntaxElement(position), header(h) {
  SetKind(kKindMPEG4VidObj);
}

// The title is the whole description; the fields of the header are not shown.
void CMPEG4HdrVidObjElement::Describe(CTextBlock& block) const {
  block.AddLine(TitleLine(Position(), "MPEG4 Header Video Object", kHeaderColour));
}

CMPEG4HdrUDElement::CMPEG4HdrUDElement(int64_t position, const MPEG4HdrUD& h) : CSyntaxElement(position), header(h) {
  SetKind(kKindMPEG4UserData);
}

// Only the presence of user data is shown, in a colour of its own; its bytes are not printed.
void CMPEG4HdrUDElement::Describe(CTextBlock& block) const {
  block.AddLine(TitleLine(Position(), "MPEG4 Header UD", element_colour::kMpeg4UserData));
}

CMPEG4HdrGOVElement::CMPEG4HdrGOVElement(int64_t position, const MPEG4HdrGOV& h) : CSyntaxElement(position), header(h) {
  SetKind(kKindMPEG4GOV);
}

void CMPEG4HdrGOVElement::Describe(CTextBlock& block) const {
  const MPEG4HdrGOV& h = header;
  const COLORREF c = element_colour::kMpeg4Gov;
  block.AddLine(TitleLine(Position(), "Group of Video Object Plane", c));
  // The parts are not padded with zeros: 1 hour, 2 minutes and 3 seconds show as 1:2:3. The line
  // comes before the IsOpen test, so the time can be read without opening the element.
  FieldLine(block, c, kFieldIndent, "time_code = %d:%d:%d", h.time_code_hours, h.time_code_minutes,
            h.time_code_seconds);
  if (!IsOpen()) return;
  FieldLine(block, c, kFieldIndent, "closed_gov = %d", h.closed_gov);
  FieldLine(block, c, kFieldIndent, "broken_link = %d", h.broken_link);
}

// ---------------------------------------------------------------- video object layer

CMPEG4HdrVidObjLayerElement::CMPEG4HdrVidObjLayerElement(int64_t position, MPEG4VidObjLayerSnapshot vol)
    : CSyntaxElement(position), header(std::move(vol)) {
  SetKind(kKindMPEG4VidObjLayer);
}

// The snapshot is used without a null test, so the element must be made with one.
// CMPEG4Consumer::OnVidObjLayer keeps to this by returning before the Emit when it has no
// snapshot.
void CMPEG4HdrVidObjLayerElement::Describe(CTextBlock& block) const {
  const MPEG4HdrVidObjLayer& h = *header;
  const COLORREF c = kHeaderColour;
  block.AddLine(TitleLine(Position(), "Video Object Layer", c));
  FieldLine(block, c, kFieldIndent, "random_accessible_vol = %d", h.random_accessible_vol);
  if (!IsOpen()) return;
  FieldLine(block, c, kFieldIndent, "video_object_type_indication = %d (%s)", h.video_object_type_indication,
            VideoObjectTypeName(h.video_object_type_indication));
  // A fine granularity layer has its own syntax from here on, with no shape and no object layer
  // identifier, so its function prints the rest and the ordinary path is left.
  if (h.video_object_type_indication == kFineGranularityScalable) {
    DescribeFineGranularityLayer(h, block);
    return;
  }
  const bool version1 = h.IsVersion1();
  FieldLine(block, c, kLevel1, "is_object_layer_identifier = %d", h.is_object_layer_identifier);
  // The version and priority are sent only with the identifier.
  if (h.is_object_layer_identifier) {
    FieldLine(block, c, kLevel2, "video_object_layer_verid = %d", h.video_object_layer_verid);
    FieldLine(block, c, kLevel2, "video_object_layer_priority = %d", h.video_object_layer_priority);
  }
  DescribeAspectAndControl(h, true, block);
  const uint8_t shape = h.video_object_layer_shape;
  FieldLine(block, c, kLevel1, "video_object_layer_shape = %d (%s)", shape, VideoObjectLayerShapeName(shape));
  // The extension needs both a grayscale shape and a syntax past version 1. For other layers there
  // was no such field in the stream.
  if (shape == Shape_Grayscale && !version1)
    FieldLine(block, c, kLevel2, "video_object_layer_shape_extension = %d", h.video_object_layer_shape_extension);
  FieldLine(block, c, kLevel1, "vop_time_increment_resolution = %d", h.vop_time_increment_resolution);
  FieldLine(block, c, kLevel1, "time_inc_bits = %d", h.time_inc_bits);
  FieldLine(block, c, kLevel1, "fixed_vop_rate = %d", h.fixed_vop_rate);
  // The increment is the fixed distance between planes, counted in the ticks that
  // vop_time_increment_resolution gives per second. With a resolution of 25 and an increment of 1
  // the rate is 25 planes a second.
  if (h.fixed_vop_rate) FieldLine(block, c, kLevel1, "fixed_vop_time_increment = %d", h.fixed_vop_time_increment);
  // A binary only layer has no texture, so the long list of texture and sprite fields does not
  // apply to it. DescribeShapedLayer prints its own resync_marker_disable, and the return keeps
  // the line below from repeating it.
  if (shape != Shape_BinaryOnly) {
    DescribeShapedLayer(h, block);
    return;
  }
  // In a binary only layer the scalability fields exist past version 1 only. They are fewer than
  // in DescribeShapedLayer: the reference layer and the shape sampling factors.
  if (!version1) {
    FieldLine(block, c, kLevel1, "scalability = %d", h.scalability);
    if (h.scalability) {
      FieldLine(block, c, kLevel2, "ref_layer_id = %d", h.ref_layer_id);
      FieldLine(block, c, kLevel2, "shape_hor_sampling_factor_n = %d", h.shape_hor_sampling_factor_n);
      FieldLine(block, c, kLevel2, "shape_hor_sampling_factor_m = %d", h.shape_hor_sampling_factor_m);
      FieldLine(block, c, kLevel2, "shape_vert_sampling_factor_n = %d", h.shape_vert_sampling_factor_n);
      FieldLine(block, c, kLevel2, "shape_vert_sampling_factor_m = %d", h.shape_vert_sampling_factor_m);
    }
  }
  FieldLine(block, c, kFieldIndent, "resync_marker_disable = %d", h.resync_marker_disable);
}

// ---------------------------------------------------------------- video object plane

CMPEG4HdrVidObjPlaneElement::CMPEG4HdrVidObjPlaneElement(int64_t position, MPEG4VidObjLayerSnapshot vol,
                                                         const MPEG4HdrVidObjPlane& h, int64_t number)
    : CSyntaxElement(position), vidObjLayer(std::move(vol)), header(h), vopNumber(number) {
  SetKind(kKindMPEG4VidObjPlane);
}

// The order of the tests matters: the lines before the layer is used need nothing but the plane's
// own header, and those after it depend on both.
void CMPEG4HdrVidObjPlaneElement::Describe(CTextBlock& block) const {
  const MPEG4HdrVidObjPlane& h = header;
  const COLORREF c = kVopFieldColour;
  const VopTitle title = TitleOfCodingType(h.vop_coding_type);
  CTextLine first = TitleLine(Position(), title.text, title.colour);
  // The number is a run of its own on the title line, so it can have its own colour. Numbers start
  // at 0, so the first plane shows #0.
  first.AddRun(CTextRun(fmt::sprintf("#%ld", vopNumber), kVopNumberColour, 0));
  block.AddLine(first);
  FieldLine(block, c, kFieldIndent, "vop_coding_type = %d", h.vop_coding_type);
  if (!IsOpen()) return;
  FieldLine(block, c, kFieldIndent, "modulo_time_base = %d", h.modulo_time_base);
  FieldLine(block, c, kFieldIndent, "vop_time_increment = %d", h.vop_time_increment);
  FieldLine(block, c, kFieldIndent, "vop_coded = %d", h.vop_coded);
  // A plane that is not coded has nothing more in its header. A plane met before any layer also
  // ends here, since without the layer there is no telling which of the later fields were read.
  if (!h.vop_coded || !vidObjLayer) return;
  const MPEG4HdrVidObjLayer& vol = *vidObjLayer;
  const uint8_t shape = vol.video_object_layer_shape;
  const uint8_t type = h.vop_coding_type;
  // The plane identifiers are sent only in layers that use newpred_enable, and the last one only
  // if its own indication is set.
  if (vol.newpred_enable) {
    FieldLine(block, c, kLevel1, "vop_id = %d", h.vop_id);
    FieldLine(block, c, kLevel1, "vop_id_for_prediction_indication = %d", h.vop_id_for_prediction_indication);
    if (h.vop_id_for_prediction_indication)
      FieldLine(block, c, kLevel2, "vop_id_for_prediction = %d", h.vop_id_for_prediction);
  }
  if (shape != Shape_BinaryOnly && (type == Vop_P || (type == Vop_S && vol.sprite_enable == Sprite_GMC)))
    FieldLine(block, c, kLevel1, "vop_rounding_type = %d", h.vop_rounding_type);
  if (vol.reduced_resolution_vop_enable && shape == Shape_Rectangular && (type == Vop_I || type == Vop_P))
    FieldLine(block, c, kLevel1, "vop_reduced_resolution = %d", h.vop_reduced_resolution);
  // A rectangular plane has the size of its layer and no alpha, so the size, position and alpha
  // lines below are for the other shapes.
  if (shape == Shape_Rectangular) return;
  if (!(vol.sprite_enable == Sprite_Static && type == Vop_I)) {
    FieldLine(block, c, kLevel2, "vop_width = %d", h.vop_width);
    FieldLine(block, c, kLevel1, "vop_height = %d", h.vop_height);
    FieldLine(block, c, kLevel1, "vop_horisontal_mc_spatial_ref = %d", h.vop_horisontal_mc_spatial_ref);
    FieldLine(block, c, kLevel1, "vop_vertical_mc_spatial_ref = %d", h.vop_vertical_mc_spatial_ref);
  }
  // The background is composed only for an enhancement layer that refines part of the picture, so
  // the layer has to be scalable and have a nonzero enhancement_type.
  if (shape != Shape_BinaryOnly && vol.scalability && vol.enhancement_type)
    FieldLine(block, c, kLevel1, "background_composition = %d", h.background_composition);
  FieldLine(block, c, kLevel1, "change_conv_ratio_disable = %d", h.change_conv_ratio_disable);
  FieldLine(block, c, kLevel1, "vop_constant_alpha = %d", h.vop_constant_alpha);
  // The value is sent only when the flag is set; with 0 the plane ends at the flag.
  if (h.vop_constant_alpha) FieldLine(block, c, kLevel2, "vop_constant_alpha_value = %d", h.vop_constant_alpha_value);
}
