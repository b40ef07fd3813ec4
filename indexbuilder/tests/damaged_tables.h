#pragma once
// Transport streams of 188-byte packets with their program tables damaged
// the ways captures have them, made from a fixture: each damage finds what
// it changes by reading the packets, never at an offset known beforehand.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace index_test {

// The CRC_32 of the first PAT section wrong.
std::vector<uint8_t> WithFirstPatCrcDamaged(std::vector<uint8_t> ts);
// One bit of the first PMT section's stream loop flipped.
std::vector<uint8_t> WithFirstPmtBitFlipped(std::vector<uint8_t> ts);
// The first packet of the PAT lost (made a null packet).
std::vector<uint8_t> WithFirstPatPacketLost(std::vector<uint8_t> ts);
// Every PMT section with `spare` bytes (1 to 4) more after the last entry
// of its stream loop, its CRC_32 made again: what some multiplexers write.
std::vector<uint8_t> WithSpareBytesInEveryPmt(std::vector<uint8_t> ts, size_t spare);
template <size_t kSpare>
std::vector<uint8_t> WithSpareBytesInEveryPmt(std::vector<uint8_t> ts) {
  return WithSpareBytesInEveryPmt(std::move(ts), kSpare);
}

}  // namespace index_test
