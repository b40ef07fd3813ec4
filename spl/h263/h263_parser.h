#pragma once
// Picture start-code finder of an H.263 elementary stream: a unit begins at
// every byte-aligned 22-bit picture start code (00 00 then 100000xx) while
// more than 10 bytes remain from it; at the end of the input, down to four.

#include <cstdint>

#include "spl/base_parser_simple.h"

namespace SPL_H263 {

class H263Parser final : public SPL::BaseParserSimple {
 public:
  H263Parser() : BaseParserSimple(4, 10, 4) {}

 protected:
  bool IsStartCode(const uint8_t* p) const override;
  const uint8_t* Scan(const uint8_t* from, const uint8_t* last) const override;
};

}  // namespace SPL_H263
