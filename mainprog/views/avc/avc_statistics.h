#pragma once
// A picture's statistics for the frame list and the chart, from the H.264
// view's copy: totals of the macroblocks' bits and their shares, and the
// extremes of vectors, macroblock size and quantiser with the macroblock
// address where each was found.

#include "mainprog/backend/frame_records.h"
#include "mainprog/views/avc/avc_picture_copy.h"

// Fills `stats` from `picture`; the vector extremes start from what the
// caller set (0), so minima never exceed 0 and maxima never fall below it.
// Groups the decoder could not fill leave their words at 0.
void FillAvcStatistics(const AvcPictureCopy& picture, FrameStatistics& stats);

// What a picture-less view answers: counts, totals, shares and the
// quantiser words 0, the rest as the caller set it.
void ClearAvcStatistics(FrameStatistics& stats);
