#include "spl/h263/h263_parser.h"

#include "spl/h263/h263_hdr_picture.h"
#include "spl/prefix_scan.h"

namespace SPL_H263 {

bool H263Parser::IsStartCode(const uint8_t* p) const { return IsPictureStartCode(p); }

// A test at p reads up to p + 2.
const uint8_t* H263Parser::Scan(const uint8_t* from, const uint8_t* last) const {
  const uint8_t* p = SPL::FindStartCodePrefix(from, last + 3, 0xFC, 0x80);
  return p <= last ? p : nullptr;
}

}  // namespace SPL_H263
