#include "spl/h264/h264_parser.h"

#include "spl/prefix_scan.h"

namespace SPL_H264 {

// A prefix begins with two zero bytes, which are rare in coded data: the
// third byte is tested only where they are (a search for the 01 byte stops
// far more often: coded data holds it about one byte in a hundred). A prefix
// found at q is a four-byte start code at q - 1 when that byte is a zero the
// search may report.
const uint8_t* H264Parser::Scan(const uint8_t* from, const uint8_t* last) const {
  // A test at p reads p..p + 3, so bytes up to last + 3 may be read: a
  // three-byte prefix at last + 1 still gives a four-byte code at last.
  const uint8_t* const end = last + 4;
  const uint8_t* q = SPL::FindStartCodePrefix(from, end, 0xFF, 0x01);
  if (q > last + 1) return nullptr;
  if (q > from && q[-1] == 0) return q - 1;
  return q <= last ? q : nullptr;
}

}  // namespace SPL_H264
