#pragma once
// Sync-word finder of AC-3 streams: the bytes 0B 77, or 77 0B as a
// byte-swapped stream has them, while more than 10 bytes remain; at the end
// of the input, down to the sync word itself. The header parse accepts only
// the first order, so byte-swapped frames are found and passed over. After a
// sync word whose header does not parse, the search goes on at the next byte.

#include <cstdint>

#include "spl/base_parser_simple.h"
#include "spl/prefix_scan.h"

namespace SPL_AC3 {

class AC3Parser final : public SPL::BaseParserSimple {
 public:
  AC3Parser() : BaseParserSimple(1, 10, 2) {}

 protected:
  bool IsStartCode(const uint8_t* p) const override {
    return (p[0] == 0x0B && p[1] == 0x77) || (p[0] == 0x77 && p[1] == 0x0B);
  }
  // The same test over many bytes at a time; a test at p reads p and p + 1.
  const uint8_t* Scan(const uint8_t* from, const uint8_t* last) const override {
    const uint8_t* p = SPL::FindEitherOrderPair(from, last + 2, 0x0B, 0x77);
    return p <= last ? p : nullptr;
  }
};

}  // namespace SPL_AC3
