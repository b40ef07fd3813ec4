#pragma once
// The H.263 probe. H.263 has no sequence header, so a stream is recognised
// by its pictures: three picture headers that parse, at three consecutive
// picture start codes, with the same source format (and, where all three
// carry OPPTYPE, the same extended source format). A start code whose
// header does not parse, or a change of format, starts the count again.

#include <cstdint>

#include "spl/base_stream_detector.h"
#include "spl/h263/h263_hdr_picture.h"

namespace SPL_H263 {

class H263StreamDescriptor : public SPL::BaseStreamDetector {
 public:
  static constexpr int kPicturesNeeded = 3;

  H263StreamDescriptor() = default;
  // Keeps the detection and the first picture header; the resume position starts empty.
  H263StreamDescriptor(const H263StreamDescriptor& other);
  H263StreamDescriptor& operator=(const H263StreamDescriptor& other);

  bool Detect(const uint8_t* data, uint32_t size);

  // The first picture header of the detecting run.
  const H263HdrPicture& GetPicture() const { return picture_; }
  // The earliest byte of the last Detect's data that a caller which buffers
  // data must keep for the next attempt.
  const uint8_t* GetResumePos() const { return resumePos_; }

 private:
  H263HdrPicture picture_;
  const uint8_t* resumePos_ = nullptr;
};

}  // namespace SPL_H263
