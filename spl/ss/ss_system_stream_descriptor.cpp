#include "spl/ss/ss_system_stream_descriptor.h"

#include "spl/ps/detect_pes.h"
#include "spl/ps/ps_program_stream_parser.h"
#include "spl/ss/ss_hdr_pack.h"
#include "spl/ss/ss_hdr_packet.h"

namespace SPL_SS {

namespace {
constexpr int kPacksNeeded = 6;

// An MPEG-1 packet header at unit, and its packet's size.
template <bool kCheckMarkers>
bool ParsesPacket(const uint8_t* unit, uint32_t left, uint32_t* packetSize) {
  SSHdrPacket packet;
  if (!packet.Parse(unit, left, kCheckMarkers)) return false;
  *packetSize = packet.GetPacketSize();
  return true;
}
}  // namespace

bool SSSystemStreamDescriptor::Detect(const uint8_t* data, uint32_t size, bool checkMarkers) {
  if (!data) return false;
  SPL_PS::PSProgramStreamParser parser;
  parser.SetData(data, size);
  SSHdrPack pack;
  int packs = 0;
  while (const uint8_t* p = parser.FindNext()) {
    if (!pack.Parse(p, static_cast<uint32_t>(data + size - p), checkMarkers)) continue;
    if (++packs == kPacksNeeded) {
      SetDetected(true);
      return true;
    }
  }
  return false;
}

bool SSSystemStreamDescriptor::DetectPackets(const uint8_t* data, uint32_t size, bool checkMarkers) {
  const bool found =
      SPL_PS::FollowsPacketChain(data, size, 3, checkMarkers ? &ParsesPacket<true> : &ParsesPacket<false>);
  if (found) SetDetected(true);
  return found;
}

}  // namespace SPL_SS
