#pragma once
// The stream as the MPEG-2 view describes it on the File page: kind, size,
// frame rate, declared bit rate, aspect ratio, interlacing and
// profile:level, from the headers of its current picture copy.

#include <string>

#include "mainprog/backend/frame_records.h"
#include "mainprog/views/mpeg2/mpeg2_picture_copy.h"
#include "platform/com/hresult.h"

// "Main:High", "incorrect:Main", ... for profile_and_level_indication.
std::string Mpeg2ProfileLevelName(int32_t indication);

// E_FAIL without a sequence header, with only the kind and the two
// internal figures set; S_OK otherwise.
HRESULT DescribeMpeg2Stream(const Mpeg2PictureCopy& picture, StreamDescription& info);
