#pragma once
// The sub-picture probe. Sub-pictures have no syntax that tells them from
// other data, so the probe counts as detected from the start: the payload
// detector decides by the sub-stream id and checks the first 16 bits of
// each packet. A copy starts with a fresh header.

#include <cstdint>

#include "spl/base_stream_detector.h"
#include "spl/subp/subp_hdr.h"

namespace SPL_SUBP {

class SUBPStreamDescriptor : public SPL::BaseStreamDetector {
 public:
  SUBPStreamDescriptor() { SetDetected(true); }
  SUBPStreamDescriptor(const SUBPStreamDescriptor& other) : BaseStreamDetector(other) {}
  SUBPStreamDescriptor& operator=(const SUBPStreamDescriptor& other) {
    BaseStreamDetector::operator=(other);
    header_ = SUBPHdr();
    return *this;
  }

  // The detection stays: the probe answers for the format, not for a stream.
  void Reset() override {}
  // A packet's payload from its sub_stream_id on: true when a sub-picture
  // header parses there; it becomes the probe's header.
  bool Detect(const uint8_t* data, uint32_t size) { return header_.Parse(data, size); }
  const SUBPHdr& GetHeader() const { return header_; }

 private:
  SUBPHdr header_;
};

}  // namespace SPL_SUBP
