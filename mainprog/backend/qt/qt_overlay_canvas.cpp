/*
 * Draws lines, boxes, ellipses, pies and text into a caller's 32-bit pixels between Begin and End;
 * without a buffer the drawing calls leave no mark. Thin lines and solid fills write the bytes
 * directly, small discs and ASCII text are blended from cached masks, and the rest goes to a
 * QPainter made on first need over the same memory. The masks hold no colour and outlive End, so
 * later pictures reuse them with whatever pen, brush or text colour is then set.
 */
#include "mainprog/backend/qt/qt_overlay_canvas.h"

#include <bit>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <QFontMetrics>
#include <algorithm>
#include <cmath>

#include "platform/gui/qt_color.h"

namespace {

// Ellipses up to this size are drawn from cached stamps.
constexpr int kLargestDiscStamp = 64;

// Control characters such as a newline fail too. The cast matters where char is signed: a byte of
// 0x80 or more would otherwise compare as negative.
bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return uint8_t(c) >= 0x20 && uint8_t(c) < 0x7F; });
}

}  // namespace

QtOverlayCanvas::QtOverlayCanvas() = default;
QtOverlayCanvas::~QtOverlayCanvas() { End(); }

QFont QtOverlayCanvas::FontOf(CanvasFont font) {
  QFont f(QStringLiteral("DejaVu Sans Mono"));
  // The hint steers Qt to another fixed-width font when the named one is missing; Measured relies
  // on one advance for all characters.
  f.setStyleHint(QFont::Monospace);
  f.setPixelSize(font == CanvasFont::kNormal14 || font == CanvasFont::kBold14 ? 14 : 11);
  f.setBold(font == CanvasFont::kBold14 || font == CanvasFont::kBold11);
  return f;
}

// Ends a picture still open before the buffer changes. Pen, brush, font, xor mode and position
// carry over from the previous picture; the stack of saved selections does not.
OverlayCanvas& QtOverlayCanvas::Begin(uint8_t* bits, ptrdiff_t pitch, int width, int height) {
  End();
  bits_ = bits;
  pitch_ = pitch;
  width_ = width;
  height_ = height;
  saved_.clear();
  return *this;
}

void QtOverlayCanvas::End() {
  // The painter goes before the image, because a QPainter must not outlive the device it paints
  // on.
  painter_.reset();
  image_ = QImage();
  bits_ = nullptr;
  width_ = height_ = 0;
}

QPainter& QtOverlayCanvas::Painter() {
  if (!painter_) {
    // The image wraps the caller's pixels without copying, so painter output and direct writes mix
    // in the order they are made.
    image_ = QImage(bits_, width_, height_, qsizetype(pitch_), QImage::Format_RGB32);
    painter_ = std::make_unique<QPainter>(&image_);
  }
  // Set at each request, since the xor mode may have changed while the painter was kept.
  painter_->setCompositionMode(xor_ ? QPainter::RasterOp_SourceXorDestination : QPainter::CompositionMode_SourceOver);
  return *painter_;
}

QPen QtOverlayCanvas::QtPen() const {
  if (!hasPen_) return QPen(Qt::NoPen);
  QPen pen(ToQColor(pen_));
  pen.setWidth(std::max(penWidth_, 1));
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

void QtOverlayCanvas::SetPen(COLORREF colour, int width) {
  pen_ = colour;
  // Widths 0 and 1 both take the one-pixel path in LineTo; 2 and 3 go through QPainter.
  penWidth_ = std::clamp(width, 0, 3);
  hasPen_ = true;
}

// Xor mode, text colours, background mode and the current position are not part of a selection and
// stay as they are on restore.
void QtOverlayCanvas::SaveSelection() { saved_.push_back({pen_, brush_, penWidth_, hasPen_, hasBrush_, font_}); }

void QtOverlayCanvas::RestoreSelection() {
  if (saved_.empty()) return;
  const Selection& s = saved_.back();
  pen_ = s.pen;
  brush_ = s.brush;
  penWidth_ = s.penWidth;
  hasPen_ = s.hasPen;
  hasBrush_ = s.hasBrush;
  font_ = s.font;
  // Popped last, because s refers to this entry.
  saved_.pop_back();
}

void QtOverlayCanvas::Plot(int x, int y, COLORREF c) {
  // As unsigned, a negative coordinate becomes a huge number, so one comparison checks both ends
  // of the range.
  if (unsigned(x) >= unsigned(width_) || unsigned(y) >= unsigned(height_)) return;
  uint8_t* p = bits_ + y * pitch_ + ptrdiff_t(x) * 4;
  // Xor with the same colour a second time brings the old pixel back. The fourth byte is left
  // alone either way.
  if (xor_) {
    p[0] ^= GetBValue(c);
    p[1] ^= GetGValue(c);
    p[2] ^= GetRValue(c);
  } else {
    p[0] = GetBValue(c);
    p[1] = GetGValue(c);
    p[2] = GetRValue(c);
  }
}

// Fills from x0 up to but not including x1, clipped to the buffer; an empty or reversed span draws
// nothing.
void QtOverlayCanvas::FillSpan(int x0, int x1, int y, COLORREF c) {
  if (unsigned(y) >= unsigned(height_)) return;
  x0 = std::max(x0, 0);
  x1 = std::min(x1, width_);
  if (xor_) {
    for (int x = x0; x < x1; ++x) Plot(x, y, c);
    return;
  }
  // Whole pixels at a time, the fourth byte kept: B, G, R in memory order.
  static_assert(std::endian::native == std::endian::little);
  // RGB(255, 128, 0) gives 0x00FF8000, stored as the bytes 0, 128, 255.
  const uint32_t bgr = uint32_t(GetBValue(c)) | uint32_t(GetGValue(c)) << 8 | uint32_t(GetRValue(c)) << 16;
  uint8_t* row = bits_ + y * pitch_;
  int x = x0;
#ifdef __SSE2__
  // Four pixels a step: the unaligned loads and stores of SSE2 may touch
  // the bytes of the picture whatever their type.
  const __m128i keep = _mm_set1_epi32(int(0xFF000000u)), fill = _mm_set1_epi32(int(bgr));
  // A span from 3 to 10 takes pixels 3 to 6 here and leaves 7, 8 and 9 to the loop below, so no
  // store reaches past x1.
  for (; x + 4 <= x1; x += 4) {
    auto* at = reinterpret_cast<__m128i*>(row + 4 * x);
    _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(at), keep), fill));
  }
#endif
  for (; x < x1; ++x) {
    uint32_t pixel;
    // Copying through a local keeps this valid for a byte buffer of any alignment.
    std::memcpy(&pixel, row + 4 * x, 4);
    pixel = (pixel & 0xFF000000u) | bgr;
    std::memcpy(row + 4 * x, &pixel, 4);
  }
}

void QtOverlayCanvas::ThinLine(int x0, int y0, int x1, int y1) {
  // Rows and columns, most of what the views draw, go straight to memory.
  if (y0 == y1 && !xor_) {
    // The start is drawn and the end is not, in either direction: from 5 to 2 the pixels are 5, 4
    // and 3, which is the span 3 to 6.
    const int from = x0 <= x1 ? x0 : x1 + 1, to = x0 <= x1 ? x1 : x0 + 1;
    return FillSpan(from, to, y0, pen_);
  }
  if (x0 == x1 && !xor_) {
    if (unsigned(x0) >= unsigned(width_)) return;
    const int from = std::max(y0 <= y1 ? y0 : y1 + 1, 0), to = std::min(y0 <= y1 ? y1 : y0 + 1, height_);
    const uint8_t b = GetBValue(pen_), g = GetGValue(pen_), r = GetRValue(pen_);
    for (uint8_t* p = bits_ + from * pitch_ + ptrdiff_t(x0) * 4; p < bits_ + to * pitch_; p += pitch_)
      p[0] = b, p[1] = g, p[2] = r;
    return;
  }
  // Bresenham, stepping along the longer axis; the end point is left out.
  const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  // From (0, 0) to (4, 2) err starts at 2 and drops by 2 a step, going below zero after the second
  // and fourth pixels: (0, 0), (1, 0), (2, 1), (3, 1). Xor lines of every direction come here too,
  // and each pixel is plotted once.
  if (dx >= dy) {
    int err = dx / 2;
    for (int i = 0, x = x0, y = y0; i < dx; ++i, x += sx) {
      Plot(x, y, pen_);
      err -= dy;
      if (err < 0) {
        y += sy;
        err += dx;
      }
    }
  } else {
    int err = dy / 2;
    for (int i = 0, x = x0, y = y0; i < dy; ++i, y += sy) {
      Plot(x, y, pen_);
      err -= dx;
      if (err < 0) {
        x += sx;
        err += dy;
      }
    }
  }
}

// The position moves even when nothing is drawn, so a following line starts where the caller
// expects.
void QtOverlayCanvas::LineTo(int x, int y) {
  if (bits_ && hasPen_) {
    if (penWidth_ <= 1) {
      ThinLine(x_, y_, x, y);
    } else {
      QPainter& p = Painter();
      p.setPen(QtPen());
      p.drawLine(x_, y_, x, y);
    }
  }
  x_ = x;
  y_ = y;
}

// Thin segments leave out their end, so each joint is plotted once, by the segment that starts
// there, and the last point stays undrawn.
void QtOverlayCanvas::Polyline(const CanvasPoint* points, int count) {
  if (!points || count < 2) return;
  const int keepX = x_, keepY = y_;
  MoveTo(points[0].x, points[0].y);
  for (int i = 1; i < count; ++i) LineTo(points[i].x, points[i].y);
  // Polyline neither uses nor moves the current position.
  x_ = keepX;
  y_ = keepY;
}

void QtOverlayCanvas::FillRect(const RECT& r, COLORREF colour) {
  if (!bits_) return;
  const bool wasXor = xor_;
  // Fills are solid whatever the pen mode; FillSpan would otherwise xor them.
  xor_ = false;
  for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, height_); ++y) FillSpan(r.left, r.right, y, colour);
  xor_ = wasXor;
}

void QtOverlayCanvas::Rectangle(int l, int t, int r, int b) {
  if (!bits_ || r <= l || b <= t) return;
  if (hasPen_ && penWidth_ > 1) {
    QPainter& p = Painter();
    p.setPen(QtPen());
    p.setBrush(hasBrush_ ? QBrush(ToQColor(brush_)) : QBrush(Qt::NoBrush));
    // Qt's outline reaches one pixel beyond the given width and height, hence the subtraction:
    // right and bottom are exclusive here.
    p.drawRect(l, t, r - l - 1, b - t - 1);
    return;
  }
  if (!hasPen_) {
    // Without a pen the filled area is a pixel smaller each way.
    if (hasBrush_) FillRect(RECT{l, t, r - 1, b - 1}, brush_);
    return;
  }
  if (hasBrush_) FillRect(RECT{l + 1, t + 1, r - 1, b - 1}, brush_);
  // Each side stops short of the corner where the next begins. In a box at least two pixels each
  // way every border pixel is thus plotted once; a second xor would erase it.
  MoveTo(l, t);
  LineTo(r - 1, t);
  LineTo(r - 1, b - 1);
  LineTo(l, b - 1);
  LineTo(l, t);
}

// The key holds shape but no colour, so recolouring costs no new rendering. References stay valid
// as the cache grows, because std::map does not move its entries.
const QtOverlayCanvas::DiscStamps& QtOverlayCanvas::Disc(int w, int h, bool pen, bool brush, int start16,
                                                        int span16) {
  auto key = std::make_tuple(w, h, pen, brush, start16, span16);
  auto found = discs_.find(key);
  if (found != discs_.end()) return found->second;
  DiscStamps& d = discs_[key];
  auto render = [&](Stamp& stamp, bool withPen, bool withBrush) {
    QImage mask(w, h, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
      QPainter p(&mask);
      // White stands for "covered"; the real colour is applied by Blend.
      p.setPen(withPen ? QPen(Qt::white, 1) : QPen(Qt::NoPen));
      p.setBrush(withBrush ? QBrush(Qt::white) : QBrush(Qt::NoBrush));
      if (span16 == kWholeDisc)
        p.drawEllipse(QRect(0, 0, w - 1, h - 1));
      else
        p.drawPie(QRect(0, 0, w - 1, h - 1), start16, span16);
    }
    stamp.width = w;
    stamp.height = h;
    stamp.coverage.resize(size_t(w) * h);
    // Coverage is cut to all or nothing, so Blend replaces pixels and disc edges stay hard.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) stamp.coverage[size_t(y * w + x)] = qAlpha(mask.pixel(x, y)) ? 255 : 0;
  };
  if (brush) render(d.fill, false, true);
  if (pen) render(d.outline, true, false);
  return d;
}

void QtOverlayCanvas::Ellipse(int l, int t, int r, int b) {
  if (!bits_ || r <= l || b <= t) return;
  const int w = r - l, h = b - t;
  // Blend cannot xor, and the size limit keeps the cached masks small.
  if (penWidth_ > 1 || xor_ || w > kLargestDiscStamp || h > kLargestDiscStamp) {
    QPainter& p = Painter();
    p.setPen(QtPen());
    p.setBrush(hasBrush_ ? QBrush(ToQColor(brush_)) : QBrush(Qt::NoBrush));
    p.drawEllipse(QRect(l, t, w - 1, h - 1));
    return;
  }
  const DiscStamps& d = Disc(w, h, hasPen_, hasBrush_);
  const RECT all{0, 0, width_, height_};
  // Fill first, so that the outline lies on top.
  if (hasBrush_) Blend(d.fill, l, t, brush_, all);
  if (hasPen_) Blend(d.outline, l, t, pen_, all);
}

void QtOverlayCanvas::Pie(int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
  if (!bits_ || r <= l || b <= t) return;
  const double cx = (l + r) / 2.0, cy = (t + b) / 2.0;
  // Screen y grows downwards, so it is subtracted from the centre to get the counter-clockwise
  // angles Qt expects.
  auto angle = [&](int x, int y) { return std::atan2(cy - y, x - cx) * 180.0 / M_PI; };
  const double start = angle(x1, y1);
  // In the box 0, 0, 20, 20, from (10, 0) to (20, 10): the start is 90 degrees, the end 0, and the
  // span of -90 becomes 270, or 4320 sixteenths. Equal directions give a full turn.
  double span = angle(x2, y2) - start;
  while (span <= 0) span += 360.0;
  const int start16 = int(std::lround(start * 16)), span16 = int(std::lround(span * 16));
  const int w = r - l, h = b - t;
  if (penWidth_ > 1 || xor_ || w > kLargestDiscStamp || h > kLargestDiscStamp) {
    QPainter& p = Painter();
    p.setPen(QtPen());
    p.setBrush(hasBrush_ ? QBrush(ToQColor(brush_)) : QBrush(Qt::NoBrush));
    p.drawPie(QRect(l, t, w - 1, h - 1), start16, span16);
    return;
  }
  // Pies of one box and angles repeat over a picture (the halved markers):
  // stamped like discs.
  const DiscStamps& d = Disc(w, h, hasPen_, hasBrush_, start16, span16);
  const RECT all{0, 0, width_, height_};
  if (hasBrush_) Blend(d.fill, l, t, brush_, all);
  if (hasPen_) Blend(d.outline, l, t, pen_, all);
}

QtOverlayCanvas::FontStamps& QtOverlayCanvas::Measured(CanvasFont font) {
  FontStamps& f = fonts_[size_t(font)];
  if (!f.measured) {
    const QFontMetricsF metrics(FontOf(font));
    // One digit's width serves for all characters. It stays fractional, so long texts do not drift
    // from rounding.
    f.advance = metrics.horizontalAdvance(QLatin1Char('0'));
    f.ascent = int(std::lround(metrics.ascent()));
    f.height = int(std::lround(metrics.height()));
    f.measured = true;
  }
  return f;
}

const QtOverlayCanvas::Stamp& QtOverlayCanvas::Glyph(CanvasFont font, char c, int phase) {
  FontStamps& f = Measured(font);
  // The mask keeps the index inside the 128 slots; DrawText passes printable ASCII only.
  std::unique_ptr<Stamp>& glyph = f.glyphs[size_t(phase)][size_t(uint8_t(c) & 0x7F)];
  if (!glyph) {
    // Two pixels of room either side for strokes that overhang the cell.
    glyph = std::make_unique<Stamp>();
    glyph->width = int(std::ceil(f.advance)) + 4;
    glyph->height = f.height + 2;
    QImage cell(glyph->width, glyph->height, QImage::Format_ARGB32_Premultiplied);
    cell.fill(Qt::transparent);
    {
      QPainter p(&cell);
      p.setFont(FontOf(font));
      p.setPen(Qt::white);
      p.drawText(QPointF(2 + double(phase) / kPhases, f.ascent), QString(QLatin1Char(c)));
    }
    // Only the part with ink is kept.
    int l = glyph->width, t = glyph->height, r = -1, b = -1;
    for (int y = 0; y < glyph->height; ++y)
      for (int x = 0; x < glyph->width; ++x)
        if (qAlpha(cell.pixel(x, y))) l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
    // A glyph without ink leaves r at -1 and becomes an empty stamp, which Blend passes over.
    // Otherwise left and top remember where the ink began in the cell.
    glyph->left = r < 0 ? 0 : l;
    glyph->top = r < 0 ? 0 : t;
    glyph->width = r < 0 ? 0 : r - l + 1;
    glyph->height = r < 0 ? 0 : b - t + 1;
    glyph->coverage.resize(size_t(glyph->width) * glyph->height);
    for (int y = 0; y < glyph->height; ++y)
      for (int x = 0; x < glyph->width; ++x)
        glyph->coverage[size_t(y * glyph->width + x)] = uint8_t(qAlpha(cell.pixel(glyph->left + x, glyph->top + y)));
  }
  return *glyph;
}

void QtOverlayCanvas::Blend(const Stamp& stamp, int x0, int y0, COLORREF colour, const RECT& clip) {
  x0 += stamp.left;
  y0 += stamp.top;
  // The stamp is cut to both the clip and the buffer, while the coverage is still indexed from the
  // uncut x0 and y0, so a clipped glyph shows its right part.
  const int left = std::max({x0, int(clip.left), 0}), right = std::min({x0 + stamp.width, int(clip.right), width_});
  const int top = std::max({y0, int(clip.top), 0}), bottom = std::min({y0 + stamp.height, int(clip.bottom), height_});
  const int c[3] = {GetBValue(colour), GetGValue(colour), GetRValue(colour)};
  for (int y = top; y < bottom; ++y) {
    const uint8_t* cover = stamp.coverage.data() + size_t(y - y0) * stamp.width;
    uint8_t* row = bits_ + y * pitch_;
    for (int x = left; x < right; ++x) {
      const int a = cover[x - x0];
      if (a == 0) continue;
      uint8_t* p = row + x * 4;
      if (a == 255) {
        p[0] = uint8_t(c[0]), p[1] = uint8_t(c[1]), p[2] = uint8_t(c[2]);
        continue;
      }
      // t / 255 rounded, without a division.
      for (int k = 0; k < 3; ++k) {
        // With a pixel of 100, a colour of 200 and coverage 128, t is 38428 and the result 150.
        const int t = p[k] * (255 - a) + c[k] * a + 128;
        p[k] = uint8_t((t + (t >> 8)) >> 8);
      }
    }
  }
}

void QtOverlayCanvas::DrawText(std::string_view text, const RECT& box, uint32_t flags) {
  if (!bits_ || text.empty()) return;
  if (!IsAscii(text)) {
    QPainter& p = Painter();
    // Painter() may have chosen xor, but text is drawn over the picture in both paths.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setFont(FontOf(font_));
    p.setPen(ToQColor(textColour_));
    p.setBackgroundMode(transparent_ ? Qt::TransparentMode : Qt::OpaqueMode);
    p.setBackground(ToQColor(background_));
    int align = (flags & DT_CENTER) ? Qt::AlignHCenter : (flags & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
    align |= (flags & DT_VCENTER) && (flags & DT_SINGLELINE) ? Qt::AlignVCenter : Qt::AlignTop;
    const QRect r(box.left, box.top, box.right - box.left, box.bottom - box.top);
    p.setClipRect(r);
    QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    if (flags & DT_END_ELLIPSIS) s = p.fontMetrics().elidedText(s, Qt::ElideRight, r.width());
    p.drawText(r, align, s);
    // The painter is kept for later shapes, which must not inherit this clip.
    p.setClipping(false);
    return;
  }
  const FontStamps& f = Measured(font_);
  std::string_view shown = text;
  std::string elided;  // only when the text does not fit
  const int boxWidth = int(box.right - box.left), boxHeight = int(box.bottom - box.top);
  if ((flags & DT_END_ELLIPSIS) && f.advance > 0 && double(shown.size()) * f.advance > boxWidth) {
    // With an advance of 7 and a box 50 wide, ten characters need 70; 7 fit, so four are kept
    // before the dots. Where three or fewer fit, only that many dots are shown.
    const int fit = std::max(int(boxWidth / f.advance), 0);
    elided = fit > 3 ? std::string(text.substr(0, size_t(fit - 3))) + "..." : std::string("...").substr(0, size_t(fit));
    shown = elided;
  }
  const double textWidth = double(shown.size()) * f.advance;
  double x = box.left;
  if (flags & DT_CENTER)
    x = box.left + (boxWidth - textWidth) / 2;
  else if (flags & DT_RIGHT)
    x = box.right - textWidth;
  int y = box.top;
  if ((flags & DT_VCENTER) && (flags & DT_SINGLELINE)) y = box.top + (boxHeight - f.height) / 2;
  if (!transparent_) {
    const bool wasXor = xor_;
    xor_ = false;
    // The background covers just the text's own cells, within the box, not the whole box.
    for (int row = std::max<int>(y, box.top); row < std::min<int>(y + f.height, box.bottom); ++row)
      FillSpan(std::max<int>(int(std::floor(x)), box.left), std::min<int>(int(std::ceil(x + textWidth)), box.right), row,
               background_);
    xor_ = wasXor;
  }
  for (size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] == ' ') continue;
    const double at = x + double(i) * f.advance;
    const int whole = int(std::floor(at));
    // At 10.3 the phase is 1 and the pixel stays 10; at 10.9 it rounds to 4, which means phase 0
    // one pixel further on. The 2 taken off below is the margin Glyph left in its cell.
    const int phase = std::min(int(std::lround((at - whole) * kPhases)), kPhases) ;
    Blend(Glyph(font_, shown[i], phase % kPhases), whole + phase / kPhases - 2, y, textColour_, box);
  }
}
