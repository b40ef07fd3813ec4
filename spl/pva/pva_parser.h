#pragma once
// Finder of PVA packets: every 'A' 'V' is a unit while more than 48 bytes
// remain from it; at the end of the input, down to an 8-byte header. A
// search after a unit resumes four bytes after its start.

#include <cstdint>
#include <cstring>

#include "spl/base_parser_simple.h"

namespace SPL_PVA {

class PVAParser : public SPL::BaseParserSimple {
 public:
  PVAParser() : BaseParserSimple(4, 48, 8) {}

 protected:
  bool IsStartCode(const uint8_t* p) const override { return p[0] == 'A' && p[1] == 'V'; }
  // The 'A's found with memchr, not one virtual test a byte: the format
  // detection runs this finder over every file's probe.
  const uint8_t* Scan(const uint8_t* from, const uint8_t* last) const override {
    for (const uint8_t* p = from; p <= last; ++p) {
      p = static_cast<const uint8_t*>(std::memchr(p, 'A', static_cast<size_t>(last - p) + 1));
      if (!p) return nullptr;
      if (p[1] == 'V') return p;
    }
    return nullptr;
  }
};

}  // namespace SPL_PVA
