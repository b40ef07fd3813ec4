#pragma once
// The order in which a decoder shows the samples of a video track that
// carries no composition offsets (a stream copied out of AVI, libxvid
// written straight to MP4): every sample is stamped at its decoding time,
// yet a B picture is shown before the reference decoded ahead of it.
//
// H.264 pictures are shown in picture order count, reset by each IDR
// picture (B pyramids included). Other codings, and H.264 whose order
// counts could not be read, hold one reference back: a B picture is shown
// at once, a reference when the next reference is decoded.

#include <cstdint>
#include <optional>
#include <vector>

namespace mp4demux {

struct MP4ShownOrderFacts {
  int32_t kind = 0;  // MP4FrameKind
  // H.264: the picture's order count and whether it is an IDR picture.
  std::optional<int64_t> orderCount;
  bool idr = false;
};

// For each sample in decoding order, the place (from 0) at which it is
// shown.
std::vector<size_t> ShownPlaces(const std::vector<MP4ShownOrderFacts>& samples);

// Whether the track needs reordering at all: it holds B pictures.
bool HoldsBPictures(const std::vector<MP4ShownOrderFacts>& samples);

// For each sample in decoding order, the time it is shown at, from the
// samples' decoding times and durations and the places they are shown at.
// A decoder lets the picture shown at place k out when it decodes the
// sample a fixed delay after place k (the longest any picture of the track
// waits; with B pictures at least one, the B-VOP of a packed stream coming
// out with the sample after it), so the picture is shown at that sample's
// decoding time less the delay's. A gap between decoding times (a frame
// an AVI dropped, copied as a longer sample before it) thus stays between
// the pictures the source had it between, and the first picture keeps its
// sample's time. Pictures drained at the end follow the last sample at its
// pace.
std::vector<double> ShownTimes(const std::vector<size_t>& places, const std::vector<double>& decodeTimes,
                               const std::vector<double>& durations, bool bPictures);

}  // namespace mp4demux
