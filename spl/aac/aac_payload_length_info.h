#pragma once
// PayloadLengthInfo of one LATM sub-frame (ISO/IEC 14496-3 1.7.3): the
// payload length of each stream the sub-frame carries, read in the context
// of the StreamMuxConfig in force.

#include <cstdint>

#include "spl/aac/aac_latm_stream_mux_config.h"
#include "spl/base_header_simple.h"
#include "spl/bitstream_reader.h"

namespace SPL_AAC {

class AACPayloadLengthInfo : public SPL::BaseHeaderSimple {
 public:
  static constexpr int kMaxStreams = AACLATMStreamMuxConfig::kMaxStreams;

  // Fails when a chunk names a stream index the config did not hand out, a
  // length exceeds 65535 bytes, or the lengths run past r's data.
  bool ParseInContext(SPL::BitstreamReader& r, const AACLATMStreamMuxConfig& smc);
  bool ParseBytes(const uint8_t* data, uint32_t size, const AACLATMStreamMuxConfig& smc);

  uint16_t MuxSlotLengthBytes[kMaxStreams] = {};  // by stream index
  uint8_t MuxSlotLengthCoded[kMaxStreams] = {};
  uint8_t AuEndFlag[kMaxStreams] = {};
  uint8_t progCIndx[kMaxStreams] = {};  // by chunk
  uint8_t layCIndx[kMaxStreams] = {};
  // Chunks read (numChunk + 1); 0 when all streams share the time framing.
  int32_t chunkCount = 0;

 private:
  bool ReadStream(SPL::BitstreamReader& r, const AACLATMStreamMuxConfig& smc, int prog, int lay, bool auEnd);
};

}  // namespace SPL_AAC
