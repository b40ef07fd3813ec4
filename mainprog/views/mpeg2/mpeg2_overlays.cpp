/*
 * Paints each overlay by walking the cells of the layout and reading the macroblock record that
 * comes with each one. The cell supplies the screen position and band height, so most painters
 * need not know which arrangement is in use. Slice boundaries use the rows walk directly, and
 * partitions are drawn from the layout's size alone. Every painter first creates a SelectionKept,
 * which has to stay in scope until the drawing ends because the pen, brush and font change along
 * the way.
 */
#include "mainprog/views/mpeg2/mpeg2_overlays.h"

#include <fmt/format.h>

#include <cstdint>

#include "mainprog/views/mpeg2/mpeg2_motion_type.h"
#include "mainprog/views/overlay_drawing.h"

using namespace mpeg2_records;

namespace {

constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kWhite = 0xFFFFFF;
// A COLORREF holds blue in its high byte, so this is a blue: red 50, green 50, blue 255.
constexpr COLORREF kSliceBoundary = 0xFF3232;

bool Has(const Mpeg2MbInfo& mb, int32_t flag) { return (mb.modes & flag) != 0; }

// Half-pixel vectors to whole pixels; the vertical one first by the pass
// divisor (1 or 2; 0 leaves it).
void Vector(OverlayCanvas& canvas, const Mpeg2Cell& cell, const int32_t (&v)[2]) {
  // With divisor 2, v = {7, -10} gives vy = -5 and a line ending at x + 3, y - 2, as integer
  // division drops fractions toward zero. The sums stay in 64 bits until the final cast.
  const int64_t vy = cell.divisor == 1 || cell.divisor == 2 ? int64_t{v[1]} / cell.divisor : v[1];
  Line(canvas, cell.x, cell.y, static_cast<int>(cell.x + int64_t{v[0]} / 2), static_cast<int>(cell.y + vy / 2));
}

}  // namespace

void DrawMpeg2Quantiser(OverlayCanvas& canvas, const Mpeg2OverlayPicture& in, bool numbers) {
  SelectionKept kept(canvas);
  canvas.SetPen(kBlack, 0);
  // Solid fields leave bands only 8 pixels high, hence the smaller font.
  canvas.SelectFont(in.layout.solidFields ? CanvasFont::kNormal11 : CanvasFont::kNormal14);
  canvas.SetTransparentBackground(true);
  ForEachCell(in.picture, in.layout, [&](const Mpeg2Cell& cell) {
    const int q = cell.mb.quantiser;
    // A higher quantiser is darker: 2 gives 239 and 31 gives 7. The mask keeps larger values in
    // the grey range by wrapping, so 40 gives -65 and then 191.
    const auto g = static_cast<int>((255 - 8 * int64_t{q}) & 0xFF);
    canvas.FillRect(RECT{cell.x, cell.y, cell.x + 16, cell.y + cell.h}, Grey(g));
    if (!numbers) return;
    // Up to 16 the grey is 127 or lighter, which suits black digits.
    canvas.SetTextColor(q <= 16 ? kBlack : kWhite);
    char text[16];
    // format_to_n writes no terminating null, so the text length comes from the returned end.
    // Sixteen characters hold any int.
    const auto end = fmt::format_to_n(text, sizeof text, "{}", q).out;
    canvas.DrawText({text, static_cast<size_t>(end - text)}, RECT{cell.x + 1, cell.y + 1, cell.x + 16, cell.y + cell.h},
                    DT_CENTER);
  });
}

void DrawMpeg2MbSizes(OverlayCanvas& canvas, const Mpeg2OverlayPicture& in) {
  SelectionKept kept(canvas);
  float largest = 0;
  bool first = true;
  // The largest size must be known before the first cell is painted, so the table is read once
  // beforehand. Only the rows shown count, not further rows the copy may hold.
  for (int r = 0; r < in.layout.height; ++r)
    for (int c = 0; c < in.layout.width; ++c) {
      const auto size = static_cast<float>(in.picture.Mb(c, r).size_bits);
      if (first || size > largest) largest = size;
      first = false;
    }
  // A picture whose largest macroblock is empty is black, not 0 × infinity.
  const float scale = largest > 0 ? 255.0f / largest : 0.0f;
  ForEachCell(in.picture, in.layout, [&](const Mpeg2Cell& cell) {
    // With a largest size of 800, a macroblock of 200 bits gives 63.75, cut to 63.
    const auto v = static_cast<int64_t>(static_cast<float>(cell.mb.size_bits) * scale) & 0xFF;
    canvas.FillRect(RECT{cell.x, cell.y, cell.x + 16, cell.y + cell.h}, Grey(static_cast<int>(v)));
  });
}

void DrawMpeg2SliceBoundaries(OverlayCanvas& canvas, const Mpeg2OverlayPicture& in) {
  SelectionKept kept(canvas);
  canvas.SetPen(kSliceBoundary, 0);
  const int w = in.layout.width, h = in.layout.height;
  // A line three pixels thick parts the top field from the bottom one: y = 239 to 241 for H = 30.
  if (in.layout.solidFields)
    for (int y = 8 * h - 1; y <= 8 * h + 1; ++y) Line(canvas, 0, y, 16 * w, y);
  const Mpeg2PictureCopy& p = in.picture;
  // The neighbours compared below are table neighbours, and these touch on screen only in the rows
  // arrangement.
  ForEachRowCell(p, in.layout, [&](const Mpeg2Cell& cell) {
    const int c = cell.column, r = cell.row, x = cell.x, y = cell.y, bh = cell.h;
    const int32_t slice = cell.mb.slice_number;
    // Both cells at a boundary draw two lines and share the middle one, so the mark is three
    // pixels wide. The range tests here and below keep Mb inside the table and leave the picture's
    // outer edge unmarked.
    if (c > 0 && p.Mb(c - 1, r).slice_number != slice) {
      Line(canvas, x, y, x, y + bh);
      Line(canvas, x + 1, y, x + 1, y + bh);
    }
    if (c < w - 1 && p.Mb(c + 1, r).slice_number != slice) {
      Line(canvas, x + 16, y, x + 16, y + bh);
      Line(canvas, x + 15, y, x + 15, y + bh);
    }
    if (r > 0 && p.Mb(c, r - 1).slice_number != slice) {
      Line(canvas, x, y, x + 16, y);
      Line(canvas, x, y + 1, x + 16, y + 1);
    }
    if (r < h - 1 && p.Mb(c, r + 1).slice_number != slice) {
      Line(canvas, x, y + bh, x + 16, y + bh);
      Line(canvas, x, y + bh - 1, x + 16, y + bh - 1);
    }
  });
}

void DrawMpeg2MbTypes(OverlayCanvas& canvas, const Mpeg2OverlayPicture& in, const Mpeg2Colors& colours) {
  SelectionKept kept(canvas);
  canvas.SetPen(kBlack, 0);
  const bool frame = in.picture.framePicture;
  // The vertical extent of the symbol within a band: 1 to 7 of 8 pixels, or 4 to 13 of 16.
  const int top = in.layout.solidFields ? 1 : 4, bottom = in.layout.solidFields ? 7 : 13;
  // The motion type that predicts each field on its own.
  const int32_t fieldPrediction = frame ? 0x100 : 0x200;
  ForEachCell(in.picture, in.layout, [&](const Mpeg2Cell& cell) {
    const Mpeg2MbInfo& mb = cell.mb;
    const int x = cell.x, y = cell.y, h = cell.h;
    const int left = x + 4, right = x + 13, upper = y + top, lower = y + bottom;
    if (Has(mb, kMpeg2MbIntra)) {
      canvas.SetBrush(colours.m_clrIntraBlk);
      canvas.Ellipse(left, upper, right, lower);
    } else if (Has(mb, kMpeg2MbForward) && Has(mb, kMpeg2MbBackward)) {
      canvas.SetBrush(colours.m_clrForwardBlk);
      // The two pies share one ellipse and swap their end points on the vertical line through x +
      // 8, so each direction colours one half.
      canvas.Pie(left, upper, right, lower, x + 8, y, x + 8, y + h);
      canvas.SetBrush(colours.m_clrBackwardBlk);
      canvas.Pie(left, upper, right, lower, x + 8, y + h, x + 8, y);
    } else {
      // Here at most one direction flag is set. With neither, the skip colour is used, whether or
      // not the skipped flag is set.
      canvas.SetBrush(Has(mb, kMpeg2MbForward)    ? colours.m_clrForwardBlk
                      : Has(mb, kMpeg2MbBackward) ? colours.m_clrBackwardBlk
                                                  : colours.m_clrInterSkip);
      canvas.Ellipse(left, upper, right, lower);
    }
    // The value compared is the one MotionOf maps to kPair for this picture structure; the line
    // cuts the macroblock into halves.
    if ((mb.modes & kMpeg2MbMotionTypeMask) == fieldPrediction) Line(canvas, x, y + h / 2, x + 16, y + h / 2);
  });
}

void DrawMpeg2Partitions(OverlayCanvas& canvas, const Mpeg2OverlayPicture& in) {
  SelectionKept kept(canvas);
  canvas.SetPen(kBlack, 0);
  // The height holds for both band sizes, since two passes of 8-pixel bands are as high as one
  // pass of 16-pixel bands.
  const int width = 16 * in.layout.width, height = 16 * in.layout.height;
  const int step = in.layout.BandHeight();
  for (int x = 16; x < width; x += 16) Line(canvas, x, 0, x, height);
  for (int y = step; y < height; y += step) Line(canvas, 0, y, width, y);
}

void DrawMpeg2MotionVectors(OverlayCanvas& canvas, const Mpeg2OverlayPicture& in, const Mpeg2Colors& colours) {
  SelectionKept kept(canvas);
  COLORREF pen = 0;
  // The pen is changed only when the colour differs from the last one. The flag is needed because
  // the first colour may itself be 0, the starting value of pen.
  bool penSet = false;
  auto draw = [&](COLORREF colour, const Mpeg2Cell& cell, const int32_t(&v)[2]) {
    if (!penSet || pen != colour) {
      canvas.SetPen(colour, 0);
      pen = colour;
      penSet = true;
    }
    Vector(canvas, cell, v);
  };
  const bool frame = in.picture.framePicture;
  ForEachCell(in.picture, in.layout, [&](const Mpeg2Cell& cell) {
    const Mpeg2MbInfo& mb = cell.mb;
    if (Has(mb, kMpeg2MbIntra)) return;
    const bool forward = Has(mb, kMpeg2MbForward), backward = Has(mb, kMpeg2MbBackward);
    switch (MotionOf(mb.modes, frame)) {
      // A single vector is not tied to a pass: with solid fields it is drawn in both bands, its
      // vertical part halved by Vector.
      case Mpeg2Motion::kSingle:
        if (forward) draw(colours.m_clrFrwFrame, cell, mb.forward);
        if (backward) draw(colours.m_clrBkwFrame, cell, mb.backward);
        break;
      case Mpeg2Motion::kPair: {
        // Solid fields: the top field's vectors in the upper half, the
        // bottom field's in the lower; field pairs show none.
        const bool tops = cell.divisor == 1 || (cell.divisor == 2 && cell.pass == 0);
        // With one pass both fields' vectors start from the same corner and differ only in colour
        // and direction.
        const bool bottoms = cell.divisor == 1 || (cell.divisor == 2 && cell.pass == 1);
        if (forward && tops) draw(colours.m_clrFrwTopField, cell, mb.forward);
        if (forward && bottoms) draw(colours.m_clrFrwBotField, cell, mb.forward_bottom);
        if (backward && tops) draw(colours.m_clrBkwTopField, cell, mb.backward);
        if (backward && bottoms) draw(colours.m_clrBkwBotField, cell, mb.backward_bottom);
        break;
      }
      case Mpeg2Motion::kDualPrime:
        if (forward) draw(colours.m_clrDMVTopField, cell, mb.forward);
        if (backward) draw(colours.m_clrDMVBotField, cell, mb.backward);
        break;
      case Mpeg2Motion::kNone: break;
    }
  });
}
