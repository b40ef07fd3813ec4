#pragma once
// Entry-point layer (SMPTE 421M 6.2): start code 00 00 01 0E, read with the
// advanced-profile sequence layer it belongs to.

#include <cstdint>

#include "spl/base_header_simple.h"
#include "spl/vc1/vc1_hdr_sequence_layer.h"

namespace SPL_VC1 {

class VC1HdrEntryPoint : public SPL::BaseHeaderSimple {
 public:
  // An entry point cannot be read without its sequence layer: always fails.
  bool Parse(const uint8_t* data, uint32_t size) override;
  // The sequence layer must be valid (advanced profile).
  bool ParseInContext(const uint8_t* data, uint32_t size, const VC1HdrSequenceLayer& seq);

  // Picture size in samples: the coded size when the entry point carries
  // one, else the sequence's maximum.
  uint32_t GetCodedWidth(const VC1HdrSequenceLayer& seq) const {
    return coded_size_flag ? 2u * (coded_width + 1u) : seq.GetMaxWidth();
  }
  uint32_t GetCodedHeight(const VC1HdrSequenceLayer& seq) const {
    return coded_size_flag ? 2u * (coded_height + 1u) : seq.GetMaxHeight();
  }

  int32_t broken_link = 0;
  int32_t closed_entry = 0;
  int32_t panscan_flag = 0;
  int32_t refdist_flag = 0;
  int32_t loopfilter = 0;
  int32_t fastuvmc = 0;
  int32_t extended_mv = 0;
  uint8_t dquant = 0;
  int32_t vstransform = 0;
  int32_t overlap = 0;
  uint8_t quantizer = 0;
  uint8_t hrd_fullness[32] = {};
  int32_t coded_size_flag = 0;
  uint16_t coded_width = 0;
  uint16_t coded_height = 0;
  int32_t extended_dmv = 0;
  int32_t range_mapy_flag = 0;
  uint8_t range_mapy = 0;
  int32_t range_mapuv_flag = 0;
  uint8_t range_mapuv = 0;
};

}  // namespace SPL_VC1
