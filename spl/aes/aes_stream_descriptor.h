#pragma once
// The MPEG audio probe: from the first frame header that parses, steps frame
// by frame (to the next sync after each frame) and is true once six frames
// followed the first, each alike its predecessor (see AESHdr::Differs). A
// frame that differs ends the probe with false, so a stream whose bit rate
// varies is not recognised. Strict asks each frame to start exactly where
// the previous one ends and to parse; lenient scans on past a sync whose
// header does not parse.

#include <cstdint>

#include "spl/aes/aes_hdr.h"
#include "spl/base_stream_detector.h"

namespace SPL_AES {

class AESStreamDescriptor : public SPL::BaseStreamDetector {
 public:
  AESStreamDescriptor() = default;
  // Keeps the detection and the reference header; the resume position
  // starts empty.
  AESStreamDescriptor(const AESStreamDescriptor& other);
  AESStreamDescriptor& operator=(const AESStreamDescriptor& other);

  bool Detect(const uint8_t* data, uint32_t size, bool strict);

  // The last frame the last Detect accepted.
  const AESHdr& GetHeader() const { return reference_; }
  // The first frame header that parsed in the last Detect's data, or the
  // data itself when the data ran out before the next frame (null when no
  // header parsed): a caller that buffers data keeps the bytes from there.
  const uint8_t* GetResumePos() const { return resumePos_; }

 private:
  AESHdr reference_;
  const uint8_t* resumePos_ = nullptr;
};

}  // namespace SPL_AES
