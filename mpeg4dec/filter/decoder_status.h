#pragma once
// Bits of the engine's status word after a push, as the filter reads them.

#include <cstdint>

#include "mpeg4dec/engine/decoder_commands.h"

namespace mpeg4dec {

// The push put a converted picture into the output buffer (bit 0 alone:
// the engine's picture status sets more bits).
constexpr uint32_t kStatusPictureOut = 0x1;
// The push parsed a video object layer header: the picture format is
// known and may have changed.
constexpr uint32_t kStatusHeaderParsed = DECODER_STATUS_FORMAT;

}  // namespace mpeg4dec
