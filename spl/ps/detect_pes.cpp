/*
 * Recognises packet streams by walking start codes and checking that packet lengths land on
 * further headers. IsProgramStream looks for pack headers and PES packets together, while
 * IsPESStream hands a PES reader to FollowsPacketChain, which can also follow other containers
 * through its callbacks. Both depend on the parser's position, so each Skip must come before the
 * FindNext that looks for the next unit.
 */
#include "spl/ps/detect_pes.h"

#include "spl/ps/ps_pack_header.h"
#include "spl/ps/ps_pes_packet.h"
#include "spl/ps/ps_program_stream_parser.h"

namespace SPL_PS {

namespace {
// Bytes that must follow a packet's end before the probe looks there.
constexpr uint32_t kLookAhead = 32;

// The unit at q, length bytes long, is the last of the data, or only an
// end code (00 00 01 B9) follows it.
bool EndsTheData(const uint8_t* q, uint32_t length, const uint8_t* end) {
  // Compared before q + length is formed, which could otherwise point beyond the data.
  if (length > static_cast<uint64_t>(end - q)) return false;
  const uint8_t* after = q + length;
  return after == end ||
         (end - after == 4 && after[0] == 0 && after[1] == 0 && after[2] == 1 && after[3] == 0xB9);
}

// A PES header at unit, and its packet's size.
template <bool kCheckFields>
bool ParsesPes(const uint8_t* unit, uint32_t left, uint32_t* packetSize) {
  PSPesPacket pes;
  // packetSize is written only on success, so a failed read leaves the chain's last length as it
  // was.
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
    // Without a length there is no end to check, so the packet only counts as seen and a later
    // pack header can confirm it.
    if (packetSize == 0) {
      pesSeen = true;
      continue;
    }
    // A packet of 2000 bytes is followed only with at least 2033 bytes left; a shorter rest proves
    // nothing and does not set pesSeen.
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
  int packets = 0;
  bool betweenSeen = false;
  uint32_t length = 0;  // of the last unit read; 0: a packet without length
  auto read = [&](const uint8_t* p) {
    const uint32_t left = static_cast<uint32_t>(end - p);
    if (parse(p, left, &length)) {
      ++packets;
      return true;
    }
    // A unit between packets must have a size, since a size of 0 would pass for a packet without
    // length.
    if (!between || !between(p, left, &length) || length == 0) return false;
    betweenSeen = true;
    return true;
  };
  const uint8_t* q = parser.FindNext();
  while (q && !read(q)) q = parser.FindNext();
  if (!q) return false;
  for (;;) {
    // With needed 3 the fifth packet decides.
    if (packets > needed + 1) return true;
    // Ending with the data is accepted only after a unit from between; bare packets must reach the
    // count.
    if (betweenSeen && packets > 0 && length != 0 && EndsTheData(q, length, end)) return true;
    const bool bounded = length != 0;
    // Without a length, 4 steps over the unit's own start code so that it is not found again.
    parser.Skip(bounded ? length : 4);
    const uint8_t* r = parser.FindNext();
    if (bounded) {
      // A single byte between the units, or an unreadable unit at the right place, breaks the
      // chain.
      if (!r || static_cast<uint32_t>(r - q) != length || !read(r)) return false;
    } else {
      while (r && !read(r)) r = parser.FindNext();
      if (!r) return false;
    }
    q = r;
  }
}

bool DetectPES::IsPESStream(const uint8_t* data, uint32_t size, bool checkFields) {
  // A plain function pointer cannot carry checkFields, so it selects one of two instances.
  return FollowsPacketChain(data, size, 3, checkFields ? &ParsesPes<true> : &ParsesPes<false>);
}

}  // namespace SPL_PS
