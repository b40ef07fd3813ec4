#pragma once
// Start-code finder of program streams (also MPEG-1 system streams and bare
// PES): every 00 00 01 prefix is a unit while more than 34 bytes remain from
// it; at the end of the input, down to the four bytes of a start code. A
// search after a unit resumes one byte after its start. The stream claims a
// pack header or a packet whole, so in sync the search resumes on the next
// one's start code.

#include <cstdint>

#include "spl/base_parser_simple.h"

namespace SPL_PS {

class PSProgramStreamParser final : public SPL::BaseParserSimple {
 public:
  PSProgramStreamParser() : BaseParserSimple(1, 34, 4) {}

  // Inline, as it runs once per pack header and packet.
  const uint8_t* FindNext() override {
    // A start code where the search resumes is what the scan would find
    // first: reported without it.
    if (GetRemaining() >= GetNeededTail()) {
      const uint8_t* at = Resume();
      if (IsStartCode(at)) return Report(at);
    }
    return BaseParserSimple::FindNext();
  }

 protected:
  bool IsStartCode(const uint8_t* p) const override { return p[0] == 0 && p[1] == 0 && p[2] == 1; }
  const uint8_t* Scan(const uint8_t* from, const uint8_t* last) const override;
};

}  // namespace SPL_PS
