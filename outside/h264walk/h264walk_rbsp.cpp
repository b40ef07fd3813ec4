#include "outside/h264walk/h264walk_bits.h"

namespace h264walk {

void RbspOf(const uint8_t* payload, size_t size, std::vector<uint8_t>& out) {
  out.resize(size);
  size_t n = 0;
  int zeros = 0;
  for (size_t i = 0; i < size; ++i) {
    const uint8_t b = payload[i];
    if (zeros >= 2 && b == 3) {
      zeros = 0;
      continue;
    }
    zeros = b == 0 ? zeros + 1 : 0;
    out[n++] = b;
  }
  out.resize(n);
}

}  // namespace h264walk
