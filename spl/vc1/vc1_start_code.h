#pragma once
// Start codes of a VC-1 advanced-profile elementary stream (SMPTE 421M
// Annex E): each unit begins with 00 00 01 and one of these suffixes.

#include <cstdint>

namespace SPL_VC1 {

constexpr uint8_t kEndOfSequence = 0x0A;
constexpr uint8_t kSliceStartCode = 0x0B;
constexpr uint8_t kFieldStartCode = 0x0C;
constexpr uint8_t kFrameStartCode = 0x0D;
constexpr uint8_t kEntryPointStartCode = 0x0E;
constexpr uint8_t kSequenceStartCode = 0x0F;
constexpr uint8_t kSliceUserData = 0x1B;  // to 0x1F: field, frame, entry-point and sequence user data
constexpr uint8_t kSequenceUserData = 0x1F;

// 00 00 01 code at data.
inline bool IsStartCode(const uint8_t* data, uint32_t size, uint8_t code) {
  return data && size >= 4 && data[0] == 0 && data[1] == 0 && data[2] == 1 && data[3] == code;
}

}  // namespace SPL_VC1
