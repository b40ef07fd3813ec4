#pragma once
// Paints one tree-list cell: construct lines in bold, each line in its own
// colour, a selected row across both columns in the highlight colours, and a
// text too wide for its cell cut by CutCellText.

#include <QStyledItemDelegate>

class TreeListDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
