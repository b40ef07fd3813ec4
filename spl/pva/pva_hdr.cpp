/*
 * Decodes a packet header in steps, each reading only bytes the size check before it has covered.
 */
#include "spl/pva/pva_hdr.h"

namespace SPL_PVA {

bool PVAHdr::Parse(const uint8_t* data, uint32_t size) {
  Reset();
  if (!data || size < 2 || data[0] != 'A' || data[1] != 'V') return false;
  if (size < kSize) {
    truncated_ = true;
    return false;
  }
  pva_stream_id = data[2];
  counter = data[3];
  PTS_flag = (data[5] >> 4) & 1;
  pre_bytes = (data[5] >> 2) & 3;
  post_bytes = data[5] & 3;
  pva_length = static_cast<uint16_t>(data[6] << 8 | data[7]);
  header_size = kSize;
  payload_length = pva_length;
  if (pva_stream_id == kPVAVideo && PTS_flag) {
    if (pva_length < 4) return false;
    if (size < kSize + 4) {
      truncated_ = true;
      return false;
    }
    // Widened first, so a top byte of 0x80 or more does not turn the value negative.
    PTS = int64_t{data[8]} << 24 | data[9] << 16 | data[10] << 8 | data[11];
    header_size += 4;
    payload_length -= 4;
  }
  // The PTS counts in pva_length: a length of 100 gives 12 + 96 = 108 with it, 8 + 100 = 108
  // without.
  packet_size = header_size + payload_length;
  valid_ = true;
  return true;
}

}  // namespace SPL_PVA
