#pragma once
// The creation time, modification time and duration that 'mvhd', 'tkhd'
// and 'mdhd' share: 32-bit in version 0, 64-bit in any other version.

#include <cstdint>

namespace mp4demux {

struct MP4TimeFields {
  uint32_t creationTime32 = 0;
  uint32_t modificationTime32 = 0;
  uint32_t duration32 = 0;
  uint64_t creationTime64 = 0;
  uint64_t modificationTime64 = 0;
  uint64_t duration64 = 0;

  uint64_t Duration(uint8_t version) const { return version ? duration64 : duration32; }
  // Both layouts set to one time, as a new box has it.
  void SetTimes(uint64_t secondsSince1904) {
    creationTime64 = modificationTime64 = secondsSince1904;
    creationTime32 = modificationTime32 = static_cast<uint32_t>(secondsSince1904);
  }
};

// The current time in seconds since 1 January 1904 (the box format's epoch).
uint64_t MP4Now();

// The identity matrix of 'mvhd' and 'tkhd'.
inline constexpr uint32_t kMP4UnityMatrix[9] = {0x00010000, 0, 0, 0, 0x00010000, 0, 0, 0, 0x40000000};

}  // namespace mp4demux
