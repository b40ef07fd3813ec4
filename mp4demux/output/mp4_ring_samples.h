#pragma once
// The input ring as the output pins see it: the media sample of the ring
// buffer that holds a byte, so a sample cut out of the ring can keep that
// buffer from being read into again while downstream still has it.

#include <cstdint>

#include "platform/dshow/interfaces.h"

namespace mp4demux {

class IMP4RingSamples {
 public:
  virtual ~IMP4RingSamples() = default;
  // The buffer's sample with one reference for the caller; null when the
  // address is not in the ring.
  virtual IMediaSample* SampleAt(const uint8_t* address) = 0;
};

}  // namespace mp4demux
