#pragma once
// Builds bitstreams by hand for tests: MSB-first bits, Exp-Golomb codes,
// start codes and emulation prevention, so fixtures that no encoder writes
// can still be made exactly.

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace test_support {

class BitWriter {
 public:
  // Writes the low `count` bits of value, most significant first (count ≤ 64).
  BitWriter& Bits(uint64_t value, int count);
  BitWriter& Bit(bool b) { return Bits(b ? 1 : 0, 1); }
  BitWriter& Flag(bool b) { return Bit(b); }
  // Unsigned and signed Exp-Golomb.
  BitWriter& UE(uint64_t value);
  BitWriter& SE(int64_t value);
  // Pads with zero bits to the next byte boundary.
  BitWriter& AlignZero();
  // Pads with one bits to the next byte boundary.
  BitWriter& AlignOnes();
  // rbsp_trailing_bits: a one bit, then zeros to the boundary.
  BitWriter& Trailing();
  // Whole bytes; the writer must be byte aligned.
  BitWriter& Bytes(std::initializer_list<uint8_t> bytes);
  BitWriter& Bytes(const std::vector<uint8_t>& bytes);
  // 00 00 01 xx; the writer must be byte aligned.
  BitWriter& StartCode(uint8_t code);

  bool Aligned() const { return bitCount_ % 8 == 0; }
  uint64_t BitCount() const { return bitCount_; }
  // The bytes so far; a partial last byte is padded with zeros.
  const std::vector<uint8_t>& Data() const { return data_; }
  std::vector<uint8_t> Take() { return std::move(data_); }

 private:
  std::vector<uint8_t> data_;
  uint64_t bitCount_ = 0;
};

// Inserts 0x03 after every 00 00 that is followed by 00..03, as H.264 and
// VC-1 payloads need.
std::vector<uint8_t> AddEmulationPrevention(const std::vector<uint8_t>& rbsp);

// Concatenation helper for building files out of parts.
void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& more);

}  // namespace test_support
