#include "spl/h264/h264_parser.h"

#include <cstring>

namespace SPL_H264 {

// The 01 of a prefix is rare in coded data (about one byte in 256), and
// memchr finds it many bytes at a time; each candidate is checked for the
// two zeros before it. A prefix found at q is a four-byte start code at
// q - 1 when that byte is a zero the search may report.
const uint8_t* H264Parser::Scan(const uint8_t* from, const uint8_t* last) const {
  // A test at p reads p..p + 3, so bytes up to last + 3 may be read: a
  // three-byte prefix at last + 1 still gives a four-byte code at last.
  const uint8_t* const end = last + 4;
  const uint8_t* one = from + 2;
  while (one < end) {
    one = static_cast<const uint8_t*>(std::memchr(one, 1, static_cast<size_t>(end - one)));
    if (!one) return nullptr;
    if (one[-1] == 0 && one[-2] == 0) {
      const uint8_t* q = one - 2;
      if (q > from && q[-1] == 0) return q - 1;
      if (q <= last) return q;
      return nullptr;
    }
    ++one;
  }
  return nullptr;
}

}  // namespace SPL_H264
