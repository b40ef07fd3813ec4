#pragma once
// Where the MPEG-2 view draws each macroblock of its copy.
//
// Rows: every macroblock row r of H drawn once per pass p, in the band at
// y = h × (H × p + r), h pixels high. A frame picture shown as solid fields
// takes two passes of 8-pixel bands (top field above, bottom field below);
// anything else one pass of 16-pixel bands.
// Field pairs (the "Pair Mb" view of an interlaced picture): row r of the
// first field at y = 32r and row r + H/2 of the second at 32r + 16, 16 high.
// Column c covers x = 16c … 16c + 15 in either.

#include "mainprog/views/mpeg2/mpeg2_picture_copy.h"

struct Mpeg2Layout {
  int width = 0, height = 0;  // W and H in macroblocks
  bool solidFields = false;   // a frame picture shown as solid fields
  bool fieldPairs = false;    // drawn as field pairs

  int Passes() const { return solidFields ? 2 : 1; }
  int BandHeight() const { return solidFields ? 8 : 16; }
};

// `interlaceView`: the setting (0 pairs, 1 solid fields); `interlace`: the
// view's interlace value I.
Mpeg2Layout LayoutOf(const Mpeg2PictureCopy& picture, int interlaceView, int interlace);

// One drawn macroblock: its band and what the vector overlay divides by.
struct Mpeg2Cell {
  const mpeg2_records::Mpeg2MbInfo& mb;
  int column, row;  // in the table
  int x, y, h;      // band origin and height
  int pass;         // 0 in the field-pairs arrangement
  int divisor;      // the pass count, 0 in the field-pairs arrangement
};

// Calls f(cell) for every macroblock in the rows arrangement, pass by
// pass, row by row.
template <class F>
void ForEachRowCell(const Mpeg2PictureCopy& picture, const Mpeg2Layout& layout, F&& f) {
  const int h = layout.BandHeight(), passes = layout.Passes();
  for (int p = 0; p < passes; ++p)
    for (int r = 0; r < layout.height; ++r)
      for (int c = 0; c < layout.width; ++c)
        f(Mpeg2Cell{picture.Mb(c, r), c, r, 16 * c, h * (layout.height * p + r), h, p, passes});
}

// Calls f(cell) for every macroblock in the layout's own arrangement.
template <class F>
void ForEachCell(const Mpeg2PictureCopy& picture, const Mpeg2Layout& layout, F&& f) {
  if (!layout.fieldPairs) return ForEachRowCell(picture, layout, f);
  const int half = layout.height / 2;
  for (int r = 0; r < half; ++r)
    for (int field = 0; field < 2; ++field)
      for (int c = 0; c < layout.width; ++c)
        f(Mpeg2Cell{picture.Mb(c, r + field * half), c, r + field * half, 16 * c, 32 * r + 16 * field, 16, 0, 0});
}

struct Mpeg2MbPosition {
  int column = -1, row = -1;
  bool Exists() const { return column >= 0; }
};

// The table position of the macroblock shown at (x, y), if any.
Mpeg2MbPosition MbAtPoint(const Mpeg2Layout& layout, int x, int y);
