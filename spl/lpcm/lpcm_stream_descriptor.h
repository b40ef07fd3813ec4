#pragma once
// The LPCM probe: holds the private header that recognised the sub-stream.
// The payload detector runs it at the start of each packet of an LPCM
// sub-stream; a copy keeps the header, so the final stream's probe tells
// the format it was detected with.

#include <cstdint>

#include "spl/base_stream_detector.h"
#include "spl/lpcm/lpcm_hdr.h"

namespace SPL_LPCM {

class LPCMStreamDescriptor : public SPL::BaseStreamDetector {
 public:
  // A packet's payload from its sub_stream_id on: true when an LPCM header
  // parses there; it becomes the probe's header. A failed attempt leaves
  // both the header and the detection as they were.
  bool Detect(const uint8_t* data, uint32_t size) {
    LPCMHdr header;
    if (!header.Parse(data, size)) return false;
    header_ = header;
    SetDetected(true);
    return true;
  }
  const LPCMHdr& GetHeader() const { return header_; }

 private:
  LPCMHdr header_;
};

}  // namespace SPL_LPCM
