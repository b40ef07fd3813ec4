#pragma once
// Start codes of an MPEG-4 visual elementary stream (ISO/IEC 14496-2
// Table 6-3): each unit begins with 00 00 01 and one of these values.

#include <cstdint>

namespace SPL_MPEG4 {

constexpr uint8_t kVideoObjectFirst = 0x00;  // video_object_start_code 00..1F
constexpr uint8_t kVideoObjectLast = 0x1F;
constexpr uint8_t kVideoObjectLayerFirst = 0x20;  // video_object_layer_start_code 20..2F
constexpr uint8_t kVideoObjectLayerLast = 0x2F;
constexpr uint8_t kVisualObjectSequenceStartCode = 0xB0;
constexpr uint8_t kVisualObjectSequenceEndCode = 0xB1;
constexpr uint8_t kUserDataStartCode = 0xB2;
constexpr uint8_t kGroupOfVopStartCode = 0xB3;
constexpr uint8_t kVisualObjectStartCode = 0xB5;
constexpr uint8_t kVopStartCode = 0xB6;

// The three bytes 00 00 01 at data, with at least four bytes there.
inline bool HasStartCodePrefix(const uint8_t* data, uint32_t size) {
  return data && size >= 4 && data[0] == 0 && data[1] == 0 && data[2] == 1;
}

// 00 00 01 code at data.
inline bool IsStartCode(const uint8_t* data, uint32_t size, uint8_t code) {
  return HasStartCodePrefix(data, size) && data[3] == code;
}

// 00 00 01 followed by a value in [first, last].
inline bool IsStartCodeIn(const uint8_t* data, uint32_t size, uint8_t first, uint8_t last) {
  return HasStartCodePrefix(data, size) && data[3] >= first && data[3] <= last;
}

}  // namespace SPL_MPEG4
