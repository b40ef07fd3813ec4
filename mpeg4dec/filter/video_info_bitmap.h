#pragma once
// The bitmap header inside a VIDEOINFOHEADER or VIDEOINFOHEADER2 block.

#include "platform/dshow/mediatype.h"

namespace mpeg4dec {

// Null unless the block has one of the two format types and holds the
// whole structure.
inline const BITMAPINFOHEADER* VideoInfoBitmap(const AM_MEDIA_TYPE& mt) {
  if (const auto* v = VideoInfo(mt)) return &v->bmiHeader;
  if (const auto* v2 = VideoInfo2(mt)) return &v2->bmiHeader;
  return nullptr;
}

}  // namespace mpeg4dec
