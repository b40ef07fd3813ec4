#pragma once
// What a decoder learns from its input type: the stream's headers as
// start-code units for libavcodec, the picture size and chroma format for
// the first output type, and whether samples carry NAL lengths in place of
// start codes (H.264 from an MP4 file).

#include <cstdint>
#include <span>
#include <vector>

#include "platform/dshow/mediatype.h"

namespace outside {

struct StreamHeaders {
  std::vector<uint8_t> units;  // start-code units
  int width = 0, height = 0;   // as the type gives them
  int chromaFormat = 1;        // 1 = 4:2:0, 2 = 4:2:2, 3 = 4:4:4
  int nalLengthSize = 0;       // 0: samples use start codes
  REFERENCE_TIME frameDuration = 0;
};

// False for a format block that is missing, too short or inconsistent.
bool ReadStreamHeaders(const CMediaType& type, bool h264, StreamHeaders* out);

// The chroma format an MPEG-2 sequence extension or an H.264 SPS among
// `units` names; 1 when none says otherwise.
int ChromaFormatOf(std::span<const uint8_t> units, bool h264);

// Rewrites NAL units each led by a big-endian length of `lengthSize` bytes
// as start-code units; false when a length runs past the end.
bool LengthPrefixedToStartCodes(std::span<const uint8_t> in, int lengthSize, std::vector<uint8_t>* out);

}  // namespace outside
