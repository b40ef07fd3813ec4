#pragma once
// A file's first edit list replaced, for the edit-list cases FFmpeg does
// not write.

#include <cstdint>
#include <vector>

namespace mp4demux::testing {

// One entry of a version-0 'elst': segment duration in the movie's time
// scale, media time (-1: an empty edit), integer rate.
struct Edit {
  uint32_t duration;
  int32_t mediaTime;
  int16_t rate;
};

// The first track's edit list holding `edits` instead, at least as many as
// it had. The file's movie box must lie after its data, whose offsets stay
// valid.
std::vector<uint8_t> WithEdits(const std::vector<uint8_t>& file, const std::vector<Edit>& edits);

}  // namespace mp4demux::testing
