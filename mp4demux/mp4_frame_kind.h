#pragma once
// The kind of a video sample (I, P or B) from the first slice, VOP or
// picture header inside it. The bytes come through a fetch callback so the
// index build reads from the file only what the header needs, not the
// whole sample.

#include <cstdint>
#include <functional>

namespace mp4demux {

enum MP4FrameKind : int32_t { FrameKind_Unknown = 0, FrameKind_I = 1, FrameKind_P = 2, FrameKind_B = 3 };

struct MP4FrameKindResult {
  int32_t kind = FrameKind_Unknown;
  uint8_t rawType = 0;  // H.264 slice_type (low 8 bits) or vop_coding_type
};

// Copies `length` bytes of the sample from `position` (relative to the
// sample's start) into `destination`; false when they cannot be read.
using MP4SampleFetch = std::function<bool(uint32_t position, uint32_t length, uint8_t* destination)>;

// `format` is the track's first sample-description code ('avc1', 'h264',
// an MPEG-4 Visual entry, 's263', 'h263', 'H263'; any other gives kind 0). `nalLengthSize` (1 to 4) is the
// length-field size of the track's AVC configuration. A failed fetch
// leaves the kind undetermined.
MP4FrameKindResult DetermineFrameKind(uint32_t format, int32_t nalLengthSize, uint32_t sampleSize,
                                      const MP4SampleFetch& fetch);

// The size of the length field in front of each NAL unit, from the
// configuration's lengthSizeMinusOne (0 -> 1, 1 -> 2, 3 -> 4, else 3).
int32_t NalLengthSize(uint8_t lengthSizeMinusOne);

}  // namespace mp4demux
