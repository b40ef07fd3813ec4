#pragma once
// The SMPTE 302M probe, given the start of each PES payload of a stream the
// transport stream marks as AES3: stable (and detected) from the fourth
// payload in a row whose AES3 header parses with the same channel count and
// sample size. A payload whose header does not parse starts it over.

#include <cstdint>

#include "spl/aes3/aes3_hdr.h"
#include "spl/base_stream_detector.h"

namespace SPL_AES3 {

class AES3StreamDescriptor : public SPL::BaseStreamDetector {
 public:
  // Forgets the detection, the reference header and the count.
  void Reset() override;

  // One block of payload; only a block that starts a PES payload
  // (payloadStart) carries a header, others are passed over.
  void Detect(const uint8_t* data, uint32_t size, bool payloadStart);
  // Four payloads in a row with the same layout.
  bool IsStable() const { return count_ > 3; }

  const AES3Hdr& GetHeader() const { return reference_; }

 private:
  AES3Hdr reference_;
  int32_t count_ = 0;  // payloads in a row with the reference's layout
};

}  // namespace SPL_AES3
