#pragma once
// packet() header of an MPEG-1 system stream (ISO/IEC 11172-1 2.4.3.3), up
// to the first payload byte: stuffing, STD buffer fields and time stamps.

#include <cstdint>

#include "spl/base_header_simple.h"

namespace SPL_SS {

class SSHdrPacket : public SPL::BaseHeaderSimple {
 public:
  static constexpr uint32_t kMaxStuffing = 16;

  // Valid when the whole header lies in the data and inside the packet, it
  // has at most 16 stuffing bytes, its time stamps have their prefixes and
  // marker bits, and (for a packet with a length) the byte after stuffing
  // and STD fields is a time-stamp prefix or 0x0F. A header cut by the end
  // of the data fails as truncated. With checkMarkers false a time stamp
  // whose marker bits (or DTS prefix) are broken is not taken, and the
  // header is still valid.
  bool Parse(const uint8_t* data, uint32_t size) override { return Parse(data, size, true); }
  bool Parse(const uint8_t* data, uint32_t size, bool checkMarkers);
  // Clears every field.
  void Reset() override { *this = SSHdrPacket(); }

  // The whole packet in bytes (packet_length + 6); 0 when packet_length is 0.
  uint32_t GetPacketSize() const { return packet_length ? packet_length + 6u : 0u; }

  uint8_t stream_id = 0;
  uint16_t packet_length = 0;
  uint8_t timestamp_code = 0;  // the four bits before the time stamps: 2 PTS, 3 PTS and DTS
  // 33-bit values in 90 kHz units.
  int64_t PTS = 0;
  int64_t DTS = 0;
  uint32_t has_PTS = 0;
  uint32_t has_DTS = 0;
  uint32_t header_size = 0;  // bytes from the start code to the first payload byte
};

}  // namespace SPL_SS
