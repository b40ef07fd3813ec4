/*
 * Delegates the range search, passing the second-byte mask IsStartCode uses.
 */
#include "spl/aes/aes_parser.h"

#include "spl/sync_scan.h"

namespace SPL_AES {

const uint8_t* AESParser::Scan(const uint8_t* from, const uint8_t* last) const {
  return SPL::ScanSync(from, last, 0xE0);
}

}  // namespace SPL_AES
