/*
 * Draws the analysis overlays of an H.264 picture on a canvas, 16 by 16 pixels to a macroblock.
 * ForEachShown walks the map and passes each record with the pixel position of its slot, so
 * records appear where the map placed them. The drawing functions ask which data the picture has,
 * and return early or fall back to a coarser drawing where some is missing. The selected pen
 * carries over from one macroblock to the next, so a function that changes it midway has to keep
 * track of it.
 */
#include "mainprog/views/avc/avc_overlays.h"

#include <fmt/format.h>

#include <cstdint>
#include <string_view>

#include "mainprog/views/avc/avc_partitions.h"
#include "mainprog/views/overlay_drawing.h"

using namespace avc_records;

namespace {

constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kSliceBoundary = 0xFF3232;
constexpr COLORREF kRefDivider = 0x646464;

// Calls f(mb, x, y) for every valid record of the map, row by row.
template <class F>
void ForEachShown(const AvcOverlayPicture& in, F&& f) {
  const int w = in.picture.width, h = in.picture.height;
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      const AvcMbInfo* mb = in.map[static_cast<size_t>(r) * static_cast<size_t>(w) + static_cast<size_t>(c)];
      if (mb && mb->valid) f(*mb, 16 * c, 16 * r);
    }
}

int SliceType(const AvcMbInfo& mb) { return static_cast<int>((mb.flags & kAvcMbSliceTypeMask) >> 8); }
constexpr int kSliceI = 1, kSliceP = 2, kSliceB = 3;

// The reference index of a list as the reference overlay writes it.
std::string_view RefText(const AvcMbInfo& mb, bool used, int entry, bool known, char (&buffer)[8]) {
  // A dash means the list is not used, a question mark that it is used but its index is not known.
  // The returned view may point into buffer, which therefore has to live until the text is drawn.
  if (!used || mb.mv[entry].ref_idx < 0) return "-";
  if (!known) return "?";
  const auto end = fmt::format_to_n(buffer, sizeof buffer, "{}", mb.mv[entry].ref_idx & 31).out;
  return {buffer, static_cast<size_t>(end - buffer)};
}

void MacroblockGrid(OverlayCanvas& canvas, const AvcPictureCopy& picture) {
  const int width = 16 * picture.width, height = 16 * picture.height;
  for (int x = 16; x < width; x += 16) Line(canvas, x, 0, x, height);
  for (int y = 16; y < height; y += 16) Line(canvas, 0, y, width, y);
}

}  // namespace

void DrawAvcQuantiser(OverlayCanvas& canvas, const AvcOverlayPicture& in, bool numbers) {
  if (!in.picture.Has(kAvcHasQp)) return;
  SelectionKept kept(canvas);
  canvas.SetPen(kBlack, 0);
  canvas.SelectFont(CanvasFont::kNormal14);
  canvas.SetTransparentBackground(true);
  ForEachShown(in, [&](const AvcMbInfo& mb, int x, int y) {
    // Coarser quantisers come out darker: qp 0 gives 255, qp 26 gives 125 and qp 51 gives 0.
    const int g = ((51 - mb.qp) * 5) & 0xFF;
    canvas.FillRect(RECT{x, y, x + 16, y + 16}, Grey(g));
    if (!numbers) return;
    // The digits change colour where the grey passes the middle: qp 25 gives grey 130 with black
    // digits, qp 26 grey 125 with white ones.
    canvas.SetTextColor(mb.qp <= 25 ? kBlack : kWhite);
    char text[4];
    const auto end = fmt::format_to_n(text, sizeof text, "{}", mb.qp).out;
    canvas.DrawText({text, static_cast<size_t>(end - text)}, RECT{x + 1, y + 1, x + 16, y + 16}, DT_CENTER);
  });
}

void DrawAvcMbSizes(OverlayCanvas& canvas, const AvcOverlayPicture& in) {
  if (!in.picture.Has(kAvcHasMbBits)) return;
  SelectionKept kept(canvas);
  // The largest size has to be known before anything is filled, hence two passes over the map.
  // Shades are relative to this picture only: with a largest size of 510, a macroblock of 100 bits
  // gets 50.
  float largest = 0;
  ForEachShown(in, [&](const AvcMbInfo& mb, int, int) {
    if (static_cast<float>(mb.size_bits) > largest) largest = static_cast<float>(mb.size_bits);
  });
  // A picture of empty macroblocks is black, not 0 × infinity.
  const float scale = largest > 0 ? 255.0f / largest : 0.0f;
  ForEachShown(in, [&](const AvcMbInfo& mb, int x, int y) {
    const auto g = static_cast<int64_t>(static_cast<float>(mb.size_bits) * scale) & 0xFF;
    canvas.FillRect(RECT{x, y, x + 16, y + 16}, Grey(static_cast<int>(g)));
  });
}

void DrawAvcSliceBoundaries(OverlayCanvas& canvas, const AvcOverlayPicture& in) {
  if (!in.picture.Has(kAvcHasSliceNumbers)) return;
  SelectionKept kept(canvas);
  canvas.SetPen(kSliceBoundary, 0);
  const int w = in.picture.width, h = in.picture.height;
  // A neighbour slot without a record draws nothing on that side.
  auto differs = [&](const AvcMbInfo& mb, int c, int r) {
    const AvcMbInfo* other = in.map[static_cast<size_t>(r) * static_cast<size_t>(w) + static_cast<size_t>(c)];
    return other && other->valid && other->slice_number != mb.slice_number;
  };
  // Both neighbours draw their shared edge, each adding a line on its own side: between
  // macroblocks at x = 0 and x = 16 the left one draws at 16 and 15, the right one at 16 and 17.
  ForEachShown(in, [&](const AvcMbInfo& mb, int x, int y) {
    const int c = x / 16, r = y / 16;
    if (c > 0 && differs(mb, c - 1, r)) {
      Line(canvas, x, y, x, y + 16);
      Line(canvas, x + 1, y, x + 1, y + 16);
    }
    if (c < w - 1 && differs(mb, c + 1, r)) {
      Line(canvas, x + 16, y, x + 16, y + 16);
      Line(canvas, x + 15, y, x + 15, y + 16);
    }
    if (r > 0 && differs(mb, c, r - 1)) {
      Line(canvas, x, y, x + 16, y);
      Line(canvas, x, y + 1, x + 16, y + 1);
    }
    if (r < h - 1 && differs(mb, c, r + 1)) {
      Line(canvas, x, y + 16, x + 16, y + 16);
      Line(canvas, x, y + 15, x + 16, y + 15);
    }
  });
}

void DrawAvcMbTypes(OverlayCanvas& canvas, const AvcOverlayPicture& in, const AvcColors& colours) {
  const AvcPictureCopy& p = in.picture;
  const bool kinds = p.Has(kAvcHasMbKind), transform = p.Has(kAvcHasTransform8x8);
  const bool directions = p.Has(kAvcHasPredDirections), fields = p.Has(kAvcHasFieldFlags);
  SelectionKept kept(canvas);
  canvas.SetPen(kBlack, 0);
  ForEachShown(in, [&](const AvcMbInfo& mb, int x, int y) {
    const bool b = SliceType(mb) == kSliceB;
    if (mb.flags & kAvcMbIntra) {
      canvas.SetBrush(transform && (mb.flags & kAvcMbTransform8x8) ? colours.m_clrIntra8x8Blk : colours.m_clrIntraBlk);
      canvas.Ellipse(x + 4, y + 4, x + 13, y + 13);
    } else if (!kinds || mb.kind != 0) {
      // Also taken when the kind is not available, so the skip colour appears only when the kind
      // is known to be 0.
      canvas.SetBrush(colours.m_clrInterBlk);
      canvas.Ellipse(x + 4, y + 4, x + 13, y + 13);
      if (b && directions) {
        // The quarter of each direct 8×8 block, counter-clockwise between
        // the two radial points.
        static constexpr int kRadials[4][4] = {{8, 0, 0, 8}, {16, 8, 8, 0}, {0, 8, 8, 16}, {8, 16, 16, 8}};
        for (int q = 0; q < 4; ++q) {
          // Direction 4 is direct prediction. q counts the 8×8 blocks row by row, so q = 1 is the
          // upper right quarter, running from the right (16, 8) to the top (8, 0).
          if (mb.pred_direction[q] != 4) continue;
          canvas.SetBrush(colours.m_clrDirectBlk);
          canvas.Pie(x + 4, y + 4, x + 13, y + 13, x + kRadials[q][0], y + kRadials[q][1], x + kRadials[q][2],
                     y + kRadials[q][3]);
        }
      }
    } else {
      canvas.SetBrush(colours.m_clrInterSkipBlk);
      canvas.Ellipse(x + 4, y + 4, x + 13, y + 13);
      if (b) {
        Line(canvas, x + 8, y + 4, x + 8, y + 12);
        Line(canvas, x + 4, y + 8, x + 12, y + 8);
      }
    }
    if (fields && (mb.flags & kAvcMbField) && !(mb.flags & kAvcMbBottomOfPair)) {
      // The line begins in the upper macroblock of a field pair and runs 8 pixels into the lower
      // one, joining the two. The thin pen must come back afterwards, or the circles that follow
      // would get thick outlines.
      canvas.SetPen(kBlack, 3);
      Line(canvas, x + 8, y + 12, x + 8, y + 24);
      canvas.SetPen(kBlack, 0);
    }
  });
}

void DrawAvcPartitions(OverlayCanvas& canvas, const AvcOverlayPicture& in) {
  const AvcPictureCopy& p = in.picture;
  const bool kinds = p.Has(kAvcHasMbKind), shapes = p.Has(kAvcHasPartitions);
  const bool subShapes = p.Has(kAvcHasSubPartitions);
  SelectionKept kept(canvas);
  canvas.SetPen(kBlack, 0);
  MacroblockGrid(canvas, p);
  auto cross = [&](int x, int y) {
    Line(canvas, x, y + 8, x + 16, y + 8);
    Line(canvas, x + 8, y, x + 8, y + 16);
  };
  ForEachShown(in, [&](const AvcMbInfo& mb, int x, int y) {
    const int slice = SliceType(mb);
    if (mb.flags & kAvcMbIntra) {
      // mb_type 0, 5 and 23 are the same I_NxN type, counted from where the intra types start in
      // I, P and B slices. Other intra types get no inner lines, nor does any when the kind is not
      // available.
      const bool nxn = kinds && ((slice == kSliceI && mb.mb_type == 0) || (slice == kSliceP && mb.mb_type == 5) ||
                                 (slice == kSliceB && mb.mb_type == 23));
      if (!nxn) return;
      for (int d = 4; d < 16; d += 4) Line(canvas, x + d, y, x + d, y + 16);
      for (int d = 4; d < 16; d += 4) Line(canvas, x, y + d, x + 16, y + d);
      return;
    }
    // Decided by the type before the shapes are looked at, so these B macroblocks show four 8×8
    // blocks even when the partition shapes are not available.
    if (kinds && slice == kSliceB && ((mb.mb_type & 0xFF) == 0 || (mb.mb_type & 0xFF) == 23)) {
      cross(x, y);
      return;
    }
    if (!shapes) return;
    switch (mb.partition_mode) {
      case 0: break;
      case 1: Line(canvas, x, y + 8, x + 16, y + 8); break;
      case 2: Line(canvas, x + 8, y, x + 8, y + 16); break;
      case 3:
        cross(x, y);
        if (!subShapes) break;
        for (int s = 0; s < 2; ++s)
          for (int t = 0; t < 2; ++t) {
            const int bx = x + 8 * t, by = y + 8 * s;
            // Sub-blocks are numbered row by row: s = 1, t = 0 is entry 2, the lower left one at
            // (x, y + 8). Shape 1 is cut across, 2 is cut down, 3 both ways; other values add no
            // line.
            const uint8_t sub = mb.sub_partition_mode[t + 2 * s];
            if (sub == 1 || sub == 3) Line(canvas, bx, by + 4, bx + 8, by + 4);
            if (sub == 2 || sub == 3) Line(canvas, bx + 4, by, bx + 4, by + 8);
          }
        break;
      default: break;
    }
  });
}

void DrawAvcMotionVectors(OverlayCanvas& canvas, const AvcOverlayPicture& in, const AvcColors& colours) {
  const AvcPictureCopy& p = in.picture;
  if (!p.Has(kAvcHasVectors)) return;
  // Without the shapes each 4×4 block shows its own vector; without the
  // sub-partitions an 8×8 block is one partition.
  static constexpr uint8_t kWhole8x8[4] = {0, 0, 0, 0};
  const bool shapes = p.Has(kAvcHasPartitions), subShapes = p.Has(kAvcHasSubPartitions);
  const bool directions = p.Has(kAvcHasPredDirections);
  SelectionKept kept(canvas);
  const COLORREF pens[2] = {colours.m_clrMVL0, colours.m_clrMVL1};
  // The list whose pen is selected, -1 for none yet. It lives outside the loops, so the pen is set
  // only when the list changes between drawn vectors.
  int pen = -1;
  ForEachShown(in, [&](const AvcMbInfo& mb, int x, int y) {
    if (mb.flags & kAvcMbIntra) return;
    static constexpr uint8_t kEvery4x4[4] = {3, 3, 3, 3};
    const uint8_t mode = shapes ? mb.partition_mode : 3;
    const uint8_t(&sub)[4] = !shapes ? kEvery4x4 : subShapes ? mb.sub_partition_mode : kWhole8x8;
    ForEachAvcPartition(mode, sub, [&](int row, int column) {
      for (int list = 0; list < 2; ++list) {
        if (!AvcVectorUsed(mb, directions, list, row, column)) continue;
        const AvcMotionVector& v = mb.mv[16 * list + 4 * row + column];
        if (pen != list) {
          canvas.SetPen(pens[list], 0);
          pen = list;
        }
        const int x0 = x + 4 * column, y0 = y + 4 * row;
        // Vectors are in quarter samples, and the division drops the fraction towards zero: 10
        // becomes 2 and -7 becomes -1. A component below one sample therefore vanishes.
        Line(canvas, x0, y0, x0 + v.x / 4, y0 + v.y / 4);
      }
    });
  });
}

void DrawAvcFirstRefIds(OverlayCanvas& canvas, const AvcOverlayPicture& in) {
  const AvcPictureCopy& p = in.picture;
  const bool directions = p.Has(kAvcHasPredDirections), known = p.Has(kAvcHasRefIdx);
  SelectionKept kept(canvas);
  canvas.SetPen(kBlack, 0);
  canvas.SelectFont(CanvasFont::kNormal14);
  MacroblockGrid(canvas, p);
  // The grid needs the black pen and the dividers the grey one, so the pen changes at the first
  // inter macroblock and then stays.
  bool greyPen = false;
  ForEachShown(in, [&](const AvcMbInfo& mb, int x, int y) {
    // Begins one pixel in and ends before the next macroblock, which leaves the grid lines at x
    // and y standing. Intra macroblocks stay blank.
    canvas.FillRect(RECT{x + 1, y + 1, x + 16, y + 16}, kWhite);
    if (mb.flags & kAvcMbIntra) return;
    if (!greyPen) {
      canvas.SetPen(kRefDivider, 0);
      greyPen = true;
    }
    Line(canvas, x + 8, y + 3, x + 8, y + 14);
    bool l0 = false, l1 = false;
    for (int q = 0; q < 4; ++q) {
      l0 = l0 || AvcUsesList0(mb.pred_direction[q]);
      l1 = l1 || AvcUsesList1(mb.pred_direction[q]);
    }
    // Without the directions a list counts when its first block uses it.
    if (!directions) l0 = l1 = true;
    char left[8], right[8];
    const bool mbKnown = known && !(mb.flags & kAvcMbRefIdxUnknown);
    // Entries 0 and 16 are the first vectors of the two lists, so the text speaks for the upper
    // left 4×4 block only: a negative index there gives a dash even when other blocks use the
    // list.
    canvas.DrawText(RefText(mb, l0, 0, mbKnown, left), RECT{x + 1, y + 1, x + 8, y + 16}, DT_CENTER);
    canvas.DrawText(RefText(mb, l1, 16, mbKnown, right), RECT{x + 9, y + 1, x + 16, y + 16}, DT_CENTER);
  });
}
