#pragma once
// The AC-3 probe: from the first sync frame that parses, steps frame by
// frame (to the next sync word after each frame) and is true once more than
// five frames matched their predecessor (same sampling rate and bit rate),
// or at a match with less than two frames of data left after it. Strict
// asks each frame to start exactly where the previous one ends and every
// frame to match; lenient passes over frames that differ. A sync word after
// a frame whose header does not parse ends the probe.

#include <cstdint>

#include "spl/ac3/ac3_hdr.h"
#include "spl/base_stream_detector.h"

namespace SPL_AC3 {

class AC3StreamDescriptor : public SPL::BaseStreamDetector {
 public:
  AC3StreamDescriptor() = default;
  // Keeps the detection and the reference header; the resume position
  // starts empty.
  AC3StreamDescriptor(const AC3StreamDescriptor& other);
  AC3StreamDescriptor& operator=(const AC3StreamDescriptor& other);

  bool Detect(const uint8_t* data, uint32_t size, bool strict);

  // The last frame the last Detect compared.
  const AC3Hdr& GetHeader() const { return reference_; }
  // Where a caller that buffers data may resume: the last 100 bytes of the
  // last Detect's data (all of it when shorter).
  const uint8_t* GetResumePos() const { return resumePos_; }

 private:
  AC3Hdr reference_;
  const uint8_t* resumePos_ = nullptr;
};

}  // namespace SPL_AC3
