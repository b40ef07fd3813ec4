#pragma once
// H.263 picture header (ITU-T H.263 5.1), from the 22-bit picture start code
// through PTYPE, the extended PTYPE of version 2 (PLUSPTYPE: UFEP, OPPTYPE,
// MPPTYPE) and the fields that follow it up to the picture quantiser where
// the header itself says which are there.

#include <cstdint>

#include "spl/base_header_simple.h"

namespace SPL_H263 {

// source_format values (PTYPE bits 6-8).
enum E_SourceFormat : uint8_t {
  Format_SubQCIF = 1,
  Format_QCIF = 2,
  Format_CIF = 3,
  Format_4CIF = 4,
  Format_16CIF = 5,
  Format_Custom = 6,  // OPPTYPE only
  Format_Extended = 7,
};
// picture_type values.
enum E_H263PictureType : int32_t {
  Picture_Other = 0,
  Picture_I = 1,
  Picture_P = 2,
  Picture_ImprovedPB = 3,
  Picture_B = 4,
  Picture_EI = 5,
  Picture_EP = 6,
};

// 100-nanosecond units per picture at the standard picture clock of
// 30000/1001 Hz.
constexpr int64_t kDefaultFrameDuration = 333'666;

// The 22-bit picture start code at p (three bytes there).
inline bool IsPictureStartCode(const uint8_t* p) { return p[0] == 0 && p[1] == 0 && (p[2] & 0xFC) == 0x80; }

class H263HdrPicture : public SPL::BaseHeaderSimple {
 public:
  // Valid when the start code and the fixed bits of PTYPE, OPPTYPE, MPPTYPE
  // and CPFMT are right, the source format is not 0 or 6 (PTYPE) and a
  // custom picture clock has a divisor.
  bool Parse(const uint8_t* data, uint32_t size) override;

  // 100-nanosecond units per picture: from the custom picture clock
  // frequency a full extended PTYPE signals (1,800,000 / (1000 or 1001 ×
  // divisor) Hz), else kDefaultFrameDuration.
  int64_t GetFrameDuration() const;

  // The picture size: a standard source format, or the custom format of a
  // full extended PTYPE (width (PWI + 1) * 4, height PHI * 4). 0 x 0 when
  // the header leaves it to an earlier one.
  void GetPictureSize(uint32_t& width, uint32_t& height) const;

  int32_t temporal_reference = 0;
  int32_t split_screen_indicator = 0;
  int32_t document_camera_indicator = 0;
  int32_t full_picture_freeze_release = 0;
  uint8_t source_format = 0;
  int32_t picture_coding_type = 0;  // 0 INTRA, 1 INTER (PTYPE only)
  int32_t unrestricted_motion_vector = 0;
  int32_t syntax_based_arithmetic_coding = 0;
  int32_t advanced_prediction = 0;
  int32_t pb_frames = 0;
  uint8_t ufep = 0;
  uint8_t extended_source_format = 0;
  int32_t custom_pcf = 0;
  int32_t umv_mode = 0;
  int32_t sac_mode = 0;
  int32_t ap_mode = 0;
  int32_t advanced_intra_coding = 0;
  int32_t deblocking_filter = 0;
  int32_t slice_structured = 0;
  int32_t reference_picture_selection = 0;
  int32_t independent_segment_decoding = 0;
  int32_t alternative_inter_vlc = 0;
  int32_t modified_quantization = 0;
  uint8_t mpptype_picture_code = 0;
  int32_t reference_picture_resampling = 0;
  int32_t reduced_resolution_update = 0;
  int32_t rounding_type = 0;
  int32_t picture_type = 0;  // E_H263PictureType
  // After PTYPE / PLUSPTYPE.
  int32_t cpm = 0;
  uint8_t psbi = 0;
  uint8_t pixel_aspect_ratio_code = 0;  // CPFMT, custom source format
  uint16_t picture_width_indication = 0;
  uint16_t picture_height_indication = 0;
  uint8_t epar_width = 0;
  uint8_t epar_height = 0;
  int32_t clock_conversion_code = 0;  // CPCFC: 0 for 1000, 1 for 1001
  uint8_t clock_divisor = 0;
  uint8_t etr = 0;  // extended temporal reference (custom picture clock)
  uint8_t sss = 0;  // slice structured submodes
  // PQUANT. Read for every PTYPE picture; with PLUSPTYPE only when UFEP is
  // 1, the picture is I, P or improved PB and neither reference picture
  // selection nor resampling is in use (their fields, and the layer numbers
  // of scalability pictures, need more than this header to be placed).
  uint8_t pquant = 0;
  int32_t pquant_present = 0;
};

}  // namespace SPL_H263
