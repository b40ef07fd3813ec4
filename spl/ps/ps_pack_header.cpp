#include "spl/ps/ps_pack_header.h"

#include <bit>
#include <cstring>

#include "spl/ps/ps_time_stamp.h"

namespace SPL_PS {

bool PSPackHeader::Parse(const uint8_t* data, uint32_t size, bool checkMarkers) {
  Reset();
  if (!data || size < 5 || !IsMPEG2Pack(data)) return false;
  if (size < kSize) {
    truncated_ = true;
    return false;
  }
  // Bytes 4 to 12: '01', the SCR base (36 bits with markers), the SCR
  // extension (9), a marker, program_mux_rate (22) and two markers.
  uint64_t head;
  std::memcpy(&head, data + 4, 8);
  if constexpr (std::endian::native == std::endian::little) head = __builtin_bswap64(head);
  const uint32_t last = data[12];
  bool markers = DecodeTimeStamp(head >> 26 & 0xFFFFFFFFFull, &SCR);
  SCR_extension = static_cast<uint16_t>(head >> 17 & 0x1FF);
  markers &= (head >> 16 & 1) != 0;
  MuxRate = static_cast<uint32_t>(head & 0xFFFF) << 6 | last >> 2;
  markers &= (last >> 1 & 1) != 0 && (last & 1) != 0;
  valid_ = markers || !checkMarkers;
  return valid_;
}

}  // namespace SPL_PS
