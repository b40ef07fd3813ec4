#pragma once
// The 4-byte AES3 data header of SMPTE 302M audio at the start of each PES
// payload: audio_packet_size, number_channels, channel_identification,
// bits_per_sample and alignment_bits.

#include <cstdint>

#include "spl/base_header_simple.h"

namespace SPL_AES3 {

constexpr uint32_t kHeaderSize = 4;
// Channels of number_channels 0..3.
constexpr uint8_t kChannels[4] = {2, 4, 6, 8};
// Bits per sample of bits_per_sample 0..2 (3 is reserved).
constexpr uint8_t kSampleSizes[3] = {16, 20, 24};

class AES3Hdr : public SPL::BaseHeaderSimple {
 public:
  // Valid when alignment_bits is 0 and bits_per_sample is not reserved.
  bool Parse(const uint8_t* data, uint32_t size) override;
  // False only when both are valid with the same number_channels and
  // bits_per_sample.
  bool Differs(const AES3Hdr& other) const;

  uint16_t audio_packet_size = 0;  // bytes of audio data after the header
  uint8_t number_channels = 0;
  uint8_t channel_identification = 0;
  uint8_t bits_per_sample = 0;
  uint8_t alignment_bits = 0;
  // Derived.
  uint8_t channels = 0;
  uint8_t sample_size = 0;  // bits
};

}  // namespace SPL_AES3
