#pragma once
// The uncompressed video types the decoder's output offers and takes, and
// the picture sizes they imply.

#include <cstdint>

#include "mpeg4dec/filter/engine_holder.h"
#include "platform/dshow/mediatype.h"
#include "platform/dshow/types.h"

namespace mpeg4dec {

// Positions 0–5 are VIDEOINFOHEADER2 types, 6–11 the same formats as
// VIDEOINFOHEADER types.
constexpr int kOutputTypeCount = 12;


// FOURCC the engine converts into for a connected subtype; kNoFourcc for
// subtypes it has no conversion for.
constexpr uint32_t kNoFourcc = 0xFFFFFFFF;
uint32_t SubtypeToFourcc(const GUID& subtype);

// Bytes of one picture of `bitsPerPixel` at width x |height|; -1 when a
// dimension is not positive or exceeds kMaxOutputSide (anything larger comes from a forged
// format block, and its byte size must not wrap).
int64_t PictureBytes(int bitsPerPixel, int64_t width, int64_t height);

// The type offered at `position`, built from the picture description of
// the input (`picture`: its size, frame duration, bit error rate and
// bitmap header). `vmrInterlace` marks the VIDEOINFOHEADER2 types as
// interlaced, top field first. E_INVALIDARG for a negative position,
// VFW_S_NO_MORE_ITEMS past the last, E_FAIL for a picture too large.
HRESULT BuildOutputMediaType(int position, const VIDEOINFOHEADER2& picture, bool vmrInterlace, CMediaType* mt);

// The VIDEOINFOHEADER2 form of a connection type (Video, VIDEOINFOHEADER2)
// resized to width x height, as sent downstream when the picture size or
// the interlace marking changes.
HRESULT ResizeVideoInfo2Type(const CMediaType& current, int32_t width, int32_t height, bool vmrInterlace,
                             CMediaType* mt);

// S_OK for a type the output can deliver: video, a VIDEOINFOHEADER(2)
// block holding its bitmap header, a subtype the engine converts into and
// a size within the limits. YVYU is refused: the engine has no conversion
// with that chroma order.
HRESULT CheckOutputMediaType(const AM_MEDIA_TYPE& mt);

}  // namespace mpeg4dec
