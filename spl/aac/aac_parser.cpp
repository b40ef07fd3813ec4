/*
 * Hands the search to the shared sync scan, with 0xF0 for the second byte.
 */
#include "spl/aac/aac_parser.h"

#include "spl/sync_scan.h"

namespace SPL_AAC {

const uint8_t* AACParser::Scan(const uint8_t* from, const uint8_t* last) const {
  return SPL::ScanSync(from, last, 0xF0);
}

}  // namespace SPL_AAC
