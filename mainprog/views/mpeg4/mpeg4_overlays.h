#pragma once
// The six overlays of the MPEG-4 / H.263 view, painted from a picture copy
// onto the shown picture in picture pixels: macroblock (column c, row r)
// covers 16c … 16c + 15 and 16r … 16r + 15. Each overlay saves the
// canvas's pen, brush and font and restores them when it is done.

#include "mainprog/backend/colour_schemes.h"
#include "mainprog/backend/render/overlay_canvas.h"
#include "mainprog/views/mpeg4/mpeg4_picture_copy.h"

void DrawMpeg4Quantiser(OverlayCanvas& canvas, const Mpeg4PictureCopy& picture, bool numbers);
void DrawMpeg4MbSizes(OverlayCanvas& canvas, const Mpeg4PictureCopy& picture);
void DrawMpeg4PacketBoundaries(OverlayCanvas& canvas, const Mpeg4PictureCopy& picture);
void DrawMpeg4MbTypes(OverlayCanvas& canvas, const Mpeg4PictureCopy& picture, const Mpeg4Colors& colours);
void DrawMpeg4Partitions(OverlayCanvas& canvas, const Mpeg4PictureCopy& picture);
void DrawMpeg4MotionVectors(OverlayCanvas& canvas, const Mpeg4PictureCopy& picture, const Mpeg4Colors& colours);
