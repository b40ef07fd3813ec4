#pragma once
// The sample entries that carry H.263 video: 3GPP's 's263', and the
// 'h263' and 'H263' QuickTime writers give it.

#include <cstdint>

#include "mp4demux/boxes/mp4_four_cc.h"

namespace mp4demux {

constexpr bool IsH263Entry(uint32_t format) {
  return format == FourCC("s263") || format == FourCC("h263") || format == FourCC("H263");
}

}  // namespace mp4demux
