#include "spl/ves/ves_parser.h"

#include "spl/byte_pair_scan.h"

namespace SPL_VES {

// A prefix begins with two zero bytes, which are rare in coded data: the
// third byte is tested only where they are. A test at p reads up to p + 2.
const uint8_t* VESParser::Scan(const uint8_t* from, const uint8_t* last) const {
  for (const uint8_t* p = from; p <= last; ++p) {
    p = SPL::FindZeroPair(p, last + 2);
    if (p > last) return nullptr;
    if (p[2] == 1) return p;
  }
  return nullptr;
}

}  // namespace SPL_VES
