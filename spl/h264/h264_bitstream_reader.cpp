#include "spl/h264/h264_bitstream_reader.h"

namespace SPL_H264 {

const uint8_t* H264BitstreamReader::Init(const uint8_t* data, int32_t length) {
  Clear();
  if (!data) return nullptr;
  data_ = data;
  length_ = length > 0 ? length : 0;
  // Two bytes at the start cannot hold an emulation-prevention byte.
  const uint32_t b0 = TakeByte();
  const uint32_t b1 = TakeByte();
  bits_ = b0 << 24 | b1 << 16;
  count_ = 0;
  return data_ + (length_ < 2 ? length_ : 2);
}

// The next payload byte, skipping an emulation-prevention 0x03 after two
// zero bytes; zero past the end.
uint32_t H264BitstreamReader::TakeByte() {
  if (fetch_ < length_ && zeroRun_ >= 2) {
    if (data_[fetch_] == 0x03) {
      ++fetch_;
      zeroRun_ = 0;
    } else if (data_[fetch_] <= 0x02) {
      // The two zero bytes just loaded begin the next unit's start code (or
      // the zeros before it): the payload ended in front of them.
      loaded_ -= 16;
      length_ = fetch_;
      endFound_ = true;
    }
  }
  uint32_t b = 0;
  if (fetch_ < length_) {
    b = data_[fetch_];
    loaded_ += 8;
  }
  ++fetch_;
  zeroRun_ = b == 0 ? zeroRun_ + 1 : 0;
  return b;
}

void H264BitstreamReader::Refill() {
  const uint32_t hi = TakeByte();
  const uint32_t lo = TakeByte();
  if (zeroRun_ > 2) zeroRun_ = 2;
  bits_ |= (hi << 8 | lo) << count_;
  count_ -= 16;
}

// Up to 16 bits from a refilled buffer.
uint32_t H264BitstreamReader::TakeBits(int32_t n) {
  RefillIfDue();
  const uint32_t v = bits_ >> (32 - n);
  bits_ <<= n;
  count_ += n;
  consumed_ += static_cast<uint32_t>(n);
  return v;
}

uint32_t H264BitstreamReader::ReadBit() { return TakeBits(1); }

uint32_t H264BitstreamReader::ReadBits(int32_t n) {
  if (n <= 0) return 0;
  if (n > 32) n = 32;
  if (n <= 16) return TakeBits(n);
  const uint32_t high = TakeBits(16);
  return high << (n - 16) | TakeBits(n - 16);
}

uint32_t H264BitstreamReader::ReadUE() {
  RefillIfDue();
  if (bits_ >= 0x01000000u) {
    // The whole code (at most 15 bits) is already in the buffer.
    const int32_t zeros = __builtin_clz(bits_);
    return TakeBits(2 * zeros + 1) - 1;
  }
  int32_t zeros = 0;
  while (ReadBit() == 0) {
    if (++zeros == 32) {
      badCode_ = true;
      return 0xFFFFFFFFu;
    }
  }
  if (zeros == 0) return 0;
  return ((1u << zeros) - 1) + ReadBits(zeros);
}

int32_t H264BitstreamReader::ReadSE() {
  const uint64_t k = ReadUE();
  return k & 1 ? static_cast<int32_t>((k + 1) / 2) : -static_cast<int32_t>(k / 2);
}

void H264BitstreamReader::SkipBits(uint64_t n) {
  while (n > 0) {
    if (fetch_ > length_ + 4) {
      // Only zeros from past the end are buffered or left to load.
      bits_ = 0;
      consumed_ += n;
      return;
    }
    const int32_t step = n >= 16 ? 16 : static_cast<int32_t>(n);
    TakeBits(step);
    n -= static_cast<uint64_t>(step);
  }
}

bool H264BitstreamReader::HasBytes(int32_t n) const { return length_ - fetch_ >= n; }

int64_t H264BitstreamReader::FindStopBit() const {
  H264BitstreamReader r = *this;
  int64_t last = -1;
  const auto note = [&last](uint64_t start, int32_t width, uint32_t value) {
    if (value != 0) last = static_cast<int64_t>(start) + width - 1 - __builtin_ctz(value);
  };
  if (const int32_t head = static_cast<int32_t>((8 - r.consumed_ % 8) % 8)) {
    const uint64_t start = r.consumed_;
    const uint32_t v = r.ReadBits(head);
    if (r.Overrun()) return last;
    note(start, head, v);
  }
  for (;;) {
    const uint64_t start = r.consumed_;
    const uint32_t v = r.ReadBits(8);
    if (r.Overrun()) return last;
    note(start, 8, v);
  }
}

}  // namespace SPL_H264
