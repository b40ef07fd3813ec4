#pragma once
// Reads the payload of an H.264 NAL unit (ISO/IEC 14496-10): drops the
// emulation-prevention bytes on the fly and decodes the Exp-Golomb codes of
// clause 9.1. Bits past the end read as zeros and make Overrun() true; a
// code with 32 or more leading zeros makes BadCode() true. Failed() is the
// one check a header parse makes at its end. No byte outside the data given
// to Init is ever touched.
//
// The payload ends at the end of the data or where the byte stream starts
// the next NAL unit: two zero bytes followed by 00, 01 or 02 never occur
// inside a NAL unit (7.4.1), so a reader given the rest of a buffer stops
// there as if the data ended, and EndFound() tells which end it met.

#include <cstdint>

namespace SPL_H264 {

class H264BitstreamReader {
 public:
  H264BitstreamReader() = default;

  void Clear() { *this = H264BitstreamReader(); }
  // Binds the payload and preloads its first two bytes. Returns the first
  // byte not preloaded (data + 2, or the end when shorter), or null for null
  // data.
  const uint8_t* Init(const uint8_t* data, int32_t length);

  uint32_t ReadBit() { return TakeBits(1); }
  // n from 0 to 32.
  uint32_t ReadBits(int32_t n) {
    if (n <= 0) return 0;
    if (n > 32) n = 32;
    if (n <= 16) return TakeBits(n);
    const uint32_t high = TakeBits(16);
    return high << (n - 16) | TakeBits(n - 16);
  }
  // ue(v); 0xFFFFFFFF and BadCode() for 32 or more leading zero bits.
  uint32_t ReadUE() {
    RefillIfDue();
    if (bits_ >= 0x01000000u) {
      // The whole code (at most 15 bits) is already in the buffer.
      const int32_t zeros = __builtin_clz(bits_);
      return TakeBits(2 * zeros + 1) - 1;
    }
    return ReadLongUE();
  }
  // se(v): 0, 1, -1, 2, -2, ... for codeNum 0, 1, 2, 3, 4, ...
  int32_t ReadSE();
  // Steps over n payload bits; past the end this only counts.
  void SkipBits(uint64_t n);
  // Reads up to count bytes as that many ReadBits(8) would, stopping before
  // a read once Failed(); returns how many were read.
  uint32_t ReadBytes(uint8_t* out, uint32_t count);
  // True while at least n payload bytes are left to load. The reader loads
  // up to 31 bits ahead of what was read, so this counts loading, not bits.
  bool HasBytes(int32_t n) const;

  // Payload bits read or skipped since Init (emulation-prevention bytes do
  // not count).
  uint64_t GetBitPosition() const { return consumed_; }
  bool IsByteAligned() const { return consumed_ % 8 == 0; }
  // Position of the last 1 bit of the payload (the rbsp_stop_one_bit of a
  // well-formed unit), or -1 when it has none. Reads ahead on a copy.
  int64_t FindStopBit() const;
  // more_rbsp_data(): payload bits other than the stop bit and the zeros
  // after it remain.
  bool MoreRbspData(int64_t stopBit) const { return static_cast<int64_t>(consumed_) < stopBit; }

  bool Overrun() const { return consumed_ > loaded_; }
  bool BadCode() const { return badCode_; }
  bool Failed() const { return Overrun() || badCode_; }
  // The reader met the start of the next NAL unit (rather than the end of
  // the data): a unit it overran is malformed, not cut short.
  bool EndFound() const { return endFound_; }

 private:
  // The bit reads are inline: headers are read a few bits at a time.

  // The next payload byte, skipping an emulation-prevention 0x03 after two
  // zero bytes; zero past the end.
  uint32_t TakeByte() {
    if (zeroRun_ >= 2 && fetch_ < length_) CheckAfterZeros();
    uint32_t b = 0;
    if (fetch_ < length_) {
      b = data_[fetch_];
      loaded_ += 8;
    }
    ++fetch_;
    zeroRun_ = b == 0 ? zeroRun_ + 1 : 0;
    return b;
  }
  // After two zero bytes: an emulation-prevention byte is dropped, the
  // start of the next unit ends the payload.
  void CheckAfterZeros();
  void Refill() {
    const uint32_t hi = TakeByte();
    const uint32_t lo = TakeByte();
    if (zeroRun_ > 2) zeroRun_ = 2;
    bits_ |= (hi << 8 | lo) << count_;
    count_ -= 16;
  }
  void RefillIfDue() {
    if (count_ > 0) Refill();
  }
  // Up to 16 bits from a refilled buffer.
  uint32_t TakeBits(int32_t n) {
    RefillIfDue();
    const uint32_t v = bits_ >> (32 - n);
    bits_ <<= n;
    count_ += n;
    consumed_ += static_cast<uint32_t>(n);
    return v;
  }
  // ue(v) whose code is not whole in the buffer.
  uint32_t ReadLongUE();
  // How many of the next payload bytes (at most max) load as they stand in
  // the data: no emulation-prevention byte or start code can come among
  // them. Long payloads (SEI messages) are walked a run at a time.
  int64_t PlainRunLength(int64_t max) const;
  // Loads the n bytes PlainRunLength allowed, as n TakeByte calls would.
  void TakePlainRun(int64_t n);

  const uint8_t* data_ = nullptr;
  int64_t length_ = 0;
  // Index of the next payload byte to load; runs past the end by the zero
  // bytes loaded there, so HasBytes keeps its meaning at the end.
  int64_t fetch_ = 0;
  // The next unread bits, left-aligned.
  uint32_t bits_ = 0;
  // 16 minus the number of valid bits in bits_: a refill is due above 0.
  int32_t count_ = 16;
  // 0x00 bytes just loaded (at most 2 between refills).
  int32_t zeroRun_ = 0;
  // Payload bits loaded from the data and bits read: reading more than was
  // loaded means the reader ran past the end.
  uint64_t loaded_ = 0;
  uint64_t consumed_ = 0;
  bool badCode_ = false;
  bool endFound_ = false;
};

}  // namespace SPL_H264
