#include "spl/mpeg4/mpeg4_parser.h"

#include <cstring>

namespace SPL_MPEG4 {

// Looks for the 01 byte of a prefix with memchr, then at the two bytes
// before it. A test at p reads up to p + 2, so bytes up to last + 2 may be read.
const uint8_t* MPEG4Parser::Scan(const uint8_t* from, const uint8_t* last) const {
  const uint8_t* q = from + 2;
  const uint8_t* const end = last + 3;
  while (q < end) {
    q = static_cast<const uint8_t*>(std::memchr(q, 1, static_cast<size_t>(end - q)));
    if (!q) return nullptr;
    if (q[-1] == 0 && q[-2] == 0) return q - 2;
    ++q;
  }
  return nullptr;
}

}  // namespace SPL_MPEG4
