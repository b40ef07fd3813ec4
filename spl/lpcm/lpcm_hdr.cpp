/*
 * Reads the seven-byte LPCM header bit by bit, then derives channel count, rate, word length and
 * duration from the codes.
 */
#include "spl/lpcm/lpcm_hdr.h"

#include "spl/bitstream_reader.h"

namespace SPL_LPCM {

bool LPCMHdr::Parse(const uint8_t* data, uint32_t size) {
  Reset();
  // The fields below add up to 56 bits, exactly kSize bytes, so this check covers every read.
  if (!data || size < kSize) return false;
  SPL::BitstreamReader r(data, kSize);
  sub_stream_id = static_cast<uint8_t>(r.ReadBits(8));
  number_of_frame_header = static_cast<uint8_t>(r.ReadBits(8));
  first_acces_unit_pointer = static_cast<uint16_t>(r.ReadBits(16));
  audio_emphasis_flag = r.ReadBits(1);
  audio_mute_flag = r.ReadBits(1);
  const bool reserved1 = r.ReadFlag();
  audio_frame_number = static_cast<uint8_t>(r.ReadBits(5));
  quantization_word_length = static_cast<uint8_t>(r.ReadBits(2));
  audio_sampling_frequency = static_cast<uint8_t>(r.ReadBits(2));
  const bool reserved2 = r.ReadFlag();
  number_of_audio_channels = static_cast<uint8_t>(r.ReadBits(3));
  dynamic_range_control = static_cast<uint8_t>(r.ReadBits(8));
  // Rejected only after reading: the coded fields are filled by then, the derived ones are not.
  if (reserved1 || reserved2) return false;
  Channels = static_cast<uint8_t>(number_of_audio_channels + 1);
  SamplingFrequency = kSamplingFrequencies[audio_sampling_frequency];
  Quantization = kQuantizations[quantization_word_length];
  // For example, 4 frames give 4 * 16666 = 66664 units.
  Duration = number_of_frame_header * kFrameDuration;
  valid_ = true;
  return true;
}

}  // namespace SPL_LPCM
