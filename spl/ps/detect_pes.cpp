#include "spl/ps/detect_pes.h"

#include "spl/ps/ps_pack_header.h"
#include "spl/ps/ps_pes_packet.h"
#include "spl/ps/ps_program_stream_parser.h"

namespace SPL_PS {

namespace {
// Bytes that must follow a packet's end before the probe looks there.
constexpr uint32_t kLookAhead = 32;
}  // namespace

bool DetectPES::IsProgramStream(const uint8_t* data, uint32_t size) {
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
    if (pack.Parse(p, left(p))) {
      if (pesSeen) return true;
      packSeen = true;
      continue;
    }
    if (!pes.Parse(p, left(p), true)) continue;
    const uint32_t packetSize = pes.GetPacketSize();
    if (packetSize == 0) {
      pesSeen = true;
      continue;
    }
    if (left(p) <= packetSize + kLookAhead) continue;
    parser.Skip(packetSize);
    const uint8_t* next = parser.FindNext();
    if (!next) return false;
    if (pack.Parse(next, left(next))) return true;
    if (pes.Parse(next, left(next), true)) {
      pesSeen = true;
      if (packSeen) return true;
    }
  }
  return false;
}

bool DetectPES::IsPESStream(const uint8_t* data, uint32_t size) {
  if (!data) return false;
  PSProgramStreamParser parser;
  parser.SetData(data, size);
  PSPesPacket pes;
  const uint8_t* const end = data + size;
  auto left = [end](const uint8_t* p) { return static_cast<uint32_t>(end - p); };
  const uint8_t* q = parser.FindNext();
  while (q && !pes.Parse(q, left(q), true)) q = parser.FindNext();
  if (!q) return false;
  for (int chained = 0;;) {
    const uint32_t packetSize = pes.GetPacketSize();
    parser.Skip(packetSize ? packetSize : 4);
    const uint8_t* r = parser.FindNext();
    if (packetSize != 0) {
      if (!r || static_cast<uint32_t>(r - q) != packetSize || !pes.Parse(r, left(r), true)) return false;
    } else {
      while (r && !pes.Parse(r, left(r), true)) r = parser.FindNext();
      if (!r) return false;
    }
    if (++chained > 3) return true;
    q = r;
  }
}

}  // namespace SPL_PS
