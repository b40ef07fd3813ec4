#include "spl/mpeg4/mpeg4_parser.h"

#include "spl/prefix_scan.h"

namespace SPL_MPEG4 {

// The first 00 00 01 prefix starting at from .. last; a test at p reads up
// to p + 2, so bytes up to last + 2 may be read.
const uint8_t* MPEG4Parser::Scan(const uint8_t* from, const uint8_t* last) const {
  const uint8_t* p = SPL::FindStartCodePrefix(from, last + 3, 0xFF, 0x01);
  return p <= last ? p : nullptr;
}

}  // namespace SPL_MPEG4
