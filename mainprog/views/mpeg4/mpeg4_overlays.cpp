/*
 * Paints the macroblock overlays of the MPEG-4 / H.263 view onto a canvas: quantisers, coded
 * sizes, packet boundaries, types, partitions and motion vectors. Each drawing function reads a
 * picture copy and mostly works through ForEachMb, which hands a callback the macroblock and its
 * top left corner in pixels. Type codes go through the table in mpeg4_mb_types.h, so the markers
 * and vector counts agree with the information text. The functions share no state and can be
 * called in any order.
 */
#include "mainprog/views/mpeg4/mpeg4_overlays.h"

#include <fmt/format.h>

#include <cstdint>

#include "mainprog/views/mpeg4/mpeg4_mb_types.h"
#include "mainprog/views/overlay_drawing.h"

using mpeg4dec::MacroblockInfo;
using mpeg4dec::MacroblockVector;

namespace {

constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kWhite = 0xFFFFFF;
// COLORREF keeps blue in the high byte, so this is a blue, not a red.
constexpr COLORREF kPacketBoundary = 0xFF3232;

// Calls f(mb, x, y) for every macroblock, row by row.
template <class F>
void ForEachMb(const Mpeg4PictureCopy& picture, F&& f) {
  const int w = picture.Width(), h = picture.Height();
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) f(picture.Mb(c, r), 16 * c, 16 * r);
}

// Draws `count` vectors of `vectors` (1 from the corner, 4 from the 8×8
// corners) in half samples.
void Vectors(OverlayCanvas& canvas, const MacroblockVector (&vectors)[4], int count, int x, int y) {
  static constexpr int kCorner[4][2] = {{0, 0}, {8, 0}, {0, 8}, {8, 8}};
  for (int i = 0; i < count && i < 4; ++i) {
    const int ox = x + kCorner[i][0], oy = y + kCorner[i][1];
    // Half samples become whole pixels by a division that rounds toward zero: 5 gives 2 and -5
    // gives -2.
    Line(canvas, ox, oy, ox + vectors[i].x / 2, oy + vectors[i].y / 2);
  }
}

}  // namespace

void DrawMpeg4Quantiser(OverlayCanvas& canvas, const Mpeg4PictureCopy& picture, bool numbers) {
  SelectionKept kept(canvas);
  canvas.SetPen(kBlack, 0);
  canvas.SelectFont(CanvasFont::kNormal14);
  canvas.SetTransparentBackground(true);
  // The grey falls by 8 for each quantiser step: 1 gives 247, 31 gives 7, and 32 wraps round to
  // 255.
  ForEachMb(picture, [&](const MacroblockInfo& mb, int x, int y) {
    const int q = mb.quantiser;
    // Unsigned arithmetic: a hostile quantiser wraps instead of overflowing.
    const int g = static_cast<int>((255u - 8u * static_cast<uint32_t>(q)) & 0xFFu);
    canvas.FillRect(RECT{x, y, x + 16, y + 16}, Grey(g));
    if (!numbers) return;
    // At 16 the grey is 127 and still takes black digits; from 17, grey 119, they turn white.
    canvas.SetTextColor(q <= 16 ? kBlack : kWhite);
    char text[12];
    // Nothing terminates the text, so its length is taken from the end pointer. Twelve characters
    // hold any 32-bit value, sign included.
    const auto end = fmt::format_to_n(text, sizeof text, "{}", q).out;
    canvas.DrawText({text, static_cast<size_t>(end - text)}, RECT{x + 1, y + 1, x + 16, y + 16}, DT_CENTER);
  });
}

void DrawMpeg4MbSizes(OverlayCanvas& canvas, const Mpeg4PictureCopy& picture) {
  SelectionKept kept(canvas);
  float largest = 0;
  // The largest size must be known before the first fill, since every grey is relative to it. With
  // a largest size of 510 the scale is 0.5, and 100 bits give grey 50.
  for (const MacroblockInfo& mb : picture.mbs)
    if (static_cast<float>(mb.bits) > largest) largest = static_cast<float>(mb.bits);
  // A picture of empty macroblocks is black, not 0 × infinity.
  const float scale = largest > 0 ? 255.0f / largest : 0.0f;
  ForEachMb(picture, [&](const MacroblockInfo& mb, int x, int y) {
    // Negative sizes scale below 0; the low byte is taken as the grey.
    const float v = static_cast<float>(mb.bits) * scale;
    // Converted to 64 bits before masking, because a large negative size times a scale of up to
    // 255 does not fit in 32. A scaled value of -1 becomes 255.
    const auto g = static_cast<int64_t>(v) & 0xFF;
    canvas.FillRect(RECT{x, y, x + 16, y + 16}, Grey(static_cast<int>(g)));
  });
}

void DrawMpeg4PacketBoundaries(OverlayCanvas& canvas, const Mpeg4PictureCopy& picture) {
  SelectionKept kept(canvas);
  canvas.SetPen(kPacketBoundary, 0);
  const int w = picture.Width(), h = picture.Height();
  ForEachMb(picture, [&](const MacroblockInfo& mb, int x, int y) {
    const int c = x / 16, r = y / 16;
    const int32_t packet = mb.packet_number;
    // The column test runs first, so no neighbour outside the picture is read, and the picture's
    // own edge gets no line. Both macroblocks at a boundary draw their side: at x = 16 the left
    // one covers columns 16 and 15, the right one 16 and 17, a band three pixels wide.
    if (c > 0 && picture.Mb(c - 1, r).packet_number != packet) {
      Line(canvas, x, y, x, y + 16);
      Line(canvas, x + 1, y, x + 1, y + 16);
    }
    if (c < w - 1 && picture.Mb(c + 1, r).packet_number != packet) {
      Line(canvas, x + 16, y, x + 16, y + 16);
      Line(canvas, x + 15, y, x + 15, y + 16);
    }
    if (r > 0 && picture.Mb(c, r - 1).packet_number != packet) {
      Line(canvas, x, y, x + 16, y);
      Line(canvas, x, y + 1, x + 16, y + 1);
    }
    if (r < h - 1 && picture.Mb(c, r + 1).packet_number != packet) {
      Line(canvas, x, y + 16, x + 16, y + 16);
      Line(canvas, x, y + 15, x + 16, y + 15);
    }
  });
}

void DrawMpeg4MbTypes(OverlayCanvas& canvas, const Mpeg4PictureCopy& picture, const Mpeg4Colors& colours) {
  SelectionKept kept(canvas);
  canvas.SetPen(kBlack, 0);
  ForEachMb(picture, [&](const MacroblockInfo& mb, int x, int y) {
    COLORREF colour = 0;
    switch (Mpeg4MbTypeOf(mb.type).marker) {
      case Mpeg4Marker::kNone: return;
      case Mpeg4Marker::kIntra: colour = colours.m_clrIntraBlk; break;
      case Mpeg4Marker::kForward: colour = colours.m_clrInterForwardBlk; break;
      case Mpeg4Marker::kBackward: colour = colours.m_clrInterBackwardBlk; break;
      case Mpeg4Marker::kDirect: colour = colours.m_clrDirectBlk; break;
      case Mpeg4Marker::kSkip: colour = colours.m_clrInterSkipBlk; break;
      // Two vector directions share one disc. The pies swap their start and end points on the
      // vertical through x + 8, so they fill opposite halves, and the return skips the full
      // ellipse below.
      case Mpeg4Marker::kHalved:
        canvas.SetBrush(colours.m_clrInterForwardBlk);
        canvas.Pie(x + 4, y + 4, x + 13, y + 13, x + 8, y, x + 8, y + 16);
        canvas.SetBrush(colours.m_clrInterBackwardBlk);
        canvas.Pie(x + 4, y + 4, x + 13, y + 13, x + 8, y + 16, x + 8, y);
        return;
    }
    canvas.SetBrush(colour);
    canvas.Ellipse(x + 4, y + 4, x + 13, y + 13);
  });
}

void DrawMpeg4Partitions(OverlayCanvas& canvas, const Mpeg4PictureCopy& picture) {
  SelectionKept kept(canvas);
  canvas.SetPen(kBlack, 0);
  const int width = 16 * picture.Width(), height = 16 * picture.Height();
  // Starting at 16 and stopping before the width leaves the outer edge bare: 48 pixels get lines
  // at 16 and 32.
  for (int x = 16; x < width; x += 16) Line(canvas, x, 0, x, height);
  for (int y = 16; y < height; y += 16) Line(canvas, 0, y, width, y);
  ForEachMb(picture, [&](const MacroblockInfo& mb, int x, int y) {
    // Only the two four-vector types are split further, by a cross into 8×8 blocks.
    if (mb.type != mpeg4dec::MB_INTER_4MV && mb.type != mpeg4dec::MB_DIRECT_4MV) return;
    Line(canvas, x, y + 8, x + 16, y + 8);
    Line(canvas, x + 8, y, x + 8, y + 16);
  });
}

void DrawMpeg4MotionVectors(OverlayCanvas& canvas, const Mpeg4PictureCopy& picture, const Mpeg4Colors& colours) {
  SelectionKept kept(canvas);
  // Remembers which pen is set, so a run of macroblocks using one direction sets it once. -1
  // matches neither list and forces the first SetPen.
  int pen = -1;
  auto use = [&](int list) {
    if (pen == list) return;
    canvas.SetPen(list == 0 ? colours.m_clrMVForward : colours.m_clrMVBackward, 0);
    pen = list;
  };
  ForEachMb(picture, [&](const MacroblockInfo& mb, int x, int y) {
    const Mpeg4MbType& type = Mpeg4MbTypeOf(mb.type);
    if (type.forward) {
      use(0);
      Vectors(canvas, mb.forward, type.forward, x, y);
    }
    // Drawn after the forward vectors, so where both overlap the backward ones lie on top.
    if (type.backward) {
      use(1);
      Vectors(canvas, mb.backward, type.backward, x, y);
    }
  });
}
