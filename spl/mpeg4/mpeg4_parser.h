#pragma once
// Start-code finder of an MPEG-4 visual elementary stream: every 00 00 01
// prefix is a unit while more than 16 bytes remain from it (at the end of
// the input, down to the four bytes of a start code); the search resumes
// four bytes after a unit's start.

#include <cstdint>

#include "spl/base_parser_simple.h"

namespace SPL_MPEG4 {

class MPEG4Parser final : public SPL::BaseParserSimple {
 public:
  MPEG4Parser() : BaseParserSimple(4, 16, 4) {}

 protected:
  bool IsStartCode(const uint8_t* p) const override { return p[0] == 0 && p[1] == 0 && p[2] == 1; }
  const uint8_t* Scan(const uint8_t* from, const uint8_t* last) const override;
};

}  // namespace SPL_MPEG4
