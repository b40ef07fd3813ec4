#pragma once
// GASpecificConfig (ISO/IEC 14496-3 4.4.1), read only to step over it: none
// of its values is kept. A program_config_element (channelConfiguration 0)
// is not read.

#include <cstdint>

#include "spl/base_header_simple.h"
#include "spl/bitstream_reader.h"

namespace SPL_AAC {

class AACGASpecificConfig : public SPL::BaseHeaderSimple {
 public:
  // Valid when every field it reads lies inside r's data.
  bool ParseInContext(SPL::BitstreamReader& r, uint8_t channelConfiguration, uint8_t audioObjectType);
  bool ParseBytes(const uint8_t* data, uint32_t size, uint8_t channelConfiguration, uint8_t audioObjectType);
};

}  // namespace SPL_AAC
