#include "spl/ps/detect_pes.h"

#include "spl/ps/ps_pack_header.h"
#include "spl/ps/ps_pes_packet.h"
#include "spl/ps/ps_program_stream_parser.h"

namespace SPL_PS {

namespace {
// Bytes that must follow a packet's end before the probe looks there.
constexpr uint32_t kLookAhead = 32;

// A PES header at unit, and its packet's size.
template <bool kCheckFields>
bool ParsesPes(const uint8_t* unit, uint32_t left, uint32_t* packetSize) {
  PSPesPacket pes;
  if (!pes.Parse(unit, left, true, kCheckFields)) return false;
  *packetSize = pes.GetPacketSize();
  return true;
}
}  // namespace

bool DetectPES::IsProgramStream(const uint8_t* data, uint32_t size, bool checkFields) {
  if (!data) return false;
  PSProgramStreamParser parser;
  parser.SetData(data, size);
  PSPackHeader pack;
  PSPesPacket pes;
  bool packSeen = false;
  bool pesSeen = false;
  const uint8_t* const end = data + size;
  auto left = [end](const uint8_t* p) { return static_cast<uint32_t>(end - p); };
  while (const uint8_t* p = parser.FindNext()) {
    if (pack.Parse(p, left(p), checkFields)) {
      if (pesSeen) return true;
      packSeen = true;
      continue;
    }
    if (!pes.Parse(p, left(p), true, checkFields)) continue;
    const uint32_t packetSize = pes.GetPacketSize();
    if (packetSize == 0) {
      pesSeen = true;
      continue;
    }
    if (left(p) <= packetSize + kLookAhead) continue;
    parser.Skip(packetSize);
    const uint8_t* next = parser.FindNext();
    if (!next) return false;
    if (pack.Parse(next, left(next), checkFields)) return true;
    if (pes.Parse(next, left(next), true, checkFields)) {
      pesSeen = true;
      if (packSeen) return true;
    }
  }
  return false;
}

bool FollowsPacketChain(const uint8_t* data, uint32_t size, int needed,
                        bool (*parse)(const uint8_t* unit, uint32_t size, uint32_t* packetSize),
                        bool (*between)(const uint8_t* unit, uint32_t size, uint32_t* unitSize)) {
  if (!data) return false;
  PSProgramStreamParser parser;
  parser.SetData(data, size);
  const uint8_t* const end = data + size;
  auto left = [end](const uint8_t* p) { return static_cast<uint32_t>(end - p); };
  auto parses = [&](const uint8_t* p, uint32_t* packetSize) { return parse(p, left(p), packetSize); };
  uint32_t packetSize = 0;
  const uint8_t* q = parser.FindNext();
  while (q && !parses(q, &packetSize)) q = parser.FindNext();
  if (!q) return false;
  for (int chained = 0;;) {
    uint32_t length = packetSize;
    parser.Skip(length ? length : 4);
    const uint8_t* r = parser.FindNext();
    if (length != 0) {
      // Headers between packets, each where the unit before ends.
      uint32_t unitSize = 0;
      while (r && static_cast<uint32_t>(r - q) == length && between && !parses(r, &packetSize) &&
             between(r, left(r), &unitSize) && unitSize > 0) {
        q = r;
        length = unitSize;
        parser.Skip(length);
        r = parser.FindNext();
      }
      if (!r || static_cast<uint32_t>(r - q) != length || !parses(r, &packetSize)) return false;
    } else {
      while (r && !parses(r, &packetSize)) r = parser.FindNext();
      if (!r) return false;
    }
    if (++chained > needed) return true;
    q = r;
  }
}

bool DetectPES::IsPESStream(const uint8_t* data, uint32_t size, bool checkFields) {
  return FollowsPacketChain(data, size, 3, checkFields ? &ParsesPes<true> : &ParsesPes<false>);
}

}  // namespace SPL_PS
