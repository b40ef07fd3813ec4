#pragma once
// The probes with which a caller recognises, from the first buffer of a
// file, an MPEG-2 program stream or a stream of bare PES packets.

#include <cstdint>

namespace SPL_PS {

// A chain of more than `needed` packets from the first unit at which
// `parse` succeeds: each packet must start where the length of the one
// before ends it (a packet without length, 0, is followed to the next unit
// that parses). parse(unit, bytes from there, &packetSize) reads one
// packet's header. Units at which `between` reads a size (a container's
// pack and system headers) may stand in the chain without counting, each
// ending exactly where the next unit starts; a chain with such a unit that
// ends with the data (or with an end code that ends it) holds however few
// packets it has: a whole small file.
bool FollowsPacketChain(const uint8_t* data, uint32_t size, int needed,
                        bool (*parse)(const uint8_t* unit, uint32_t size, uint32_t* packetSize),
                        bool (*between)(const uint8_t* unit, uint32_t size, uint32_t* unitSize) = nullptr);

class DetectPES {
 public:
  virtual ~DetectPES() = default;

  // MPEG-2 pack headers and PES packets: a pack header after a PES packet,
  // or a PES packet followed exactly at its length by a pack header or (once
  // a pack header was seen) another PES packet. checkFields: PES and pack
  // headers are read as the parse that follows reads them
  // (SystemsParserConsumer::SetCheckHeaderFields).
  static bool IsProgramStream(const uint8_t* data, uint32_t size, bool checkFields = true);
  // A chain of more than four PES packets, each starting where the length
  // of the one before says (packets without length are followed to the
  // next PES start code).
  static bool IsPESStream(const uint8_t* data, uint32_t size, bool checkFields = true);
};

}  // namespace SPL_PS
