#pragma once
// picture_header (ISO/IEC 13818-2 6.2.3).

#include <cstdint>

#include "spl/base_header_simple.h"

namespace SPL_VES {

// Values of picture_coding_type.
enum E_PictureCodingType : int32_t { Picture_I = 1, Picture_P = 2, Picture_B = 3, Picture_D = 4 };

class VESPictureHdr : public SPL::BaseHeaderSimple {
 public:
  // Valid for coding types 1 to 4; any other leaves picture_coding_type 0.
  bool Parse(const uint8_t* data, uint32_t size) override;
  // The last Parse read the whole header but its coding type is none a
  // picture can have (0, 5, 6, 7: damage); temporal_reference was read.
  bool HasUnreadableType() const { return unreadableType_; }

  int32_t picture_coding_type = 0;
  uint16_t temporal_reference = 0;
  uint16_t vbv_delay = 0;
  int32_t full_pel_forward_vector = 0;   // P and B pictures
  int32_t full_pel_backward_vector = 0;  // B pictures
  uint8_t backward_f_code = 0;           // B pictures
  uint8_t forward_f_code = 0;            // P and B pictures

 private:
  bool unreadableType_ = false;
};

}  // namespace SPL_VES
