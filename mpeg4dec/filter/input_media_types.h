#pragma once
// Which compressed video types the decoder's input takes, and the codec
// configuration bytes a connected type carries in its format block.

#include <cstdint>
#include <vector>

#include "platform/dshow/types.h"

namespace mpeg4dec {

// S_OK for MPEG-4 Part 2 and H.263 video the decoder takes: one of its
// FOURCC subtypes, else (for VIDEOINFOHEADER and VIDEOINFOHEADER2 blocks)
// one of its bitmap compression codes. VFW_E_TYPE_NOT_ACCEPTED otherwise,
// also for a format block too short for its structure or for the sequence
// header it announces, so no later read runs past the block; E_POINTER for
// an MPEG-2 video type without a block.
HRESULT CheckInputMediaType(const AM_MEDIA_TYPE& mt);

// True for a type whose stream is H.263 (short-header) video.
bool IsH263InputType(const AM_MEDIA_TYPE& mt);

// The configuration bytes of an accepted type: the sequence header of an
// MPEG-2 video block, or the bytes after the fixed VIDEOINFOHEADER(2). H.263
// carries none (a container's 'd263' box there is not bitstream).
std::vector<uint8_t> DecoderConfiguration(const AM_MEDIA_TYPE& mt);

}  // namespace mpeg4dec
