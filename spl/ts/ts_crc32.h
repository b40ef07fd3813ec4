#pragma once
// CRC-32/MPEG-2 of ISO/IEC 13818-1 Annex A (polynomial 0x04C11DB7, initial
// value 0xFFFFFFFF, most significant bit first, no final inversion).

#include <cstdint>

namespace SPL_TS {

uint32_t CRC32MPEG2(const uint8_t* data, uint32_t length);
// A section with its CRC_32 at the end checks to 0.
inline bool CheckCRC32(const uint8_t* data, uint32_t length) { return CRC32MPEG2(data, length) == 0; }

}  // namespace SPL_TS
