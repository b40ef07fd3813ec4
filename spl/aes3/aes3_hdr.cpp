/*
 * Unpacks the packed header fields in bit order and derives the channel count and sample size by
 * table.
 */
#include "spl/aes3/aes3_hdr.h"

#include "spl/bitstream_reader.h"

namespace SPL_AES3 {

bool AES3Hdr::Parse(const uint8_t* data, uint32_t size) {
  Reset();
  if (!data) return false;
  SPL::BitstreamReader r(data, size);
  audio_packet_size = static_cast<uint16_t>(r.ReadBits(16));
  number_channels = static_cast<uint8_t>(r.ReadBits(2));
  channel_identification = static_cast<uint8_t>(r.ReadBits(8));
  bits_per_sample = static_cast<uint8_t>(r.ReadBits(2));
  alignment_bits = static_cast<uint8_t>(r.ReadBits(4));
  // Tested before the field values, so a short header counts as truncated, not as wrong.
  if (r.Overrun()) {
    truncated_ = true;
    return false;
  }
  // Refusing 3 also keeps the kSampleSizes index in range.
  if (alignment_bits != 0 || bits_per_sample >= 3) return false;
  channels = kChannels[number_channels];
  sample_size = kSampleSizes[bits_per_sample];
  valid_ = true;
  return true;
}

bool AES3Hdr::Differs(const AES3Hdr& other) const {
  return !(valid_ && other.valid_ && number_channels == other.number_channels &&
           bits_per_sample == other.bits_per_sample);
}

}  // namespace SPL_AES3
