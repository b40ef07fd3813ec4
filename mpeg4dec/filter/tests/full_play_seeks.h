#pragma once
// Full play against seeks in a decoding graph: the pictures a sink got, and
// the check that after a seek to picture N the pictures are full play's
// from N on, at their times counted from N's.

#include <functional>
#include <string>
#include <vector>

#include "tests/dshow/capture_sink.h"

namespace mpeg4dec_test {

struct ShownPicture {
  REFERENCE_TIME start = 0;
  std::string md5;  // as FILE.framemd5 has it
};

// The YV12 pictures `sink` got, with their start times.
std::vector<ShownPicture> ShownPictures(dshow_test::CaptureSink* sink);

// Seeks through `seeking` to every picture of `full` in turn, at the frame
// position `position` gives for picture n, and waits for `sink` to see the
// end of the stream. Times compare to 2 units: each was rounded to 100 ns
// from the container's time scale.
void ExpectSeeksAgreeWithFullPlay(dshow_test::CaptureSink* sink, IMediaSeeking* seeking,
                                  const std::vector<ShownPicture>& full,
                                  const std::function<LONGLONG(size_t)>& position);

}  // namespace mpeg4dec_test
