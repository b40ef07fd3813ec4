#include "spl/ves/ves_parser.h"

#include <cstring>

namespace SPL_VES {

namespace {

inline uint64_t Load(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// Nonzero when two neighbouring bytes of the eight at p are zero. Every zero
// byte is flagged (a byte after a zero may be flagged too, which only costs
// a closer look).
inline uint64_t ZeroPairs(const uint8_t* p) {
  const uint64_t w = Load(p);
  const uint64_t zeros = (w - 0x0101010101010101u) & ~w & 0x8080808080808080u;
  return zeros & (zeros >> 8);
}

}  // namespace

// A prefix begins with two zero bytes, which are rare in coded data: runs of
// eight bytes without a pair of zero bytes are stepped over seven at a time
// (so a pair across two words is still seen), four words per round; the
// rest is tested with the usual skips on the third byte.
const uint8_t* VESParser::Scan(const uint8_t* from, const uint8_t* last) const {
  const uint8_t* p = from;
  // A test at p reads up to p + 2, so bytes up to last + 2 may be read.
  while (p <= last) {
    while (last - p >= 26 && (ZeroPairs(p) | ZeroPairs(p + 7) | ZeroPairs(p + 14) | ZeroPairs(p + 21)) == 0) p += 28;
    while (last - p >= 5 && ZeroPairs(p) == 0) p += 7;
    for (const uint8_t* stop = p + 8; p <= last && p < stop;) {
      if (p[2] > 1) p += 3;
      else if (p[1] != 0) p += 2;
      else if (p[0] != 0 || p[2] != 1) p += 1;
      else return p;
    }
  }
  return nullptr;
}

}  // namespace SPL_VES
