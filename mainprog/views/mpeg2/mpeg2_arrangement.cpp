/*
 * Picks the drawing arrangement for a picture and turns a point on it back into a table position,
 * as the inverse of the ForEachCell loops.
 */
#include "mainprog/views/mpeg2/mpeg2_arrangement.h"

Mpeg2Layout LayoutOf(const Mpeg2PictureCopy& picture, int interlaceView, int interlace) {
  Mpeg2Layout layout;
  layout.width = picture.width;
  layout.height = picture.height;
  layout.solidFields = picture.framePicture && interlaceView == 1;
  layout.fieldPairs = interlaceView == 0 && interlace == 1;
  return layout;
}

Mpeg2MbPosition MbAtPoint(const Mpeg2Layout& layout, int x, int y) {
  const int column = x / 16;
  int row;
  if (layout.fieldPairs) {
    // With H = 30, y = 50 lies in a second-field band: 15 + 50 / 32 = row 16.
    row = y % 32 < 16 ? y / 32 : layout.height / 2 + y / 32;
  } else if (layout.solidFields) {
    row = y / 8;
    if (row >= layout.height) row -= layout.height;
  } else {
    row = y / 16;
  }
  if (column < 0 || column >= layout.width || row < 0 || row >= layout.height) return {};
  return {column, row};
}
