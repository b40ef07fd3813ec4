#include <cstring>

#include "outside/h264walk/h264walk_bits.h"

namespace h264walk {

namespace {

// An emulation_prevention_three_byte is a 3 right after two zero bytes of
// the payload (a removed 3 is no zero, so it ends a run). Searching for the
// 3s keeps this at memchr's speed. The first at or after `from` (>= 2), or
// size.
size_t NextEmulationPrevention(const uint8_t* payload, size_t size, size_t from) {
  for (size_t i = from; i < size; ++i) {
    const void* three = std::memchr(payload + i, 3, size - i);
    if (!three) break;
    i = static_cast<size_t>(static_cast<const uint8_t*>(three) - payload);
    if (payload[i - 1] == 0 && payload[i - 2] == 0) return i;
  }
  return size;
}

}  // namespace

void RbspOf(const uint8_t* payload, size_t size, std::vector<uint8_t>& out) {
  out.resize(size);
  size_t n = 0, from = 0;
  // The runs between the removed bytes are copied whole.
  for (size_t i = NextEmulationPrevention(payload, size, 2); i < size;
       i = NextEmulationPrevention(payload, size, i + 1)) {
    std::memcpy(out.data() + n, payload + from, i - from);
    n += i - from;
    from = i + 1;
  }
  if (from < size) {
    std::memcpy(out.data() + n, payload + from, size - from);
    n += size - from;
  }
  out.resize(n);
}

std::span<const uint8_t> RbspView(const uint8_t* payload, size_t size, std::vector<uint8_t>& scratch) {
  if (NextEmulationPrevention(payload, size, 2) == size) return {payload, size};
  RbspOf(payload, size, scratch);
  return scratch;
}

}  // namespace h264walk
