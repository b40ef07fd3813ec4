#pragma once
// Sequence layer (SMPTE 421M 6.1): start code 00 00 01 0F. The advanced
// profile header is read in full; a simple or main profile one (the 32-bit
// STRUCT_C layout of Annex J) is read but left not valid, as pictures of
// those profiles are not parsed here.

#include <cstdint>

#include "spl/base_header_simple.h"

namespace SPL_VC1 {

// profile values.
enum E_VC1Profile : uint8_t { Profile_Simple = 0, Profile_Main = 1, Profile_Reserved = 2, Profile_Advanced = 3 };

class VC1HdrSequenceLayer : public SPL::BaseHeaderSimple {
 public:
  // True for a header of any profile but the reserved one; valid only for
  // an advanced one with level 0 to 4 and 4:2:0 colour difference format.
  bool Parse(const uint8_t* data, uint32_t size) override;

  // 100-nanosecond units per frame: from the frame rate when the header
  // carries one (FRAMERATEEXP: (exp + 1) / 32 Hz; else FRAMERATENR 1 to 7
  // over FRAMERATEDR 1 to 2), otherwise 400,000 for a coded height of 576
  // or 288 lines and 333,666 for any other.
  int64_t GetFrameDuration() const;
  // The frame rate the header carries as `frames` per `seconds` seconds;
  // {0, 0} when it carries none.
  struct FrameRate {
    int64_t frames;
    int64_t seconds;
  };
  FrameRate GetFrameRate() const;
  // Picture size in samples: 2 × (coded value + 1).
  uint32_t GetMaxWidth() const { return 2u * (max_coded_width + 1u); }
  uint32_t GetMaxHeight() const { return 2u * (max_coded_height + 1u); }

  uint8_t res_sm = 0;
  int32_t loopfilter = 0;
  int32_t res_x8 = 0;
  int32_t multires = 0;
  int32_t res_fasttx = 0;
  int32_t fastuvmc = 0;
  int32_t extended_mv = 0;
  uint8_t dquant = 0;
  int32_t vstransform = 0;
  int32_t res_transtab = 0;
  int32_t overlap = 0;
  int32_t syncmarker = 0;
  int32_t rangered = 0;
  uint8_t maxbframes = 0;
  uint8_t quantizer = 0;
  int32_t res_rtm_flag = 0;
  uint8_t profile = 0;
  uint8_t level = 0;
  uint8_t chroma_format = 0;
  uint8_t frmrtq_postproc = 0;
  uint8_t bitrtq_postproc = 0;
  int32_t postprocflag = 0;
  uint16_t max_coded_width = 0;
  uint16_t max_coded_height = 0;
  int32_t pulldown = 0;
  int32_t interlace = 0;
  int32_t tfcntrflag = 0;
  int32_t finterpflag = 0;
  int32_t psf = 0;
  int32_t display_ext = 0;
  uint16_t disp_horiz_size = 0;
  uint16_t disp_vert_size = 0;
  int32_t aspect_ratio_flag = 0;
  uint8_t aspect_ratio = 0;
  uint8_t aspect_horiz_size = 0;
  uint8_t aspect_vert_size = 0;
  int32_t framerate_flag = 0;
  int32_t framerateind = 0;
  uint8_t frameratenr = 0;
  uint8_t frameratedr = 0;
  uint16_t framerate_exp = 0;
  int32_t color_format_flag = 0;
  uint8_t color_prim = 0;
  uint8_t transfer_char = 0;
  uint8_t matrix_coef = 0;
  int32_t hrd_param_flag = 0;
  uint8_t hrd_num_leaky_buckets = 0;
  uint8_t bit_rate_exponent = 0;
  uint8_t buffer_size_exponent = 0;
  uint16_t hrd_rate[32] = {};
  uint16_t hrd_buffer[32] = {};
};

}  // namespace SPL_VC1
