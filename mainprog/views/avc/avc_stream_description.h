#pragma once
// The File page's description of an H.264 stream, from the picture copy's
// sequence parameter set: profile and level, picture size after cropping,
// aspect ratio, declared bitrate and frame rate, interlacing, and the
// picture's size in bytes.

#include <string>

#include "mainprog/backend/frame_records.h"
#include "mainprog/views/avc/avc_picture_copy.h"
#include "platform/com/hresult.h"

// The ratio of a picture size as "%dx%d" (1920 × 1080 → "16x9"); "error"
// for a size that is not positive.
std::string AspectFromSize(int64_t width, int64_t height);

// Fills `info` (all but the stream type, the file type and the second
// internal figure). The set described is the one the first slice's picture
// parameter set names, else the first valid one; E_FAIL when none is valid
// (the picture size and the interlace text are filled already).
HRESULT DescribeAvcStream(const AvcPictureCopy& picture, StreamDescription& info);
