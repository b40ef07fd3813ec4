#include "spl/ves/ves_parser.h"

#include "spl/prefix_scan.h"

namespace SPL_VES {

namespace {
constexpr bool IsSliceStartCode(uint8_t code) { return code >= 0x01 && code <= 0xAF; }
}  // namespace

// A test at p reads up to p + 2; a position up to last has at least the
// four bytes of a start code behind it, so p[3] is there too.
const uint8_t* VESParser::Scan(const uint8_t* from, const uint8_t* last) const {
  const uint8_t* end = last + 3;
  const uint8_t* p = SPL::FindStartCodePrefix(from, end, 0xFF, 0x01);
  if (!passOverSlices_) return p <= last ? p : nullptr;
  bool passed = false;
  for (; p <= last && IsSliceStartCode(p[3]); p = SPL::FindStartCodePrefix(p + 1, end, 0xFF, 0x01)) passed = true;
  if (p <= last) return p;
  passedOver_ = passed;
  return nullptr;
}

}  // namespace SPL_VES
