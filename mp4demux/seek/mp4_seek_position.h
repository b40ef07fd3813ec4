#pragma once
// The target of one seek, as every stream cursor looks for it.

#include <cstdint>

#include "platform/com/reference_time.h"

namespace mp4demux {

enum class MP4SeekMode { MediaTime = 0, Frame = 1 };

struct CSeekPosition {
  MP4SeekMode mode = MP4SeekMode::MediaTime;
  REFERENCE_TIME startTime = 0;  // 100 ns
  REFERENCE_TIME stopTime = 0;   // 100 ns; INT64_MAX for none
  int64_t startFrame = 0;        // display order, from 0
};

}  // namespace mp4demux
