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

void H264BitstreamReader::CheckAfterZeros() {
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

uint32_t H264BitstreamReader::ReadLongUE() {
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
