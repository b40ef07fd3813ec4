#pragma once
// The MPEG-1/2 video probe: true when a sequence header, the headers that
// may follow it (sequence extension, group of pictures, user data, sequence
// display extension) and then an I or P picture header are found. The
// sequence header and its extension become the configuration bytes.

#include <cstdint>

#include "spl/base_stream_detector.h"
#include "spl/ves/ves_picture_coding_ext.h"
#include "spl/ves/ves_seq_ext.h"
#include "spl/ves/ves_seq_hdr.h"

namespace SPL_VES {

class VESStreamDetector : public SPL::BaseStreamDetector {
 public:
  VESStreamDetector() = default;
  // Keeps the detection, the sequence header and extension; the picture
  // coding extension and the resume position start empty.
  VESStreamDetector(const VESStreamDetector& other);
  VESStreamDetector& operator=(const VESStreamDetector& other);

  bool Detect(const uint8_t* data, uint32_t size);
  // The form with the mode flag the audio probes take. Video headers carry
  // no frame length to chain by, so the flag changes nothing.
  bool Detect(const uint8_t* data, uint32_t size, bool strict) {
    (void)strict;
    return Detect(data, size);
  }

  const VESSeqHdr& GetSeqHdr() const { return seqHdr_; }
  const VESSeqExt& GetSeqExt() const { return seqExt_; }
  // The first picture coding extension after the detecting picture header.
  const VESPictureCodingExt& GetPictureCodingExt() const { return pictureCodingExt_; }
  // The earliest byte of the last Detect's data that a caller which buffers
  // data must keep for the next attempt.
  const uint8_t* GetResumePos() const { return resumePos_; }

 private:
  VESSeqHdr seqHdr_;
  VESSeqExt seqExt_;
  VESPictureCodingExt pictureCodingExt_;
  const uint8_t* resumePos_ = nullptr;
};

}  // namespace SPL_VES
