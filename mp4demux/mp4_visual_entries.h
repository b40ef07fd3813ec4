#pragma once
// The sample entries that carry MPEG-4 Part 2 video: 'mp4v', and the AVI
// codes a QuickTime writer keeps when it copies such a stream out of AVI
// (FFmpeg keeps 'XVID', 'DIVX' and '3IV2' as the AVI had them, and their
// lower-case forms, with a 'glbl' box in place of 'esds'). The AVI codes
// are those the MPEG-4 decoder takes from an AVI stream; 'mp4s' is not
// among them, as QuickTime readers take it for no video.

#include <cstdint>

#include "mp4demux/boxes/mp4_four_cc.h"

namespace mp4demux {

constexpr bool IsAviVisualEntry(uint32_t format) {
  switch (format) {
    case FourCC("XVID"):
    case FourCC("xvid"):
    case FourCC("DIVX"):
    case FourCC("divx"):
    case FourCC("3IV2"):
    case FourCC("MP4V"):
      return true;
    default:
      return false;
  }
}

constexpr bool IsMpeg4VisualEntry(uint32_t format) { return format == FourCC("mp4v") || IsAviVisualEntry(format); }

}  // namespace mp4demux
