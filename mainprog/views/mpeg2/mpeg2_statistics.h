#pragma once
// A picture's statistics from the MPEG-2 view's copy: totals of the
// macroblocks' bits and their shares, and the extremes of vectors,
// macroblock size and quantiser with the address where each was found.

#include "mainprog/backend/frame_records.h"
#include "mainprog/views/mpeg2/mpeg2_picture_copy.h"

// Fills `stats`, whose extremes start from what the caller set (vectors 0,
// the smallest quantiser 64). Every vector of a non-intra macroblock
// counts, whatever its flags say.
void FillMpeg2Statistics(const Mpeg2PictureCopy& picture, FrameStatistics& stats);
