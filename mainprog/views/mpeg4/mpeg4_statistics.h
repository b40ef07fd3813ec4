#pragma once
// A picture's statistics for the frame list and the chart, from the MPEG-4
// / H.263 view's copy: totals of the macroblocks' bits and their shares,
// and the extremes of vectors (half samples), macroblock size and
// quantiser with the macroblock address where each was found.

#include "mainprog/backend/frame_records.h"
#include "mainprog/views/mpeg4/mpeg4_picture_copy.h"

// Fills `stats` from `picture`; the vector extremes start from what the
// caller set (0), so minima never exceed 0 and maxima never fall below it.
void FillMpeg4Statistics(const Mpeg4PictureCopy& picture, FrameStatistics& stats);
