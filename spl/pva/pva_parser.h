#pragma once
// Finder of PVA packets: every 'A' 'V' is a unit while more than 48 bytes
// remain from it; at the end of the input, down to an 8-byte header. A
// search after a unit resumes four bytes after its start.

#include <cstdint>

#include "spl/base_parser_simple.h"

namespace SPL_PVA {

class PVAParser : public SPL::BaseParserSimple {
 public:
  PVAParser() : BaseParserSimple(4, 48, 8) {}

 protected:
  bool IsStartCode(const uint8_t* p) const override { return p[0] == 'A' && p[1] == 'V'; }
};

}  // namespace SPL_PVA
