/*
 * Walks an MPEG-1 packet header whose parts are optional: stuffing, buffer size, then time stamps
 * or a closing byte. After each step the position is checked first against the packet's length,
 * which refuses the header, then against the data, which reports it as truncated.
 */
#include "spl/ss/ss_hdr_packet.h"

#include "spl/bitstream_reader.h"
#include "spl/ps/ps_pes_packet.h"
#include "spl/ps/ps_time_stamp.h"

namespace SPL_SS {

bool SSHdrPacket::Parse(const uint8_t* data, uint32_t size, bool checkMarkers) {
  Reset();
  if (!data || size < 4 || !SPL_PS::PSPesPacket::IsPESStartCode(data)) return false;
  // The header ends inside the data and, when the length is given, inside
  // the packet.
  const uint32_t packetSize = size >= 6 ? (data[4] << 8 | data[5]) + 6u : 0;
  // A length of 0 gives packetSize 6, meaning not stated, so no limit applies.
  const uint32_t limit = packetSize > 6 ? packetSize : ~0u;
  auto cut = [this] {
    truncated_ = true;
    return false;
  };
  if (size < 7) return cut();
  stream_id = data[3];
  packet_length = static_cast<uint16_t>(data[4] << 8 | data[5]);

  uint32_t at = 6;
  // One more than allowed, so that a run that is too long shows in at.
  const uint32_t stuffingEnd = 6 + kMaxStuffing + 1;
  while (at < size && at < limit && at < stuffingEnd && data[at] == 0xFF) ++at;
  if (at - 6 > kMaxStuffing || at >= limit) return false;
  if (at >= size) return cut();
  if ((data[at] & 0xC0) == 0x40) at += 2;  // STD_buffer_scale, STD_buffer_size
  if (at >= limit) return false;
  if (at >= size) return cut();

  timestamp_code = data[at] >> 4;
  uint32_t stamps = 0;
  if (timestamp_code == 2) stamps = 5;
  else if (timestamp_code == 3) stamps = 10;
  if (stamps == 0) {
    header_size = at;
    // Without the 0x0F byte, a header passes only when the length is 0, and then ends before this
    // byte.
    if (data[at] == 0x0F) ++header_size;
    else if (packet_length != 0) return false;
    valid_ = true;
    return true;
  }
  if (at + stamps > limit) return false;
  if (at + stamps > size) return cut();
  SPL::BitstreamReader r(data + at, stamps);
  r.SkipBits(4);
  int64_t pts = 0;
  int64_t dts = 0;
  const bool ptsSound = SPL_PS::ReadTimeStamp(r, &pts);
  bool dtsSound = stamps == 10;
  if (dtsSound) {
    dtsSound = r.ReadBits(4) == 1;
    dtsSound &= SPL_PS::ReadTimeStamp(r, &dts);
  }
  // Without checkMarkers a damaged stamp is left out, yet header_size still covers its bytes.
  if (checkMarkers && !(ptsSound && (stamps == 5 || dtsSound))) return false;
  if (ptsSound) {
    PTS = pts;
    has_PTS = 1;
  }
  if (dtsSound) {
    DTS = dts;
    has_DTS = 1;
  }
  header_size = at + stamps;
  valid_ = true;
  return true;
}

}  // namespace SPL_SS
