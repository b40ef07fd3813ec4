/*
 * Decodes a VOP header bit by bit, steered by the video object layer passed in, because the layer
 * decides which fields exist and how long some of them are. Each parse method first clears the
 * object, so nothing from the previous VOP survives a failure. The full parse reads straight
 * through and judges the result only at the end: running out of data sets truncated_, while a zero
 * marker bit merely leaves the header not valid. ParseCodingType needs no layer and stops after
 * the first two bits.
 */
#include "spl/mpeg4/mpeg4_hdr_vid_obj_plane.h"

#include <algorithm>

#include "spl/bitstream_reader.h"
#include "spl/mpeg4/mpeg4_bits.h"
#include "spl/mpeg4/mpeg4_start_code.h"

namespace SPL_MPEG4 {

namespace {

// Bits of read_vop_complexity_estimation_header() for a VOP of this type:
// one 8-bit count (vlc_bits: 4 bits) per estimate the layer enables. P and
// S-VOPs carry the intra set and the inter set, B-VOPs also the
// interpolation count.
uint32_t ComplexityEstimationBits(const MPEG4HdrVidObjLayer& vol, uint8_t type) {
  // Zero bits also for an estimation_method above 1, so the caller then reads intra_dc_vlc_thr
  // with nothing skipped.
  if (vol.complexity_estimation_disable || vol.estimation_method > 1) return 0;
  // The flags are 0 or 1, so their sum counts the enabled estimates: with intra_blocks, dct_coefs
  // and vlc_bits set, an I-VOP carries 8 * 2 + 4 = 20 bits.
  uint32_t intra = 8 * (vol.opaque + vol.transparent + vol.intra_cae + vol.inter_cae + vol.no_update +
                        vol.upsampling + vol.intra_blocks + vol.not_coded_blocks + vol.dct_coefs + vol.dct_lines +
                        vol.vlc_symbols + vol.sadct) +
                   4 * vol.vlc_bits;
  if (type == Vop_I) return intra;
  const uint32_t inter = 8 * (vol.inter_blocks + vol.inter4v_blocks + vol.apm + vol.npm + vol.forw_back_mc_q +
                              vol.halfpel2 + vol.halfpel4 + vol.quarterpel);
  return intra + inter + (type == Vop_B ? 8 * vol.interpolate_mc_q : 0);
}

}  // namespace

bool MPEG4HdrVidObjPlane::Parse(const uint8_t* data, uint32_t size) {
  (void)data, (void)size;
  Reset();
  *this = MPEG4HdrVidObjPlane();
  return false;
}

bool MPEG4HdrVidObjPlane::ParseCodingType(const uint8_t* data, uint32_t size) {
  Reset();
  *this = MPEG4HdrVidObjPlane();
  if (!IsStartCode(data, size, kVopStartCode)) return false;
  // The start code check vouches for four bytes only; the coding type sits in the fifth.
  if (size < 5) {
    truncated_ = true;
    return false;
  }
  // The top two bits of the byte: 0x50 >> 6 is 1, a P-VOP.
  vop_coding_type = data[4] >> 6;
  picture_type = vop_coding_type;
  valid_ = true;
  return true;
}

bool MPEG4HdrVidObjPlane::Parse(const uint8_t* data, uint32_t size, const MPEG4HdrVidObjLayer& vol) {
  Reset();
  *this = MPEG4HdrVidObjPlane();
  if (!IsStartCode(data, size, kVopStartCode) || !vol.IsValid()) return false;
  // The subtraction cannot wrap, as IsStartCode has already required at least four bytes.
  SPL::BitstreamReader r(data + 4, size - 4);
  vop_coding_type = static_cast<uint8_t>(r.ReadBits(2));
  picture_type = vop_coding_type;
  // Clamped before the cast, so that a very long run of 1 bits cannot turn negative.
  modulo_time_base = static_cast<int32_t>(std::min<uint64_t>(ReadOnesRun(r), INT32_MAX));
  bool markers = r.ReadFlag();
  // The length comes from the layer: a resolution of 25 has to hold 24, which takes 5 bits. With
  // the wrong layer every later field would be read from the wrong position.
  vop_time_increment = r.ReadBits(static_cast<uint32_t>(vol.time_inc_bits));
  markers &= r.ReadFlag();
  vop_coded = r.ReadFlag();
  const uint8_t shape = vol.video_object_layer_shape;
  const uint8_t type = vop_coding_type;
  // A VOP that is not coded ends here, and vop_rounding_type and intra_dc_vlc_thr keep kAbsent.
  if (vop_coded) {
    if (vol.newpred_enable) {
      // Three bits more than the time increment, at most 15: 5 gives 8, while 13 would give 16 and
      // is held to 15.
      const uint32_t idBits = static_cast<uint32_t>(std::min(vol.time_inc_bits + 3, 15));
      vop_id = static_cast<uint16_t>(r.ReadBits(idBits));
      vop_id_for_prediction_indication = r.ReadFlag();
      if (vop_id_for_prediction_indication) vop_id_for_prediction = static_cast<uint16_t>(r.ReadBits(idBits));
      r.SkipBits(1);  // marker_bit
    }
    if (shape != Shape_BinaryOnly && (type == Vop_P || (type == Vop_S && vol.sprite_enable == Sprite_GMC)))
      vop_rounding_type = static_cast<uint8_t>(r.ReadBits(1));
    if (vol.reduced_resolution_vop_enable && shape == Shape_Rectangular && (type == Vop_I || type == Vop_P))
      vop_reduced_resolution = r.ReadFlag();
    if (shape != Shape_Rectangular) {
      // The I-VOP of a static sprite layer carries no size or position here, so these four fields
      // stay 0.
      if (!(vol.sprite_enable == Sprite_Static && type == Vop_I)) {
        // Each followed by a marker bit, passed over untested.
        vop_width = static_cast<uint16_t>(r.ReadBits(13));
        r.SkipBits(1);
        vop_height = static_cast<uint16_t>(r.ReadBits(13));
        r.SkipBits(1);
        vop_horisontal_mc_spatial_ref = static_cast<uint16_t>(r.ReadBits(13));
        r.SkipBits(1);
        vop_vertical_mc_spatial_ref = static_cast<uint16_t>(r.ReadBits(13));
        r.SkipBits(1);
      }
      if (shape != Shape_BinaryOnly && vol.scalability && vol.enhancement_type)
        background_composition = r.ReadFlag();
      change_conv_ratio_disable = r.ReadFlag();
      vop_constant_alpha = r.ReadFlag();
      if (vop_constant_alpha) vop_constant_alpha_value = static_cast<uint8_t>(r.ReadBits(8));
    }
    if (shape != Shape_BinaryOnly) {
      // The complexity estimates of the VOP come first.
      r.SkipBits(ComplexityEstimationBits(vol, type));
      intra_dc_vlc_thr = static_cast<uint8_t>(r.ReadBits(3));
    }
  }
  // Tested before the markers, so a unit cut short is reported as truncated and not as one with a
  // bad marker.
  if (r.Overrun()) {
    truncated_ = true;
    return false;
  }
  valid_ = markers;
  return valid_;
}

}  // namespace SPL_MPEG4
