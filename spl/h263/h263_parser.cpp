#include "spl/h263/h263_parser.h"

#include "spl/h263/h263_hdr_picture.h"

namespace SPL_H263 {

bool H263Parser::IsStartCode(const uint8_t* p) const { return IsPictureStartCode(p); }

// Steps on the third byte: unless it is 0 or 0x80 to 0x83, no start code
// begins at any of the three positions it belongs to.
const uint8_t* H263Parser::Scan(const uint8_t* from, const uint8_t* last) const {
  const uint8_t* p = from;
  while (p <= last) {
    if (p[2] != 0 && (p[2] & 0xFC) != 0x80) p += 3;
    else if (p[1] != 0) p += 2;
    else if (p[0] != 0 || p[2] == 0) p += 1;
    else return p;
  }
  return nullptr;
}

}  // namespace SPL_H263
