/*
 * Counts consecutive payload headers of one layout and derives the detected flag from that count.
 */
#include "spl/aes3/aes3_stream_descriptor.h"

namespace SPL_AES3 {

void AES3StreamDescriptor::Reset() {
  BaseStreamDetector::Reset();
  reference_.Reset();
  count_ = 0;
}

void AES3StreamDescriptor::Detect(const uint8_t* data, uint32_t size, bool payloadStart) {
  if (!payloadStart) return;
  AES3Hdr header;
  if (!header.Parse(data, size)) {
    Reset();
    return;
  }
  // After a Reset the reference is invalid, so the first header always differs and replaces it.
  if (header.Differs(reference_)) {
    reference_ = header;
    count_ = 0;
  }
  ++count_;
  SetDetected(IsStable());
}

}  // namespace SPL_AES3
