#include "spl/h264/h264_bitstream_reader.h"

#include <algorithm>
#include <cstring>

#include "spl/prefix_scan.h"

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

int64_t H264BitstreamReader::PlainRunLength(int64_t max) const {
  if (max <= 0 || fetch_ >= length_ || zeroRun_ >= 2) return 0;
  const uint8_t* from = data_ + fetch_;
  // A zero loaded last and a zero next: the byte after them is checked.
  if (zeroRun_ == 1 && from[0] == 0) return 1;
  // The check after two zeros changes something only before a byte of 0 to
  // 3, which is where the run ends.
  const uint8_t* end = from + std::min(max, length_ - fetch_);
  const uint8_t* q = SPL::FindStartCodePrefix(from, end, 0xFC, 0x00);
  return q == end ? end - from : q + 2 - from;
}

void H264BitstreamReader::TakePlainRun(int64_t n) {
  const uint8_t* run = data_ + fetch_;
  fetch_ += n;
  loaded_ += 8 * static_cast<uint64_t>(n);
  // A plain run ends in at most two zeros.
  int32_t zeros = 0;
  while (zeros < n && zeros < 2 && run[n - 1 - zeros] == 0) ++zeros;
  zeroRun_ = zeros == n ? zeroRun_ + zeros : zeros;
}

void H264BitstreamReader::SkipBits(uint64_t n) {
  while (n > 0) {
    if (fetch_ > length_ + 4) {
      // Only zeros from past the end are buffered or left to load.
      bits_ = 0;
      consumed_ += n;
      return;
    }
    // With a refill due, each 16-bit step loads two bytes and keeps the
    // bits buffered: steps over a plain run are taken at once, the buffer
    // left holding the low bits of the last two bytes.
    if (count_ > 0 && n >= 64) {
      const int64_t bytes = PlainRunLength(static_cast<int64_t>(n / 16) * 2) & ~int64_t{1};
      if (bytes > 0) {
        const uint8_t* last = data_ + fetch_ + bytes - 2;
        const uint32_t pair = static_cast<uint32_t>(last[0]) << 8 | last[1];
        TakePlainRun(bytes);
        const int32_t buffered = 16 - count_;
        bits_ = buffered == 0 ? 0 : pair << (32 - buffered);
        if (zeroRun_ > 2) zeroRun_ = 2;
        consumed_ += 8 * static_cast<uint64_t>(bytes);
        n -= 8 * static_cast<uint64_t>(bytes);
        continue;
      }
    }
    const int32_t step = n >= 16 ? 16 : static_cast<int32_t>(n);
    TakeBits(step);
    n -= static_cast<uint64_t>(step);
  }
}

uint32_t H264BitstreamReader::ReadBytes(uint8_t* out, uint32_t count) {
  uint32_t done = 0;
  while (done < count && !Failed()) {
    // Byte-aligned with one byte buffered and a refill due, each two reads
    // load two bytes and keep the second buffered: over a plain run the
    // bytes read are the run one byte behind.
    if (count_ == 8 && count - done >= 2) {
      const int64_t bytes = PlainRunLength(count - done) & ~int64_t{1};
      if (bytes > 0) {
        const uint8_t* run = data_ + fetch_;
        out[done] = static_cast<uint8_t>(bits_ >> 24);
        std::memcpy(out + done + 1, run, static_cast<size_t>(bytes - 1));
        bits_ = static_cast<uint32_t>(run[bytes - 1]) << 24;
        TakePlainRun(bytes);
        consumed_ += 8 * static_cast<uint64_t>(bytes);
        done += static_cast<uint32_t>(bytes);
        continue;
      }
    }
    out[done++] = static_cast<uint8_t>(ReadBits(8));
  }
  return done;
}

bool H264BitstreamReader::HasBytes(int32_t n) const { return length_ - fetch_ >= n; }

int64_t H264BitstreamReader::FindStopBit() const {
  if (Overrun()) return -1;
  // The buffered bits (zeros below them), then the bytes left to load, a
  // plain run at a time.
  int64_t last = bits_ != 0 ? static_cast<int64_t>(consumed_) + 31 - __builtin_ctz(bits_) : -1;
  int64_t next = static_cast<int64_t>(consumed_) + 16 - count_;
  H264BitstreamReader r = *this;
  while (r.fetch_ < r.length_) {
    if (const int64_t n = r.PlainRunLength(r.length_ - r.fetch_)) {
      // A plain run holds no three zeros in a row: its last set byte is near its end.
      const uint8_t* run = r.data_ + r.fetch_;
      for (int64_t i = n - 1; i >= 0; --i) {
        if (run[i] != 0) {
          last = next + 8 * i + 7 - __builtin_ctz(run[i]);
          break;
        }
      }
      r.TakePlainRun(n);
      next += 8 * n;
    } else {
      const uint32_t b = r.TakeByte();
      if (b != 0) last = next + 7 - __builtin_ctz(b);
      next += 8;
    }
  }
  return last;
}

}  // namespace SPL_H264
