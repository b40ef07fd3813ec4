#pragma once
// Frame-sync finder of MPEG audio streams: a byte 0xFF followed by a byte
// whose upper three bits are set (the 11-bit frame sync), while more than 48
// bytes remain from it; at the end of the input, down to the sync itself
// (the header parse then checks its own length). After a sync whose header
// does not parse, the search goes on at the next byte, so a false sync hides
// no frame behind it.

#include <cstdint>

#include "spl/base_parser_simple.h"

namespace SPL_AES {

class AESParser final : public SPL::BaseParserSimple {
 public:
  AESParser() : BaseParserSimple(1, 48, 2) {}

 protected:
  bool IsStartCode(const uint8_t* p) const override { return p[0] == 0xFF && (p[1] & 0xE0) == 0xE0; }
  const uint8_t* Scan(const uint8_t* from, const uint8_t* last) const override;
};

}  // namespace SPL_AES
