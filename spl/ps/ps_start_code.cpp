/*
 * Finds where a packet of unstated length ends. A search reports the next start; when it finds
 * none, trailing bytes that may begin one are kept out of the packet until more data arrives.
 */
#include "spl/ps/ps_start_code.h"

#include "spl/ps/ps_pack_header.h"
#include "spl/ps/ps_pes_packet.h"

namespace SPL_PS {

uint32_t UndecidedTail(const uint8_t* data, uint32_t size) {
  if (!data) return 0;
  const uint8_t* end = data + size;
  // Longest match first: after 00 00 01 BA only a fifth byte tells whether this is an MPEG-2 pack.
  if (size >= 4 && end[-4] == 0 && end[-3] == 0 && end[-2] == 1 && end[-1] == 0xBA) return 4;
  if (size >= 3 && end[-3] == 0 && end[-2] == 0 && end[-1] == 1) return 3;
  if (size >= 2 && end[-2] == 0 && end[-1] == 0) return 2;
  if (size >= 1 && end[-1] == 0) return 1;
  return 0;
}

int64_t FindNextPESStart(const uint8_t* data, uint32_t size) {
  return ScanStartCodes(data, size, [](const uint8_t* p, uint32_t left) {
    return PSPesPacket::IsPESStartCode(p) || (left >= 5 && PSPackHeader::IsMPEG2Pack(p));
  });
}

PacketEnd FindPacketEnd(const uint8_t* data, uint32_t size, int64_t (*find)(const uint8_t*, uint32_t)) {
  const int64_t at = find(data, size);
  if (at >= 0) return {static_cast<uint32_t>(at), true};
  return {size - UndecidedTail(data, size), false};
}

}  // namespace SPL_PS
