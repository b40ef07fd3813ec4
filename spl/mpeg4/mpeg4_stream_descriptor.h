#pragma once
// The MPEG-4 visual probe: true when a video object layer is followed,
// after any other units, by an I-VOP that parses with it. The layer unit
// becomes the configuration bytes.

#include <cstdint>

#include "spl/base_stream_detector.h"
#include "spl/mpeg4/mpeg4_hdr_vid_obj_layer.h"

namespace SPL_MPEG4 {

class MPEG4StreamDescriptor : public SPL::BaseStreamDetector {
 public:
  MPEG4StreamDescriptor() = default;
  // Keeps the detection and the layer; the resume position starts empty.
  MPEG4StreamDescriptor(const MPEG4StreamDescriptor& other);
  MPEG4StreamDescriptor& operator=(const MPEG4StreamDescriptor& other);

  bool Detect(const uint8_t* data, uint32_t size);

  // The layer the detecting I-VOP parsed with (read with the visual object
  // header just before it, when there is one).
  const MPEG4HdrVidObjLayer& GetVidObjLayer() const { return vidObjLayer_; }
  // The earliest byte of the last Detect's data that a caller which buffers
  // data must keep for the next attempt.
  const uint8_t* GetResumePos() const { return resumePos_; }

 private:
  MPEG4HdrVidObjLayer vidObjLayer_;
  const uint8_t* resumePos_ = nullptr;
};

}  // namespace SPL_MPEG4
