#pragma once
// ES_Descriptor (ISO/IEC 14496-1 7.2.6.5): one elementary stream with its
// SL configuration and decoder configuration.

#include <cstdint>

#include "spl/mpeg4sys/mpeg4_descriptor_decoder_config.h"
#include "spl/mpeg4sys/mpeg4_descriptor_parser.h"
#include "spl/mpeg4sys/mpeg4_descriptor_sl_config.h"

namespace SPL_MPEG4 {

class MPEG4DescriptorES : public MPEG4DescriptorParser {
 public:
  virtual void Reset() { *this = MPEG4DescriptorES(); }
  virtual bool IsParsed() const { return parsed; }

  // The descriptor at data (tag 0x03) with the descriptors inside it. used:
  // its whole length, cut to size. dependsOn_ES_ID and a URL are stepped
  // over.
  bool Parse(const uint8_t* data, int32_t size, int32_t* used);

  // Keep copies of the configurations found inside.
  void OnSLConfig(MPEG4DescriptorSLConfig* sl) override { slConfig = *sl; }
  void OnDecoderConfig(MPEG4DescriptorDecoderConfig* config) override { decoderConfig = *config; }

  uint16_t ES_ID = 0;
  int32_t streamDependenceFlag = 0;
  int32_t URL_Flag = 0;
  int32_t OCRstreamFlag = 0;
  int32_t streamPriority = 0;  // 5 bits
  uint16_t OCR_ES_Id = 0;
  MPEG4DescriptorSLConfig slConfig;
  MPEG4DescriptorDecoderConfig decoderConfig;
  bool parsed = false;
};

}  // namespace SPL_MPEG4
