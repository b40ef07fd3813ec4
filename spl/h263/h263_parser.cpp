#include "spl/h263/h263_parser.h"

#include "spl/h263/h263_hdr_picture.h"
#include "spl/byte_pair_scan.h"

namespace SPL_H263 {

bool H263Parser::IsStartCode(const uint8_t* p) const { return IsPictureStartCode(p); }

// A picture start code begins with two zero bytes: the third is tested
// only where they are. A test at p reads up to p + 2.
const uint8_t* H263Parser::Scan(const uint8_t* from, const uint8_t* last) const {
  for (const uint8_t* p = from; p <= last; ++p) {
    p = SPL::FindZeroPair(p, last + 2);
    if (p > last) return nullptr;
    if ((p[2] & 0xFC) == 0x80) return p;
  }
  return nullptr;
}

}  // namespace SPL_H263
