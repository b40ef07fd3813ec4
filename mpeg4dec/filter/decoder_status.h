#pragma once
// Bits of the engine's status word after a push, as the filter reads them.

#include <cstdint>

namespace mpeg4dec {

// The push put a converted picture into the output buffer.
constexpr uint32_t kStatusPictureOut = 0x1;
// The push parsed a video object layer header: the picture format is
// known and may have changed.
constexpr uint32_t kStatusHeaderParsed = 0x100;

}  // namespace mpeg4dec
