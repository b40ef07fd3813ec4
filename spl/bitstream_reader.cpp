/*
 * Starts a reader over at bit 0; null data counts as empty.
 */
#include "spl/bitstream_reader.h"

namespace SPL {

void BitstreamReader::Init(const uint8_t* data, uint32_t size) {
  data_ = data;
  size_ = data ? size : 0;
  position_ = 0;
}

}  // namespace SPL
