#include "spl/aac/aac_payload_length_info.h"

namespace SPL_AAC {

namespace {

constexpr uint32_t kLengthEscape = 255;

// MuxSlotLengthBytes: bytes summed while they are 255. The run ends at the
// end of the data at the latest; false when it gets there or the sum no
// longer fits 16 bits.
bool ReadSlotLength(SPL::BitstreamReader& r, uint16_t* length) {
  uint32_t sum = 0;
  uint32_t part = 0;
  do {
    if (r.GetBitsLeft() < 8) return false;
    part = r.ReadBits(8);
    sum += part;
    if (sum > 0xFFFF) return false;
  } while (part == kLengthEscape);
  *length = static_cast<uint16_t>(sum);
  return true;
}

}  // namespace

bool AACPayloadLengthInfo::ReadStream(SPL::BitstreamReader& r, const AACLATMStreamMuxConfig& smc, int prog, int lay,
                                      bool auEnd) {
  if (prog >= AACLATMStreamMuxConfig::kMaxPrograms || lay >= AACLATMStreamMuxConfig::kMaxLayers) return false;
  const int s = smc.streamID[prog][lay];
  switch (smc.frameLengthType[s]) {
    case 0:
      if (!ReadSlotLength(r, &MuxSlotLengthBytes[s])) return false;
      if (auEnd) AuEndFlag[s] = static_cast<uint8_t>(r.ReadBits(1));
      return true;
    case 3: case 5: case 7:
      MuxSlotLengthCoded[s] = static_cast<uint8_t>(r.ReadBits(2));
      return true;
    default:
      return true;
  }
}

bool AACPayloadLengthInfo::ParseInContext(SPL::BitstreamReader& r, const AACLATMStreamMuxConfig& smc) {
  Reset();
  chunkCount = 0;
  if (smc.allStreamsSameTimeFraming) {
    for (int prog = 0; prog <= smc.numProgram; ++prog) {
      for (int lay = 0; lay <= smc.numLayer[prog]; ++lay) {
        if (!ReadStream(r, smc, prog, lay, false)) return false;
      }
    }
  } else {
    const int numChunk = static_cast<int>(r.ReadBits(4));
    for (int chunk = 0; chunk <= numChunk; ++chunk) {
      chunkCount = chunk + 1;
      const int streamIndx = static_cast<int>(r.ReadBits(4));
      // An index the config did not hand out names no stream.
      if (streamIndx >= smc.streamCount) return false;
      const int prog = progCIndx[chunk] = smc.progSIndx[streamIndx];
      const int lay = layCIndx[chunk] = smc.laySIndx[streamIndx];
      if (!ReadStream(r, smc, prog, lay, true)) return false;
    }
  }
  valid_ = !r.Overrun();
  return valid_;
}

bool AACPayloadLengthInfo::ParseBytes(const uint8_t* data, uint32_t size, const AACLATMStreamMuxConfig& smc) {
  SPL::BitstreamReader r(data, data ? size : 0);
  return ParseInContext(r, smc);
}

}  // namespace SPL_AAC
