/*
 * Parses a video object layer header, whose layout depends on fields read earlier in it. Parse()
 * clears the header, sets a default version and picks the fine granularity or the ordinary syntax
 * by object type. A VolReader then fills the header from the bit reader it shares with Parse(),
 * its private steps each taking one part in stream order. Marker bits read through Marker() are
 * gathered in one flag, so a bad one does not stop the reading. Parse() judges overrun, markers
 * and time resolution at the end.
 */
#include "spl/mpeg4/mpeg4_hdr_vid_obj_layer.h"

#include <initializer_list>

#include "spl/bitstream_reader.h"
#include "spl/mpeg4/mpeg4_bits.h"
#include "spl/mpeg4/mpeg4_start_code.h"

namespace SPL_MPEG4 {

namespace {

using SPL::BitstreamReader;

// The cast drops high bits silently, so T has to be wide enough for the requested count.
template <class T>
T Read(BitstreamReader& r, uint32_t bits) {
  return static_cast<T>(r.ReadBits(bits));
}

// A quantiser matrix: 8-bit values in zigzag order, ended early by a 0.
void SkipQuantMatrix(BitstreamReader& r) {
  // The ending 0 is consumed too, while a full matrix of 64 values has no terminator. Past the end
  // of the data the reader yields 0, which stops the loop at once.
  for (int i = 0; i < 64; ++i) {
    if (r.ReadBits(8) == 0) break;
  }
}

// A frequency weighting matrix of the FGS layer: bits up to and including
// the next 0.
void SkipWeightingMatrix(BitstreamReader& r) { ReadOnesRun(r); }

// Auxiliary components of a grayscale layer by video_object_layer_shape_extension
// (Table V2-1; 13 to 15 are reserved).
constexpr int kAuxComponents[16] = {1, 1, 2, 2, 3, 1, 2, 1, 1, 2, 3, 2, 3, 0, 0, 0};

}  // namespace

// Bits needed to code an increment from 0 to resolution - 1, at least 1. Resolution 30 gives 5 (16
// < 30 <= 32), 16 gives 4, and 0 or 1 gives 1.
int32_t TimeIncrementBits(uint16_t resolution) {
  int32_t bits = 1;
  while (bits < 16 && (1u << bits) < resolution) ++bits;
  return bits;
}

// The layer of one visual object type; markers collects the tested marker bits.
class VolReader {
 public:
  // Keeps references only, so the header and the bit reader have to outlive this object.
  VolReader(MPEG4HdrVidObjLayer& vol, BitstreamReader& r) : v(vol), r(r) {}

  // Takes the bit whatever its value, and once markers is false it stays false.
  void Marker() { markers &= r.ReadFlag(); }
  void ReadFineGranularityLayer();
  void ReadLayer();

  MPEG4HdrVidObjLayer& v;
  BitstreamReader& r;
  bool markers = true;

 private:
  void ReadAspectRatio();
  void ReadTiming();
  void ReadShapeAndTexture();
  void ReadSprite();
  void ReadQuantisation();
  void ReadComplexityEstimation();
  void ReadScalability();
};

void VolReader::ReadAspectRatio() {
  v.aspect_ratio_info = Read<uint8_t>(r, 4);
  // Only code 15 is followed by an explicit width and height.
  if (v.aspect_ratio_info == 15) {
    v.par_width = Read<uint8_t>(r, 8);
    v.par_height = Read<uint8_t>(r, 8);
  }
}

void VolReader::ReadTiming() {
  Marker();
  v.vop_time_increment_resolution = Read<uint16_t>(r, 16);
  Marker();
  v.time_inc_bits = TimeIncrementBits(v.vop_time_increment_resolution);
  v.fixed_vop_rate = r.ReadFlag();
  // The width comes from the resolution just read: with resolution 30 the increment takes 5 bits.
  // A resolution of 0 still reads 1 bit here, and Parse() rejects the header afterwards.
  if (v.fixed_vop_rate) v.fixed_vop_time_increment = r.ReadBits(static_cast<uint32_t>(v.time_inc_bits));
}

void VolReader::ReadFineGranularityLayer() {
  v.fgs_layer_type = Read<uint8_t>(r, 2);
  v.fgs_video_object_layer_priority = Read<uint8_t>(r, 3);
  ReadAspectRatio();
  v.vol_control_parameters = r.ReadFlag();
  if (v.vol_control_parameters) {
    v.chroma_format = Read<uint8_t>(r, 2);
    v.low_delay = r.ReadFlag();
  }
  ReadTiming();
  Marker();
  v.video_object_layer_width = r.ReadBits(13);
  Marker();
  v.video_object_layer_height = r.ReadBits(13);
  Marker();
  v.interlaced = r.ReadFlag();
  // Type 3 counts as both kinds and carries both weighting groups, each with up to three matrices;
  // type 0 carries neither.
  const bool fgs = v.fgs_layer_type == 1 || v.fgs_layer_type == 3;
  const bool fgst = v.fgs_layer_type == 2 || v.fgs_layer_type == 3;
  if (fgst) v.fgs_ref_layer_id = Read<uint8_t>(r, 4);
  if (fgs) {
    v.fgs_frequency_weighting_enable = r.ReadFlag();
    if (v.fgs_frequency_weighting_enable) {
      v.load_fgs_frequency_weighting_matrix = r.ReadFlag();
      if (v.load_fgs_frequency_weighting_matrix)
        for (int i = 0; i < 3; ++i) SkipWeightingMatrix(r);
    }
  }
  if (fgst) {
    v.fgst_frequency_weighting_enable = r.ReadFlag();
    if (v.fgst_frequency_weighting_enable) {
      v.load_fgst_frequency_weighting_matrix = r.ReadFlag();
      if (v.load_fgst_frequency_weighting_matrix)
        for (int i = 0; i < 3; ++i) SkipWeightingMatrix(r);
    }
  }
  v.quarter_sample = r.ReadFlag();
  v.fgs_resync_marker_disable = r.ReadFlag();
}

void VolReader::ReadLayer() {
  // Without the identifier, the version that Parse() set beforehand stands.
  v.is_object_layer_identifier = r.ReadFlag();
  if (v.is_object_layer_identifier) {
    v.video_object_layer_verid = Read<uint8_t>(r, 4);
    v.video_object_layer_priority = Read<uint8_t>(r, 3);
  }
  ReadAspectRatio();
  v.vol_control_parameters = r.ReadFlag();
  if (v.vol_control_parameters) {
    v.chroma_format = Read<uint8_t>(r, 2);
    v.low_delay = r.ReadFlag();
    v.vbv_parameters = r.ReadFlag();
    // The values come in halves that are stored uncombined: 15 + 15 bits of bit rate, 3 + 15 of
    // buffer size, 11 + 15 of occupancy. No marker separates the buffer size's last 3 bits from
    // the occupancy's first 11.
    if (v.vbv_parameters) {
      // The marker bits between the parts are passed over untested.
      v.first_half_bit_rate = Read<uint16_t>(r, 15);
      r.SkipBits(1);
      v.latter_half_bit_rate = Read<uint16_t>(r, 15);
      r.SkipBits(1);
      v.first_half_vbv_buffer_size = Read<uint16_t>(r, 15);
      r.SkipBits(1);
      v.latter_half_vbv_buffer_size = Read<uint8_t>(r, 3);
      v.first_half_vbv_occupancy = Read<uint16_t>(r, 11);
      r.SkipBits(1);
      v.latter_half_vbv_occupancy = Read<uint16_t>(r, 15);
      r.SkipBits(1);
    }
  }
  v.video_object_layer_shape = Read<uint8_t>(r, 2);
  if (v.video_object_layer_shape == Shape_Grayscale && !v.IsVersion1())
    v.video_object_layer_shape_extension = Read<uint8_t>(r, 4);
  ReadTiming();
  // A binary-only layer has no texture part, so reading ends here and no width, height or
  // quantiser fields are taken.
  if (v.video_object_layer_shape == Shape_BinaryOnly) {
    if (!v.IsVersion1()) {
      v.scalability = r.ReadFlag();
      if (v.scalability) {
        v.ref_layer_id = Read<uint8_t>(r, 4);
        v.shape_hor_sampling_factor_n = Read<uint8_t>(r, 5);
        v.shape_hor_sampling_factor_m = Read<uint8_t>(r, 5);
        v.shape_vert_sampling_factor_n = Read<uint8_t>(r, 5);
        v.shape_vert_sampling_factor_m = Read<uint8_t>(r, 5);
      }
    }
    v.resync_marker_disable = r.ReadFlag();
    return;
  }
  ReadShapeAndTexture();
}

void VolReader::ReadShapeAndTexture() {
  // Only a rectangular layer codes its size here; the other shapes go straight on to the
  // interlaced flag.
  if (v.video_object_layer_shape == Shape_Rectangular) {
    Marker();
    v.video_object_layer_width = r.ReadBits(13);
    Marker();
    v.video_object_layer_height = r.ReadBits(13);
    Marker();
  }
  v.interlaced = r.ReadFlag();
  v.obmc_disable = r.ReadFlag();
  // The field grows from one bit to two after version 1. A wrong version would therefore misplace
  // every later field.
  v.sprite_enable = Read<uint8_t>(r, v.IsVersion1() ? 1 : 2);
  if (v.sprite_enable == Sprite_Static || v.sprite_enable == Sprite_GMC) ReadSprite();
  if (!v.IsVersion1() && v.video_object_layer_shape != Shape_Rectangular) v.sadct_disable = r.ReadFlag();
  v.not_8_bit = r.ReadFlag();
  if (v.not_8_bit) {
    v.quant_precision = Read<uint8_t>(r, 4);
    v.bits_per_pixel = Read<uint8_t>(r, 4);
  }
  if (v.video_object_layer_shape == Shape_Grayscale) {
    v.no_gray_quant_update = r.ReadFlag();
    v.composition_method = r.ReadFlag();
    v.linear_composition = r.ReadFlag();
  }
  ReadQuantisation();
  if (!v.IsVersion1()) v.quarter_sample = r.ReadFlag();
  v.complexity_estimation_disable = r.ReadFlag();
  if (!v.complexity_estimation_disable) ReadComplexityEstimation();
  v.resync_marker_disable = r.ReadFlag();
  v.data_partitioned = r.ReadFlag();
  if (v.data_partitioned) v.reversible_vlc = r.ReadFlag();
  if (!v.IsVersion1()) {
    v.newpred_enable = r.ReadFlag();
    if (v.newpred_enable) {
      v.upstream_message_type = Read<uint8_t>(r, 2);
      v.newpred_segment_type = r.ReadFlag();
    }
    v.reduced_resolution_vop_enable = r.ReadFlag();
  }
  ReadScalability();
}

void VolReader::ReadSprite() {
  // A static sprite codes its size and position first; a GMC sprite starts at the warping points.
  const bool isStatic = v.sprite_enable == Sprite_Static;
  if (isStatic) {
    // Each followed by a marker bit, passed over untested.
    v.sprite_width = Read<uint16_t>(r, 13);
    r.SkipBits(1);
    v.sprite_height = Read<uint16_t>(r, 13);
    r.SkipBits(1);
    v.sprite_left_coordinate = Read<uint16_t>(r, 13);
    r.SkipBits(1);
    v.sprite_top_coordinate = Read<uint16_t>(r, 13);
    r.SkipBits(1);
  }
  v.no_of_sprite_warping_points = Read<uint8_t>(r, 6);
  v.sprite_warping_accuracy = Read<uint8_t>(r, 2);
  v.sprite_brightness_change = r.ReadFlag();
  if (isStatic) v.low_latency_sprite_enable = r.ReadFlag();
}

void VolReader::ReadQuantisation() {
  v.quant_type = r.ReadFlag();
  if (!v.quant_type) return;
  v.load_intra_quant_mat = r.ReadFlag();
  if (v.load_intra_quant_mat) SkipQuantMatrix(r);
  v.load_nonintra_quant_mat = r.ReadFlag();
  if (v.load_nonintra_quant_mat) SkipQuantMatrix(r);
  if (v.video_object_layer_shape != Shape_Grayscale) return;
  // The mask keeps the index inside the 16 entries. Extension 4 means 3 components, hence six load
  // flags and up to six matrices.
  for (int i = 0; i < kAuxComponents[v.video_object_layer_shape_extension & 15]; ++i) {
    if (r.ReadFlag()) SkipQuantMatrix(r);  // load_intra_quant_mat_grayscale
    if (r.ReadFlag()) SkipQuantMatrix(r);  // load_nonintra_quant_mat_grayscale
  }
}

void VolReader::ReadComplexityEstimation() {
  v.estimation_method = Read<uint8_t>(r, 2);
  // Methods 2 and 3 read no estimate flags; the caller goes on with the resync marker flag.
  if (v.estimation_method > 1) return;
  // Each group: a disable flag, then its estimate flags when it is 0.
  auto group = [this](int32_t& disable, std::initializer_list<int32_t*> flags) {
    disable = r.ReadFlag();
    if (!disable)
      for (int32_t* flag : flags) *flag = r.ReadFlag();
  };
  group(v.shape_comlexity_estimation_disable,
        {&v.opaque, &v.transparent, &v.intra_cae, &v.inter_cae, &v.no_update, &v.upsampling});
  group(v.texture_complexity_estimation_set_1_disable,
        {&v.intra_blocks, &v.inter_blocks, &v.inter4v_blocks, &v.not_coded_blocks});
  r.SkipBits(1);  // marker_bit
  group(v.texture_complexity_estimation_set_2_disable, {&v.dct_coefs, &v.dct_lines, &v.vlc_symbols, &v.vlc_bits});
  group(v.motion_compensation_complexity_disable,
        {&v.apm, &v.npm, &v.interpolate_mc_q, &v.forw_back_mc_q, &v.halfpel2, &v.halfpel4});
  r.SkipBits(1);  // marker_bit
  // Only method 1 carries this group; method 0 ends at the marker above.
  if (v.estimation_method == 1) group(v.version2_complexity_estimation_disable, {&v.sadct, &v.quarterpel});
}

void VolReader::ReadScalability() {
  v.scalability = r.ReadFlag();
  if (!v.scalability) return;
  v.hierarchy_type = r.ReadFlag();
  v.ref_layer_id = Read<uint8_t>(r, 4);
  v.ref_sampling_direc = r.ReadFlag();
  v.hor_sampling_factor_n = Read<uint8_t>(r, 5);
  v.hor_sampling_factor_m = Read<uint8_t>(r, 5);
  v.vert_sampling_factor_n = Read<uint8_t>(r, 5);
  v.vert_sampling_factor_m = Read<uint8_t>(r, 5);
  v.enhancement_type = r.ReadFlag();
  // The shape factors here are separate from the general ones above and follow only for a binary
  // shape with hierarchy_type 0.
  if (v.video_object_layer_shape == Shape_Binary && !v.hierarchy_type) {
    v.use_ref_shape = r.ReadFlag();
    v.use_ref_texture = r.ReadFlag();
    v.shape_hor_sampling_factor_n = Read<uint8_t>(r, 5);
    v.shape_hor_sampling_factor_m = Read<uint8_t>(r, 5);
    v.shape_vert_sampling_factor_n = Read<uint8_t>(r, 5);
    v.shape_vert_sampling_factor_m = Read<uint8_t>(r, 5);
  }
}

// vo may be null or invalid. On failure after the start code, the fields read so far stay filled,
// so callers have to go by the result.
bool MPEG4HdrVidObjLayer::Parse(const uint8_t* data, uint32_t size, const MPEG4HdrVisObjStart* vo) {
  Reset();
  *this = MPEG4HdrVidObjLayer();
  if (!IsStartCodeIn(data, size, kVideoObjectLayerFirst, kVideoObjectLayerLast)) return false;
  BitstreamReader r(data + 4, size - 4);
  // Without a visual object header the layer follows version 1 syntax.
  video_object_layer_verid = vo && vo->IsValid() ? vo->visual_object_verid : 1;
  VolReader reader(*this, r);
  random_accessible_vol = r.ReadFlag();
  video_object_type_indication = Read<uint8_t>(r, 8);
  if (video_object_type_indication == kFineGranularityScalable) reader.ReadFineGranularityLayer();
  else reader.ReadLayer();
  // Tested before the markers, because zeros read past the end would fail them and make a cut
  // header look malformed.
  if (r.Overrun()) {
    truncated_ = true;
    return false;
  }
  // A resolution of 0 is forbidden; VOP times would divide by it.
  valid_ = reader.markers && vop_time_increment_resolution != 0;
  return valid_;
}

}  // namespace SPL_MPEG4
