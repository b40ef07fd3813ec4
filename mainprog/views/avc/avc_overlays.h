#pragma once
// The seven overlays of the H.264 view, painted from a picture copy and its
// display map onto the shown picture, in picture pixels: macroblock
// (column c, display row r) covers 16c … 16c + 15 and 16r … 16r + 15.
// Each overlay saves the canvas's pen, brush and font and restores them
// when it is done; the text colour and background mode it sets stay, as
// on a Windows device context.
//
// A field group the decoder could not fill draws nothing that would need
// it: no quantiser, size or slice-boundary overlay without those values, no
// skip disc, 8×8-transform colour or direct quarters without their bits,
// no intra 4×4 grid or sub-partition lines without the types and shapes,
// and "?" for a reference index the decoder did not give.

#include "mainprog/backend/colour_schemes.h"
#include "mainprog/backend/render/overlay_canvas.h"
#include "mainprog/views/avc/avc_mb_map.h"

struct AvcOverlayPicture {
  const AvcPictureCopy& picture;
  const AvcMbMap& map;  // built for the picture
};

void DrawAvcQuantiser(OverlayCanvas& canvas, const AvcOverlayPicture& in, bool numbers);
void DrawAvcMbSizes(OverlayCanvas& canvas, const AvcOverlayPicture& in);
void DrawAvcSliceBoundaries(OverlayCanvas& canvas, const AvcOverlayPicture& in);
void DrawAvcMbTypes(OverlayCanvas& canvas, const AvcOverlayPicture& in, const AvcColors& colours);
void DrawAvcPartitions(OverlayCanvas& canvas, const AvcOverlayPicture& in);
void DrawAvcMotionVectors(OverlayCanvas& canvas, const AvcOverlayPicture& in, const AvcColors& colours);
void DrawAvcFirstRefIds(OverlayCanvas& canvas, const AvcOverlayPicture& in);
