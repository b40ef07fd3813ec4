#pragma once
// AudioSpecificConfig (ISO/IEC 14496-3 1.6.2.1) read where it stands inside
// a larger syntax, as LATM's StreamMuxConfig carries it. The head (object
// type, sampling frequency, channels) is read by the one AudioSpecificConfig
// reader of the MPEG-4 systems descriptors; the general-audio part and the
// error-protection selector follow it so that the reader ends where the
// config ends.

#include <cstdint>

#include "spl/base_header_simple.h"
#include "spl/bitstream_reader.h"

namespace SPL_AAC {

class AACAudioSpecificConfig : public SPL::BaseHeaderSimple {
 public:
  // Valid when every field it reads lies inside r's data.
  bool Parse(SPL::BitstreamReader& r);
  // The config at the start of (data, size).
  bool Parse(const uint8_t* data, uint32_t size) override;

  uint8_t audioObjectType = 0;
  int32_t samplingFrequency = 0;  // Hz; 0 for the reserved indices 13 and 14
  uint8_t channelConfiguration = 0;
};

}  // namespace SPL_AAC
