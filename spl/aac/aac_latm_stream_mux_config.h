#pragma once
// StreamMuxConfig of the LATM multiplex (ISO/IEC 14496-3 1.7.3), version 0:
// the programs and layers of the multiplex, each layer's stream index, frame
// length type and AudioSpecificConfig. Stream indices are handed out in
// parse order from 0; at most 16 programs of at most 8 layers make at most
// 128 of them.

#include <cstdint>

#include "spl/aac/aac_audio_specific_config.h"
#include "spl/base_header_simple.h"
#include "spl/bitstream_reader.h"

namespace SPL_AAC {

class AACLATMStreamMuxConfig : public SPL::BaseHeaderSimple {
 public:
  static constexpr int kMaxPrograms = 16;
  static constexpr int kMaxLayers = 8;
  static constexpr int kMaxStreams = 256;

  // Fails for audioMuxVersion 1, for frameLengthType 2 and when the config
  // runs past r's data.
  bool Parse(SPL::BitstreamReader& r);
  // The config at the start of (data, size).
  bool Parse(const uint8_t* data, uint32_t size) override;

  uint8_t numSubFrames = 0;  // sub-frames minus one
  uint8_t numProgram = 0;    // programs minus one
  uint8_t allStreamsSameTimeFraming = 0;
  uint8_t numLayer[kMaxPrograms] = {};  // layers minus one, per program
  uint8_t streamID[kMaxPrograms][kMaxPrograms] = {};
  uint8_t frameLengthType[kMaxStreams] = {};
  uint8_t progSIndx[kMaxStreams] = {};
  uint8_t laySIndx[kMaxStreams] = {};
  // A stream that reuses the previous config (useSameConfig) gets none here:
  // its entry keeps what it held before, and is not valid in a fresh object.
  AACAudioSpecificConfig config[kMaxStreams];
  // The stream indices handed out: every valid index is below it.
  int32_t streamCount = 0;
};

}  // namespace SPL_AAC
