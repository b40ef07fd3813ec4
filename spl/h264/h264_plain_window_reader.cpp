#include "spl/h264/h264_plain_window_reader.h"

#include <algorithm>

#include "spl/prefix_scan.h"

namespace SPL_H264 {

uint64_t H264PlainWindowReader::SearchLimit(const uint8_t* data, uint64_t length) {
  if (length == 0) return kUnlimited;
  const uint64_t searched = std::min(length, kWindowBytes);
  const uint8_t* end = data + searched;
  const uint8_t* q = SPL::FindStartCodePrefix(data, end, 0xFC, 0x00);
  // Nothing but the data's end bounds a payload without 00 00 0x.
  if (q == end && searched == length) return kUnlimited;
  // The first 00 00 0x, or one that may begin in the last two bytes
  // searched. The byte reader loads at most 31 bits ahead of what it read:
  // reads that end 15 bits or more before the 00 00 never make it load the x.
  const uint64_t at = q != end ? static_cast<uint64_t>(q - data) : searched - 2;
  return 8 * at >= 15 ? 8 * at - 15 : 0;
}

uint64_t H264PlainWindowReader::PeekTail(const uint8_t* data, uint64_t length, uint64_t byte) {
  uint64_t w = 0;
  for (uint64_t i = 0; i < 8; ++i) w = w << 8 | (byte + i < length ? data[byte + i] : 0u);
  return w;
}

}  // namespace SPL_H264
