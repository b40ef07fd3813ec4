#pragma once
// The probe with which a caller recognises a PVA file from its first
// buffer: PVA packets chained exactly by their lengths.

#include <cstdint>

#include "spl/base_stream_detector.h"
#include "spl/pva/pva_hdr.h"

namespace SPL_PVA {

class PVAStreamDescriptor : public SPL::BaseStreamDetector {
 public:
  // Seven packets each starting where the one before ends, or at least two
  // when the data ends less than two packets after the last one.
  bool Detect(const uint8_t* data, uint32_t size);
  // The last packet header the probe matched.
  const PVAHdr& GetHeader() const { return header_; }

 private:
  PVAHdr header_;
};

}  // namespace SPL_PVA
