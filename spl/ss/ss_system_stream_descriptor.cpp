#include "spl/ss/ss_system_stream_descriptor.h"

#include "spl/ps/detect_pes.h"
#include "spl/ps/ps_program_stream_parser.h"
#include "spl/ps/ps_sys_pack_header.h"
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

// An MPEG-1 pack header or a system header at unit, and its size: every
// packet of a system stream is in a pack, so these stand between packets.
template <bool kCheckMarkers>
bool ParsesPackOrSystemHeader(const uint8_t* unit, uint32_t left, uint32_t* unitSize) {
  SSHdrPack pack;
  if (pack.Parse(unit, left, kCheckMarkers)) {
    *unitSize = SSHdrPack::kSize;
    return true;
  }
  SPL_PS::PSSysPackHeader system;
  if (!system.Parse(unit, left, kCheckMarkers)) return false;
  *unitSize = system.header_length + 6u;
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
  const bool found = checkMarkers ? SPL_PS::FollowsPacketChain(data, size, 3, &ParsesPacket<true>,
                                                               &ParsesPackOrSystemHeader<true>)
                                   : SPL_PS::FollowsPacketChain(data, size, 3, &ParsesPacket<false>,
                                                               &ParsesPackOrSystemHeader<false>);
  if (found) SetDetected(true);
  return found;
}

}  // namespace SPL_SS
