#include <cstring>

#include "outside/h264walk/h264walk_bits.h"

namespace h264walk {

// An emulation_prevention_three_byte is a 3 right after two zero bytes of
// the payload (a removed 3 is no zero, so it ends a run). Searching for the
// 3s and copying the runs between them keeps this at memchr's speed.
void RbspOf(const uint8_t* payload, size_t size, std::vector<uint8_t>& out) {
  out.resize(size);
  size_t n = 0, from = 0;
  for (size_t i = 2; i < size; ++i) {
    const void* three = std::memchr(payload + i, 3, size - i);
    if (!three) break;
    i = static_cast<size_t>(static_cast<const uint8_t*>(three) - payload);
    if (payload[i - 1] != 0 || payload[i - 2] != 0) continue;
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

}  // namespace h264walk
