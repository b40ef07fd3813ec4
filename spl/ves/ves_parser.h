#pragma once
// Start-code finder of MPEG-1/2 video (also used for VC-1): every 00 00 01
// prefix is a unit, slices included, while more than 10 bytes remain from it;
// at the end of the input, down to the four bytes of a start code.

#include <cstdint>

#include "spl/base_parser_simple.h"

namespace SPL_VES {

class VESParser final : public SPL::BaseParserSimple {
 public:
  VESParser() : BaseParserSimple(1, 10, 4) {}

 protected:
  bool IsStartCode(const uint8_t* p) const override { return p[0] == 0 && p[1] == 0 && p[2] == 1; }
  const uint8_t* Scan(const uint8_t* from, const uint8_t* last) const override;
};

}  // namespace SPL_VES
