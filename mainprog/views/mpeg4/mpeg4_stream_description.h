#pragma once
// The stream description of the MPEG-4 / H.263 view: stream type, picture
// size, display aspect ratio, profile and level and interlacing, from the
// headers of the copied picture. An H.263 picture header wins over the
// layer the engine fills beside it.

#include <string>

#include "mainprog/backend/frame_records.h"
#include "mainprog/views/mpeg4/mpeg4_picture_copy.h"

void DescribeMpeg4Stream(const Mpeg4PictureCopy& picture, StreamDescription& description);

// The display aspect ratio texts ("4x3"; "error" for an empty picture).
std::string Mpeg4DisplayAspect(const mpeg4dec::VolSummary& vol);
std::string H263DisplayAspect(const mpeg4dec::ShortHeaderSummary& header, int width, int height);
