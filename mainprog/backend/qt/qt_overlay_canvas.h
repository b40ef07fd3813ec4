#pragma once
// The overlay canvas over the back buffer. One-pixel lines, rectangles and
// fills are written straight into the pixels, so their end points are
// exactly those of the Windows routines; text and small ellipses come from
// stamps rendered once per font character or disc size and blended in,
// because a QPainter text call per quantiser number costs far more than
// the picture's conversion. Wide pens, pies and text outside ASCII go
// through QPainter.

#include <QFont>
#include <QImage>
#include <QPainter>
#include <array>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "mainprog/backend/render/overlay_canvas.h"
#include "mainprog/backend/render/render_frame.h"

class QtOverlayCanvas : public OverlayCanvas, public OverlayTarget {
 public:
  QtOverlayCanvas();
  ~QtOverlayCanvas() override;

  // OverlayTarget: draws into width × height pixels of B, G, R, x.
  OverlayCanvas& Begin(uint8_t* bits, ptrdiff_t pitch, int width, int height) override;
  void End() override;

  void SetPen(COLORREF colour, int width) override;
  void SetNullPen() override { hasPen_ = false; }
  void SetBrush(COLORREF colour) override {
    brush_ = colour;
    hasBrush_ = true;
  }
  void SetNullBrush() override { hasBrush_ = false; }
  void SetXorPen(bool on) override { xor_ = on; }
  void SaveSelection() override;
  void RestoreSelection() override;
  void FillRect(const RECT& rect, COLORREF colour) override;
  void Rectangle(int left, int top, int right, int bottom) override;
  void Ellipse(int left, int top, int right, int bottom) override;
  void Pie(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) override;
  void MoveTo(int x, int y) override {
    x_ = x;
    y_ = y;
  }
  void LineTo(int x, int y) override;
  void Polyline(const CanvasPoint* points, int count) override;
  void SetTextColor(COLORREF colour) override { textColour_ = colour; }
  void SetTransparentBackground(bool on) override { transparent_ = on; }
  void SetBackgroundColor(COLORREF colour) override { background_ = colour; }
  void SelectFont(CanvasFont font) override { font_ = font; }
  void DrawText(std::string_view text, const RECT& box, uint32_t flags) override;

  static QFont FontOf(CanvasFont font);

 private:
  // A coverage mask (0 … 255 per pixel), `left` and `top` from where it
  // is placed.
  struct Stamp {
    int left = 0, top = 0;
    int width = 0, height = 0;
    std::vector<uint8_t> coverage;
  };
  // Glyphs are placed at quarter pixels, as Qt places them.
  static constexpr int kPhases = 4;
  struct FontStamps {
    bool measured = false;
    double advance = 0;
    int ascent = 0, height = 0;
    std::array<std::array<std::unique_ptr<Stamp>, 128>, kPhases> glyphs;
  };
  struct DiscStamps {
    Stamp fill, outline;
  };

  QPainter& Painter();
  void Plot(int x, int y, COLORREF colour);
  void FillSpan(int x0, int x1, int y, COLORREF colour);
  // The one-pixel line from (x0, y0) towards (x1, y1), without the end.
  void ThinLine(int x0, int y0, int x1, int y1);
  void Blend(const Stamp& stamp, int x, int y, COLORREF colour, const RECT& clip);
  FontStamps& Measured(CanvasFont font);
  const Stamp& Glyph(CanvasFont font, char c, int phase);
  // A whole disc, or the pie from `start16` over `span16` (sixteenths of a
  // degree, counter-clockwise).
  static constexpr int kWholeDisc = 0;
  const DiscStamps& Disc(int width, int height, bool pen, bool brush, int start16 = 0, int span16 = kWholeDisc);
  QPen QtPen() const;

  uint8_t* bits_ = nullptr;
  ptrdiff_t pitch_ = 0;
  int width_ = 0, height_ = 0;
  QImage image_;
  std::unique_ptr<QPainter> painter_;

  COLORREF pen_ = 0, brush_ = 0xFFFFFF, textColour_ = 0, background_ = 0xFFFFFF;
  int penWidth_ = 0;
  bool hasPen_ = true, hasBrush_ = true, xor_ = false, transparent_ = false;
  CanvasFont font_ = CanvasFont::kNormal14;
  struct Selection {
    COLORREF pen, brush;
    int penWidth;
    bool hasPen, hasBrush;
    CanvasFont font;
  };
  std::vector<Selection> saved_;
  int x_ = 0, y_ = 0;

  std::array<FontStamps, 4> fonts_;
  std::map<std::tuple<int, int, bool, bool, int, int>, DiscStamps> discs_;
};
