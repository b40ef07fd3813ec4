#pragma once
// Start-code finder of MPEG-1/2 video (also used for VC-1): every 00 00 01
// prefix is a unit, slices included, while more than 10 bytes remain from it;
// at the end of the input, down to the four bytes of a start code.
//
// A user that reads only the headers around the pictures (sequence, GOP,
// picture, extensions, user data) can have the slice start codes (0x01 to
// 0xAF) passed over within the search: they make no event of the MPEG video
// consumer, and most start codes of a stream are slices. Not for VC-1,
// whose start codes lie in that range.

#include <cstdint>

#include "spl/base_parser_simple.h"

namespace SPL_VES {

class VESParser final : public SPL::BaseParserSimple {
 public:
  VESParser() : BaseParserSimple(1, 10, 4) {}

  void SetPassOverSlices(bool pass) { passOverSlices_ = pass; }
  bool GetPassOverSlices() const { return passOverSlices_; }
  // The last search found no unit after passing over slices: to the
  // processor those count as units that gave no event.
  bool PassedOverUnits() const { return passedOver_; }

  const uint8_t* FindNext() override {
    passedOver_ = false;
    return BaseParserSimple::FindNext();
  }

  // Whether the first search over the minimum tail a call left unsearched
  // (GetMinimumTail() bytes at tail) followed by size more bytes at piece
  // finds no unit, the input not ending there. The in-place processor then
  // keeps the piece's last bytes as that search would, without copying the
  // piece behind the tail. False too for a piece not longer than the tail.
  bool FindsNoUnitAfter(const uint8_t* tail, const uint8_t* piece, uint32_t size) const;

 protected:
  bool IsStartCode(const uint8_t* p) const override { return p[0] == 0 && p[1] == 0 && p[2] == 1; }
  const uint8_t* Scan(const uint8_t* from, const uint8_t* last) const override;

 private:
  bool passOverSlices_ = false;
  // Set by the scan a search runs (the search itself resets it).
  mutable bool passedOver_ = false;
};

}  // namespace SPL_VES
