#pragma once
// ADTS frame header (ISO/IEC 13818-7 6.2, ISO/IEC 14496-3 1.A.2.2):
// adts_fixed_header and adts_variable_header.

#include <cstdint>

#include "spl/base_header_simple.h"

namespace SPL_AAC {

// Bytes of the header without and with the CRC that follows it.
constexpr uint32_t kAdtsHeaderSize = 7;
constexpr uint32_t kAdtsHeaderWithCrcSize = 9;

// Sampling rate in Hz of sampling_frequency_index 0..11; 0 for the reserved
// indexes 12..15.
constexpr int32_t kSamplingRates[16] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050,
                                        16000, 12000, 11025, 8000,  0,     0,     0,     0};
// Loudspeaker channels of channel_configuration 1..7; 0 means the layout
// comes from a program config element, which is not read.
constexpr uint8_t kChannels[8] = {0, 1, 2, 3, 4, 5, 6, 8};

class AACHdr : public SPL::BaseHeaderSimple {
 public:
  // Valid for a sync word 0xFFF, a sampling rate of the table, a channel
  // configuration of 1..7 and a frame length that covers the header (and
  // its CRC). The CRC is not checked.
  bool Parse(const uint8_t* data, uint32_t size) override;
  // False only when both are valid with the same sampling rate and channels.
  bool Differs(const AACHdr& other) const;

  int32_t ID = 0;  // 0 MPEG-4, 1 MPEG-2
  uint8_t layer = 0;
  int32_t protection_absent = 0;
  int32_t profile = 0;  // profile_ObjectType
  uint8_t sampling_frequency_index = 0;
  int32_t private_bit = 0;
  uint8_t channel_configuration = 0;
  int32_t original_copy = 0;
  int32_t home = 0;
  int32_t copyright_identification_bit = 0;
  int32_t copyright_identification_start = 0;
  uint16_t aac_frame_length = 0;  // bytes of the whole frame, header included
  uint16_t adts_buffer_fullness = 0;
  uint8_t number_of_raw_data_blocks_in_frame = 0;
  // Derived.
  int32_t sampling_rate = 0;  // Hz
  uint8_t channels = 0;
  int64_t duration = 0;  // 100 ns units: 1024 samples per raw data block
};

}  // namespace SPL_AAC
