/*
 * Builds a byte vector bit by bit. Exp-Golomb codes, padding, whole bytes and start codes all end
 * up in Bits, which keeps the bit count and the bytes in step.
 */
#include "tests/support/bit_writer.h"

#include <gtest/gtest.h>

namespace test_support {

BitWriter& BitWriter::Bits(uint64_t value, int count) {
  for (int i = count - 1; i >= 0; --i) {
    // A fresh zero byte is opened at each byte boundary, so zero bits only advance the count.
    if (bitCount_ % 8 == 0) data_.push_back(0);
    if ((value >> i) & 1) data_.back() |= static_cast<uint8_t>(0x80 >> (bitCount_ % 8));
    ++bitCount_;
  }
  return *this;
}

BitWriter& BitWriter::UE(uint64_t value) {
  uint64_t v = value + 1;
  int len = 0;
  while ((v >> len) > 1) ++len;
  // For value 3, v is 4 (binary 100) and len is 2, which writes 00 and then 100.
  Bits(0, len);
  return Bits(v, len + 1);
}

BitWriter& BitWriter::SE(int64_t value) {
  // Maps 0, 1, -1, 2, -2 to 0, 1, 2, 3, 4.
  uint64_t mapped = value > 0 ? uint64_t(value) * 2 - 1 : uint64_t(-value) * 2;
  return UE(mapped);
}

BitWriter& BitWriter::AlignZero() {
  while (!Aligned()) Bit(false);
  return *this;
}

BitWriter& BitWriter::AlignOnes() {
  while (!Aligned()) Bit(true);
  return *this;
}

BitWriter& BitWriter::Trailing() {
  // On an aligned writer this adds a whole byte, 0x80.
  Bit(true);
  return AlignZero();
}

BitWriter& BitWriter::Bytes(std::initializer_list<uint8_t> bytes) {
  EXPECT_TRUE(Aligned()) << "BitWriter::Bytes on an unaligned writer";
  for (uint8_t b : bytes) Bits(b, 8);
  return *this;
}

BitWriter& BitWriter::Bytes(const std::vector<uint8_t>& bytes) {
  EXPECT_TRUE(Aligned()) << "BitWriter::Bytes on an unaligned writer";
  for (uint8_t b : bytes) Bits(b, 8);
  return *this;
}

BitWriter& BitWriter::StartCode(uint8_t code) { return Bytes({0x00, 0x00, 0x01, code}); }

std::vector<uint8_t> AddEmulationPrevention(const std::vector<uint8_t>& rbsp) {
  std::vector<uint8_t> out;
  int zeros = 0;
  for (uint8_t b : rbsp) {
    if (zeros >= 2 && b <= 3) {
      // The zero count restarts after the inserted byte: 00 00 00 00 becomes 00 00 03 00 00.
      out.push_back(3);
      zeros = 0;
    }
    out.push_back(b);
    zeros = b == 0 ? zeros + 1 : 0;
  }
  return out;
}

void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& more) { to.insert(to.end(), more.begin(), more.end()); }

}  // namespace test_support
