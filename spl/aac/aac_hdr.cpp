/*
 * Decodes an ADTS header in bit order, then derives the sampling rate, the channels and the
 * duration from it. The fields are stored before they are judged, so after a failed parse they may
 * hold values of a refused header.
 */
#include "spl/aac/aac_hdr.h"

#include "spl/bitstream_reader.h"

namespace SPL_AAC {

bool AACHdr::Parse(const uint8_t* data, uint32_t size) {
  Reset();
  // Only the bytes present are compared. A short buffer that starts like a sync word goes on and
  // ends as truncated, while a wrong byte fails here, before truncated_ can be set.
  if (!data || (size >= 1 && data[0] != 0xFF) || (size >= 2 && (data[1] & 0xF0) != 0xF0)) return false;
  SPL::BitstreamReader r(data, size);
  r.SkipBits(12);  // syncword
  ID = static_cast<int32_t>(r.ReadBits(1));
  layer = static_cast<uint8_t>(r.ReadBits(2));
  protection_absent = static_cast<int32_t>(r.ReadBits(1));
  profile = static_cast<int32_t>(r.ReadBits(2));
  sampling_frequency_index = static_cast<uint8_t>(r.ReadBits(4));
  private_bit = static_cast<int32_t>(r.ReadBits(1));
  channel_configuration = static_cast<uint8_t>(r.ReadBits(3));
  original_copy = static_cast<int32_t>(r.ReadBits(1));
  home = static_cast<int32_t>(r.ReadBits(1));
  copyright_identification_bit = static_cast<int32_t>(r.ReadBits(1));
  copyright_identification_start = static_cast<int32_t>(r.ReadBits(1));
  aac_frame_length = static_cast<uint16_t>(r.ReadBits(13));
  adts_buffer_fullness = static_cast<uint16_t>(r.ReadBits(11));
  number_of_raw_data_blocks_in_frame = static_cast<uint8_t>(r.ReadBits(2));
  if (r.Overrun()) {
    truncated_ = true;
    return false;
  }
  // The indexes were read from 4 and 3 bits, so they stay inside the tables of 16 and 8 entries.
  sampling_rate = kSamplingRates[sampling_frequency_index];
  channels = kChannels[channel_configuration];
  // A frame shorter than its own header would make the stream step back
  // into it.
  const uint32_t headerSize = protection_absent ? kAdtsHeaderSize : kAdtsHeaderWithCrcSize;
  if (sampling_rate == 0 || channels == 0 || aac_frame_length < headerSize) return false;
  // 1024 samples times 10,000,000 units a second. The division rounds down first: 48000 Hz gives
  // 213333 a block, and three blocks 639999.
  duration = int64_t{10'240'000'000} / sampling_rate * (number_of_raw_data_blocks_in_frame + 1);
  valid_ = true;
  return true;
}

bool AACHdr::Differs(const AACHdr& other) const {
  // An invalid header differs from every other, even from an equal one.
  return !(valid_ && other.valid_ && sampling_rate == other.sampling_rate && channels == other.channels);
}

}  // namespace SPL_AAC
