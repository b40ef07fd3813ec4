// The LOAS test of the AAC probe (ISO/IEC 14496-3 1.7.2, AudioSyncStream
// carrying AudioMuxElement(1)).

#include <algorithm>
#include <memory>
#include <new>

#include "spl/aac/aac_latm_stream_mux_config.h"
#include "spl/aac/aac_payload_length_info.h"
#include "spl/aac/aac_stream_descriptor.h"

namespace SPL_AAC {

namespace {

constexpr uint32_t kSyncWord = 0x2B7;
constexpr uint32_t kSyncHeaderSize = 3;  // syncword (11), audioMuxLengthBytes (13)

// The payload bytes a sub-frame's lengths announce, or -1 when a stream's
// length is not given in bytes (its payload cannot be stepped over).
int64_t PayloadBytes(const AACLATMStreamMuxConfig& smc, const AACPayloadLengthInfo& lengths) {
  int64_t bytes = 0;
  auto add = [&](int prog, int lay) {
    const int s = smc.streamID[prog][lay];
    if (smc.frameLengthType[s] != 0) return false;
    bytes += lengths.MuxSlotLengthBytes[s];
    return true;
  };
  if (smc.allStreamsSameTimeFraming) {
    for (int prog = 0; prog <= smc.numProgram; ++prog)
      for (int lay = 0; lay <= smc.numLayer[prog]; ++lay)
        if (!add(prog, lay)) return -1;
  } else {
    for (int chunk = 0; chunk < lengths.chunkCount; ++chunk)
      if (!add(lengths.progCIndx[chunk], lengths.layCIndx[chunk])) return -1;
  }
  return bytes;
}

}  // namespace

bool AACStreamDescriptor::DetectLOAS(const uint8_t* data, uint32_t size) {
  resumePos_ = nullptr;
  if (!data || size < kSyncHeaderSize + 1) return false;
  if ((uint32_t{data[0]} << 3 | data[1] >> 5) != kSyncWord) return false;
  const uint32_t frameLength = (uint32_t{data[1]} & 0x1F) << 8 | data[2];
  const bool wholeFrame = size - kSyncHeaderSize >= frameLength;
  SPL::BitstreamReader r(data + kSyncHeaderSize, std::min(size - kSyncHeaderSize, frameLength));
  if (r.ReadFlag()) return false;  // useSameStreamMux: this frame has no config to judge
  // Too large for the stack of a parsing thread.
  auto smc = std::unique_ptr<AACLATMStreamMuxConfig>(new (std::nothrow) AACLATMStreamMuxConfig());
  auto lengths = std::unique_ptr<AACPayloadLengthInfo>(new (std::nothrow) AACPayloadLengthInfo());
  if (!smc || !lengths || !smc->Parse(r) || !smc->config[0].IsValid()) return false;
  for (int subFrame = 0; subFrame <= smc->numSubFrames; ++subFrame) {
    if (!lengths->ParseInContext(r, *smc)) return false;
    const int64_t payload = PayloadBytes(*smc, *lengths);
    if (payload < 0) break;
    if (static_cast<uint64_t>(payload) * 8 > r.GetBitsLeft()) {
      // A payload that overruns a frame the data holds whole is no LATM.
      if (wholeFrame) return false;
      break;
    }
    r.SkipBytes(static_cast<uint64_t>(payload));
  }
  latmConfig_ = smc->config[0];
  SetDetected(true);
  return true;
}

}  // namespace SPL_AAC
