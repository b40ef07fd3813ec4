#pragma once
// The probes with which a caller recognises an MPEG-1 system stream from the
// first buffer of a file.

#include <cstdint>

#include "spl/base_stream_detector.h"

namespace SPL_SS {

class SSSystemStreamDescriptor : public SPL::BaseStreamDetector {
 public:
  // Six MPEG-1 pack headers anywhere in the data. checkMarkers: headers
  // are read as the parse that follows reads them
  // (SystemsParserConsumer::SetCheckHeaderFields).
  bool Detect(const uint8_t* data, uint32_t size, bool checkMarkers = true);
  // A chain of more than four MPEG-1 packets, each starting where the
  // length of the one before says (packets without length are followed to
  // the next start code with a packet header); pack and system headers
  // between them are links of the chain that do not count, so a stream of
  // few large packs is found with the whole pack structure checked.
  bool DetectPackets(const uint8_t* data, uint32_t size, bool checkMarkers = true);
};

}  // namespace SPL_SS
