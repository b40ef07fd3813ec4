#pragma once
// What a seek needs of the file reading: to start again at a file position.

#include "platform/com/hresult.h"
#include "platform/com/reference_time.h"

namespace mp4demux {

class IMP4PullRestart {
 public:
  virtual ~IMP4PullRestart() = default;
  // `start` is a file offset in bytes x 10,000,000, the pull reader's time
  // unit. With `lock` the reader takes its own lock around the restart.
  virtual HRESULT SetStartPosition(REFERENCE_TIME start, BOOL lock) = 0;
};

}  // namespace mp4demux
