#pragma once
// The 7-byte ADTS header (ISO/IEC 14496-3, no CRC) put in front of each raw
// AAC frame, from the track's AudioSpecificConfig.

#include <array>
#include <cstddef>
#include <cstdint>

namespace mp4demux {

// profile = audioObjectType - 1, sampling_frequency_index and
// channel_configuration from the configuration; frame_length = frameSize
// + 7; buffer fullness 0x7FF (variable rate); one raw data block. Escape
// values are not interpreted. A configuration shorter than its fields
// reads as zero bits.
std::array<uint8_t, 7> BuildAdtsHeader(const uint8_t* config, uint32_t configSize, uint32_t frameSize);

}  // namespace mp4demux
