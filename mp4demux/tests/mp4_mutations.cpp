#include "mp4demux/tests/mp4_mutations.h"

namespace mp4demux::testing {

void FindHeaders(const std::vector<uint8_t>& b, uint64_t begin, uint64_t end, int depth, std::vector<uint64_t>& out) {
  for (uint64_t at = begin; at + 8 <= end && depth < 8;) {
    const uint64_t size = uint64_t{b[at]} << 24 | uint64_t{b[at + 1]} << 16 | uint64_t{b[at + 2]} << 8 | b[at + 3];
    if (size < 8 || at + size > end) return;
    out.push_back(at);
    FindHeaders(b, at + 8, at + size, depth + 1, out);
    at += size;
  }
}

std::vector<uint8_t> Mutate(const std::vector<uint8_t>& file, const std::vector<uint64_t>& headers,
                            std::mt19937_64& rng) {
  std::vector<uint8_t> m = file;
  const uint64_t header = headers[rng() % headers.size()];
  switch (rng() % 5) {
    case 0:  // bit flips
      for (int i = 0, n = 1 + static_cast<int>(rng() % 4); i < n; ++i) m[rng() % m.size()] ^= 1u << (rng() % 8);
      break;
    case 1:  // truncation
      m.resize(rng() % m.size());
      break;
    case 2:  // a size field one up or down
      m[header + 3] += rng() % 2 ? 1 : -1;
      break;
    case 3:  // a huge count or size right after a header
      for (uint64_t i = header + 12; i < header + 20 && i < m.size(); ++i) m[i] = 0xFF;
      break;
    default:  // a box's size field zeroed or made huge
      for (uint64_t i = header; i < header + 4; ++i) m[i] = rng() % 2 ? 0 : 0xFF;
      break;
  }
  return m;
}

}  // namespace mp4demux::testing
