/*
 * Walks the programs and their layers in stream order and gives each layer the next index, under
 * which its config and frame length type are stored. The tables lead both ways, from program and
 * layer to index and back, as the payload length reader needs.
 */
#include "spl/aac/aac_latm_stream_mux_config.h"

namespace SPL_AAC {

bool AACLATMStreamMuxConfig::Parse(SPL::BitstreamReader& r) {
  Reset();
  // Cleared before the version test, so a refused version leaves no index handed out.
  streamCount = 0;
  if (r.ReadFlag()) return false;  // audioMuxVersion 1 is not read
  allStreamsSameTimeFraming = static_cast<uint8_t>(r.ReadBits(1));
  numSubFrames = static_cast<uint8_t>(r.ReadBits(6));
  numProgram = static_cast<uint8_t>(r.ReadBits(4));
  for (int prog = 0; prog <= numProgram; ++prog) {
    numLayer[prog] = static_cast<uint8_t>(r.ReadBits(3));
    for (int lay = 0; lay <= numLayer[prog]; ++lay) {
      const int s = streamCount++;
      progSIndx[s] = static_cast<uint8_t>(prog);
      laySIndx[s] = static_cast<uint8_t>(lay);
      streamID[prog][lay] = static_cast<uint8_t>(s);
      // The first layer has no earlier config to reuse and carries no flag, so no bit is read for
      // it.
      const bool useSameConfig = (prog != 0 || lay != 0) && r.ReadFlag();
      if (!useSameConfig) config[s].Parse(r);
      frameLengthType[s] = static_cast<uint8_t>(r.ReadBits(3));
      switch (frameLengthType[s]) {
        case 0: r.SkipBits(8); break;        // latmBufferFullness
        case 1: r.SkipBits(9); break;        // frameLength
        case 2: return false;                // not defined
        case 3: case 4: case 5: r.SkipBits(6); break;  // CELPframeLengthTableIndex
        default: r.SkipBits(1); break;       // HVXCframeLengthTableIndex
      }
      // Tested for each layer, so that data that has run out ends the walk early.
      if (r.Overrun()) return false;
    }
  }
  if (r.ReadFlag()) {  // otherDataPresent: otherDataLenBits, 8 bits at a time
    while (r.ReadFlag() && !r.Overrun()) r.SkipBits(8);
    r.SkipBits(8);
  }
  if (r.ReadFlag()) r.SkipBits(8);  // crcCheckPresent: crcCheckSum
  valid_ = !r.Overrun();
  return valid_;
}

bool AACLATMStreamMuxConfig::Parse(const uint8_t* data, uint32_t size) {
  SPL::BitstreamReader r(data, data ? size : 0);
  return Parse(r);
}

}  // namespace SPL_AAC
