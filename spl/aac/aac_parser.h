#pragma once
// Sync-word finder of ADTS streams: a byte 0xFF followed by a byte whose
// upper four bits are set (the 12-bit syncword 0xFFF), while more than 10
// bytes remain from it; at the end of the input, down to the sync word
// itself (the header parse then checks its own length). After a sync word whose header does not parse, the search goes on
// at the next byte, so a false sync word hides no frame behind it.

#include <cstdint>

#include "spl/base_parser_simple.h"

namespace SPL_AAC {

class AACParser final : public SPL::BaseParserSimple {
 public:
  AACParser() : BaseParserSimple(1, 10, 2) {}

 protected:
  bool IsStartCode(const uint8_t* p) const override { return p[0] == 0xFF && (p[1] & 0xF0) == 0xF0; }
  const uint8_t* Scan(const uint8_t* from, const uint8_t* last) const override;
};

}  // namespace SPL_AAC
