#include "spl/ves/ves_parser.h"

#include "spl/prefix_scan.h"

namespace SPL_VES {

// A test at p reads up to p + 2.
const uint8_t* VESParser::Scan(const uint8_t* from, const uint8_t* last) const {
  const uint8_t* p = SPL::FindStartCodePrefix(from, last + 3, 0xFF, 0x01);
  return p <= last ? p : nullptr;
}

}  // namespace SPL_VES
