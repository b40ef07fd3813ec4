#pragma once
// Start codes of MPEG-1/2 video (ISO/IEC 13818-2 Table 6-1) and the
// extension identifiers (Table 6-2).

#include <cstdint>

namespace SPL_VES {

constexpr uint8_t kPictureStartCode = 0x00;
constexpr uint8_t kUserDataStartCode = 0xB2;
constexpr uint8_t kSequenceHeaderCode = 0xB3;
constexpr uint8_t kExtensionStartCode = 0xB5;
constexpr uint8_t kSequenceEndCode = 0xB7;
constexpr uint8_t kGroupStartCode = 0xB8;

constexpr uint8_t kSequenceExtensionId = 1;
constexpr uint8_t kSequenceDisplayExtensionId = 2;
constexpr uint8_t kPictureCodingExtensionId = 8;

// 00 00 01 code at data.
inline bool IsStartCode(const uint8_t* data, uint32_t size, uint8_t code) {
  return size >= 4 && data[0] == 0 && data[1] == 0 && data[2] == 1 && data[3] == code;
}

// An extension start code whose identifier (high four bits of the next
// byte) is id.
inline bool IsExtension(const uint8_t* data, uint32_t size, uint8_t id) {
  return size >= 5 && IsStartCode(data, size, kExtensionStartCode) && (data[4] >> 4) == id;
}

}  // namespace SPL_VES
