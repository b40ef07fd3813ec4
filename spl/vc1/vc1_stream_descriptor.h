#pragma once
// The VC-1 probe: true when an advanced-profile sequence layer, an entry
// point read with it and then a picture header read with both are found.
// The sequence layer and entry point units become the configuration bytes.

#include <cstdint>

#include "spl/base_stream_detector.h"
#include "spl/vc1/vc1_hdr_entry_point.h"
#include "spl/vc1/vc1_hdr_picture_layer.h"
#include "spl/vc1/vc1_hdr_sequence_layer.h"

namespace SPL_VC1 {

class VC1StreamDescriptor : public SPL::BaseStreamDetector {
 public:
  VC1StreamDescriptor() = default;
  // Keeps the detection and the three headers; the resume position starts empty.
  VC1StreamDescriptor(const VC1StreamDescriptor& other);
  VC1StreamDescriptor& operator=(const VC1StreamDescriptor& other);

  bool Detect(const uint8_t* data, uint32_t size);

  const VC1HdrSequenceLayer& GetSequenceLayer() const { return sequenceLayer_; }
  const VC1HdrEntryPoint& GetEntryPoint() const { return entryPoint_; }
  // The picture that completed the detection.
  const VC1HdrPictureLayer& GetPictureLayer() const { return pictureLayer_; }
  // The earliest byte of the last Detect's data that a caller which buffers
  // data must keep for the next attempt.
  const uint8_t* GetResumePos() const { return resumePos_; }

 private:
  VC1HdrSequenceLayer sequenceLayer_;
  VC1HdrEntryPoint entryPoint_;
  VC1HdrPictureLayer pictureLayer_;
  const uint8_t* resumePos_ = nullptr;
};

}  // namespace SPL_VC1
