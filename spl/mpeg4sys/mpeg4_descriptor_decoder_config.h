#pragma once
// DecoderConfigDescriptor (ISO/IEC 14496-1 7.2.6.6): the coding of an
// elementary stream and its decoder-specific information.

#include <cstdint>

#include "spl/mpeg4sys/mpeg4_decoder_specific_info.h"
#include "spl/mpeg4sys/mpeg4_descriptor_parser.h"

namespace SPL_MPEG4 {

// streamType values (ISO/IEC 14496-1 Table 6).
enum E_MPEG4StreamType : uint8_t {
  MPEG4Stream_ObjectDescriptor = 1,
  MPEG4Stream_ClockReference = 2,
  MPEG4Stream_SceneDescription = 3,
  MPEG4Stream_Visual = 4,
  MPEG4Stream_Audio = 5,
};

class MPEG4DescriptorDecoderConfig : public MPEG4DescriptorParser {
 public:
  virtual void Reset() { *this = MPEG4DescriptorDecoderConfig(); }
  virtual bool IsParsed() const { return parsed; }

  // The descriptor at data (tag 0x04). used: its whole length, cut to size.
  // False without the tag or when the 13 bytes of fixed fields are not
  // there. The decoder-specific information that follows them is read when
  // present.
  bool Parse(const uint8_t* data, int32_t size, int32_t* used);

  uint8_t objectTypeIndication = 0;
  uint8_t streamType = 0;  // 6 bits
  int32_t upStream = 0;
  uint32_t bufferSizeDB = 0;  // 24 bits
  uint32_t maxBitrate = 0;
  uint32_t avgBitrate = 0;
  MPEG4DescriptorDecoderSpecificInfo decoderSpecificInfo;
  bool parsed = false;
};

}  // namespace SPL_MPEG4
