/*
 * Draws a cell from the model's roles: the structural flag picks the font weight, then the text is
 * cut to the cell and drawn over an optional highlight. The base class's painting is not called,
 * so whatever should appear in a cell has to be drawn here.
 */
#include "mainprog/shell/treelist/tree_list_delegate.h"

#include <QFontMetrics>
#include <QPainter>

#include "mainprog/shell/treelist/cell_text.h"
#include "mainprog/shell/treelist/tree_list_model.h"

void TreeListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const bool selected = option.state & QStyle::State_Selected;
  QFont font = option.font;
  // Set before the metrics are made, so a bold text is measured and cut at its bold width.
  font.setBold(index.data(TreeListModel::kStructuralRole).toBool());
  const QFontMetrics metrics(font);
  const QRect cell = option.rect;
  QString text = index.data(Qt::DisplayRole).toString();
  // Most values are short: when even the widest glyphs would fit, the text
  // need not be measured.
  if (text.size() * metrics.maxWidth() > cell.width() - 8)
    text = CutCellText(text, cell.width(), [&](const QString& s) { return metrics.horizontalAdvance(s); });
  // The model's vertical part is masked off; drawText below adds its own centring.
  const auto align = Qt::Alignment::fromInt(index.data(Qt::TextAlignmentRole).toInt()) & Qt::AlignHorizontal_Mask;

  painter->save();
  if (selected) {
    painter->fillRect(cell, option.palette.brush(QPalette::Highlight));
    painter->setPen(option.palette.color(QPalette::HighlightedText));
  } else {
    // A selected cell ignores the line's own colour, which might not be readable on the highlight.
    painter->setPen(index.data(Qt::ForegroundRole).value<QColor>());
  }
  painter->setFont(font);
  // Four pixels stay free at the right edge, which keeps right-aligned values off the next column.
  painter->drawText(QRect(cell.left(), cell.top(), cell.width() - 4, cell.height()),
                    static_cast<int>(align | Qt::AlignVCenter) | Qt::TextSingleLine, text);
  painter->restore();
}
