#pragma once
// What an MPEG-4 Visual sample carries in front of its picture.

#include <cstdint>

namespace mp4demux {

// Whether a video object layer header comes before the sample's first VOP:
// a stream whose picture size changes brings the new layer in the sample
// that starts it.
bool CarriesVideoObjectLayer(const uint8_t* sample, uint32_t size);

}  // namespace mp4demux
