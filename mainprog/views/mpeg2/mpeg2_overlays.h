#pragma once
// The six overlays of the MPEG-2 view, painted from its picture copy onto
// the shown picture, in picture pixels, in the arrangement the layout says
// (slice boundaries and partitions always in rows). Each overlay saves the
// canvas's pen, brush and font and restores them when it is done.

#include "mainprog/backend/colour_schemes.h"
#include "mainprog/backend/render/overlay_canvas.h"
#include "mainprog/views/mpeg2/mpeg2_arrangement.h"

struct Mpeg2OverlayPicture {
  const Mpeg2PictureCopy& picture;
  const Mpeg2Layout& layout;
};

void DrawMpeg2Quantiser(OverlayCanvas& canvas, const Mpeg2OverlayPicture& in, bool numbers);
void DrawMpeg2MbSizes(OverlayCanvas& canvas, const Mpeg2OverlayPicture& in);
void DrawMpeg2SliceBoundaries(OverlayCanvas& canvas, const Mpeg2OverlayPicture& in);
void DrawMpeg2MbTypes(OverlayCanvas& canvas, const Mpeg2OverlayPicture& in, const Mpeg2Colors& colours);
void DrawMpeg2Partitions(OverlayCanvas& canvas, const Mpeg2OverlayPicture& in);
void DrawMpeg2MotionVectors(OverlayCanvas& canvas, const Mpeg2OverlayPicture& in, const Mpeg2Colors& colours);
