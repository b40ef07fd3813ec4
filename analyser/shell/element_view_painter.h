#pragma once
// Drawing of the element view as its geometry laid it out: the striped white
// background, and per row the header box with the kind picture, the
// chevrons, the element number, the title line and, while open, the
// description box with the lines that fit the row's current height.

#include <QFont>
#include <QPainter>
#include <functional>
#include <string>
#include <vector>

#include "analyser/model/text_block.h"
#include "analyser/shell/element_view_geometry.h"
#include "analyser/shell/kind_pictures.h"
#include "platform/gui/colorref.h"

namespace element_view {
constexpr COLORREF kBoxBorder = RGB(200, 200, 200);
constexpr COLORREF kNumberColour = RGB(225, 225, 225);
constexpr COLORREF kHighlight = RGB(230, 230, 230);
// Runs described in white would vanish on the white boxes.
constexpr COLORREF kWhiteRunColour = RGB(150, 150, 150);
constexpr int kStripes = 200;

// Colour of background stripe i (1 pixel high, every 3 pixels): lavender
// (205, 205, 235) at the top fading to near white.
COLORREF StripeColour(int i);
}  // namespace element_view

// The column (in units of charWidth) at which each run of a line starts:
// runs follow each other with one blank cell, and a run's non-zero indent
// acts as a tab stop. textWidth gives a run's width in pixels.
std::vector<int> RunColumns(const CTextLine& line, int charWidth,
                            const std::function<int(const std::string&)>& textWidth);

// The column unit: the width of the font's widest Latin letter.
int ColumnWidth(const QFont& font);

// Paints the whole view, view.ViewWidth() x view.ViewHeight(), at (0, 0).
void PaintElementView(QPainter& painter, const ElementViewGeometry& view, const KindPictures& pictures,
                      const QFont& font);
