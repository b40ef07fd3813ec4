#pragma once
// Four-character codes of the ISO base media file format as 32-bit values,
// first character in the high byte ('moov' is 6D 6F 6F 76).

#include <cstdint>

namespace mp4demux {

constexpr uint32_t FourCC(const char (&text)[5]) {
  return uint32_t{static_cast<uint8_t>(text[0])} << 24 | uint32_t{static_cast<uint8_t>(text[1])} << 16 |
         uint32_t{static_cast<uint8_t>(text[2])} << 8 | uint32_t{static_cast<uint8_t>(text[3])};
}

}  // namespace mp4demux
