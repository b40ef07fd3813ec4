/*
 * Declares the fields of a sequence extension, the enums its derived values take and display names
 * for them. Parse fills the coded fields first and derives profile, level and chroma_kind from
 * them last. The size and bit rate extensions hold only upper bits; the lower ones are in
 * VESSeqHdr.
 */
#pragma once
// sequence_extension (ISO/IEC 13818-2 6.2.2.3).

#include <cstdint>

#include "spl/base_header_simple.h"

namespace SPL_VES {

// Values of VESSeqExt::profile.
enum E_Profile : int32_t {
  Profile_Other = 0,
  Profile_Simple = 1,
  Profile_Main = 2,
  Profile_SNRScalable = 3,
  Profile_SpatialScalable = 4,
  Profile_High = 5,
  Profile_422 = 6,
  Profile_MultiView = 7,
};
// Values of VESSeqExt::level.
enum E_Level : int32_t { Level_Other = 0, Level_Low = 1, Level_Main = 2, Level_High1440 = 3, Level_High = 4 };
// Values of VESSeqExt::chroma_kind.
enum E_ChromaKind : int32_t { Chroma_Other = 0, Chroma_420 = 1, Chroma_422 = 2, Chroma_444 = 3 };

// Indexed by E_Profile, so the order must follow the enum: entry 6 belongs to Profile_422.
constexpr const char* kProfileNames[] = {"Unknown", "Simple", "Main", "SNR Scalable", "Spatial Scalable",
                                         "High",    "422",    "Multi-view"};
constexpr const char* kLevelNames[] = {"Unknown", "Low", "Main", "High1440", "High"};
constexpr const char* kChromaKindNames[] = {"Unknown", "4:2:0", "4:2:2", "4:4:4"};

class VESSeqExt : public SPL::BaseHeaderSimple {
 public:
  // Valid when the marker bit is 1.
  bool Parse(const uint8_t* data, uint32_t size) override;

  // Derived from profile_and_level_indication (Tables 8-1 to 8-3, the escape
  // bit included) and chroma_format.
  int32_t profile = 0;
  int32_t level = 0;
  int32_t chroma_kind = 0;
  int32_t progressive_sequence = 0;
  uint8_t profile_and_level_indication = 0;
  uint8_t chroma_format = 0;
  // Bits 12 and 13 of the width, above horizontal_size_value: 1 here with a value of 0 means 4096.
  uint8_t horizontal_size_extension = 0;
  uint8_t vertical_size_extension = 0;
  uint16_t bit_rate_extension = 0;
  int32_t vbv_buffer_size_extension = 0;
  int32_t marker_bit = 0;
  int32_t low_delay = 0;
  // The frame rate is scaled by (n + 1) / (d + 1), so two zeros leave it unchanged.
  uint8_t frame_rate_extension_n = 0;
  uint8_t frame_rate_extension_d = 0;
};

}  // namespace SPL_VES
