#pragma once
// The private header in front of DVD-Video linear PCM samples: the first
// seven payload bytes of each PES packet of an LPCM sub-stream (0xA0-0xBF)
// of private stream 1, sub_stream_id included.

#include <cstdint>

#include "spl/base_header_simple.h"

namespace SPL_LPCM {

// SamplingFrequency in Hz of audio_sampling_frequency 0 to 3.
inline constexpr uint32_t kSamplingFrequencies[] = {48000, 96000, 44100, 32000};
// Quantization in bits of quantization_word_length 0 to 3 (3 is reserved: 0).
inline constexpr uint8_t kQuantizations[] = {16, 20, 24, 0};
// Duration of one audio frame (1/600 s) in 100 ns units.
inline constexpr uint32_t kFrameDuration = 16666;

class LPCMHdr : public SPL::BaseHeaderSimple {
 public:
  static constexpr uint32_t kSize = 7;

  // data points at the first payload byte (the sub_stream_id). Valid when
  // the seven bytes are there and both reserved bits are 0.
  bool Parse(const uint8_t* data, uint32_t size) override;
  // A valid header whose word length is not the reserved code: what a real
  // LPCM packet has, and random bytes that happen to parse often have not.
  bool IsPlausible() const { return valid_ && Quantization != 0; }
  // Both valid, with the same channel count, sampling frequency and word
  // length.
  bool SameFormat(const LPCMHdr& other) const {
    return valid_ && other.valid_ && Channels == other.Channels && SamplingFrequency == other.SamplingFrequency &&
           Quantization == other.Quantization;
  }

  uint8_t sub_stream_id = 0;
  uint8_t number_of_frame_header = 0;  // audio frames that start in this packet
  uint16_t first_acces_unit_pointer = 0;
  uint32_t audio_emphasis_flag = 0;
  uint32_t audio_mute_flag = 0;
  uint8_t audio_frame_number = 0;
  uint8_t quantization_word_length = 0;
  uint8_t audio_sampling_frequency = 0;
  uint8_t number_of_audio_channels = 0;  // channels - 1
  uint8_t dynamic_range_control = 0;
  // Derived.
  uint8_t Channels = 0;
  uint32_t SamplingFrequency = 0;  // Hz
  uint8_t Quantization = 0;        // bits per sample; 0 for the reserved code
  uint32_t Duration = 0;           // 100 ns units: number_of_frame_header frames
};

}  // namespace SPL_LPCM
