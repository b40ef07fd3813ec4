#include "spl/h264/h264_plain_window_reader.h"

#include <algorithm>
#include <limits>

#include "spl/prefix_scan.h"

namespace SPL_H264 {

namespace {

// Bytes searched for the end of the window: one vector step of the search
// (a shorter search goes byte by byte), and slice headers end well within
// them.
constexpr uint64_t kWindowBytes = 33;

}  // namespace

void H264PlainWindowReader::Init(const uint8_t* data, int32_t length) {
  *this = H264PlainWindowReader();
  limit_ = FindLimit(data, length);
  failAfter_ = std::min(endBit_, limit_);
}

uint64_t H264PlainWindowReader::FindLimit(const uint8_t* data, int32_t length) {
  constexpr uint64_t kUnlimited = std::numeric_limits<uint64_t>::max();
  if (!data || length <= 0) return kUnlimited;
  data_ = data;
  length_ = static_cast<uint64_t>(length);
  endBit_ = 8 * length_;
  const uint64_t searched = std::min(length_, kWindowBytes);
  const uint8_t* end = data + searched;
  const uint8_t* q = SPL::FindStartCodePrefix(data, end, 0xFC, 0x00);
  // Nothing but the data's end bounds a payload without 00 00 0x.
  if (q == end && searched == length_) return kUnlimited;
  // The first 00 00 0x, or one that may begin in the last two bytes
  // searched. The byte reader loads at most 31 bits ahead of what it read:
  // reads that end 15 bits or more before the 00 00 never make it load the x.
  const uint64_t at = q != end ? static_cast<uint64_t>(q - data) : searched - 2;
  return 8 * at >= 15 ? 8 * at - 15 : 0;
}

uint64_t H264PlainWindowReader::PeekTail(uint64_t byte) const {
  uint64_t w = 0;
  for (uint64_t i = 0; i < 8; ++i) w = w << 8 | (byte + i < length_ ? data_[byte + i] : 0u);
  return w;
}

uint32_t H264PlainWindowReader::ReadLongUE(int32_t zeros) {
  if (zeros >= 32) {
    pos_ += 32;
    badCode_ = true;
    failAfter_ = 0;
    return 0xFFFFFFFFu;
  }
  pos_ += static_cast<uint32_t>(zeros + 1);
  return ((1u << zeros) - 1) + ReadBits(zeros);
}

}  // namespace SPL_H264
