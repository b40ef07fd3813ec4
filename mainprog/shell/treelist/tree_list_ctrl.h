#pragma once
// CTreeListCtrl: the two-column tree of the Headers page (element name in
// the tree column, its value in the second), under a header whose column
// widths the user drags. It shows the snapshots a codec view's header tree
// posts; header clicks sort nothing and its context menu goes to the parent.
// A horizontal scroll bar appears only while the columns are wider than the
// view. New lines are shown expanded.

#include <QWidget>

#include "mainprog/views/tree/tree_snapshot.h"

class QPalette;
class QTreeView;
class TreeListModel;

class CTreeListCtrl : public QWidget {
  Q_OBJECT

 public:
  explicit CTreeListCtrl(QWidget* parent = nullptr);

  // Column titles, alignments (1 right, 2 centre, anything else left) and
  // widths in pixels (-1 keeps the default width).
  void InsertColumns(const QString& name0, int format0, int width0, const QString& name1, int format1, int width1);

  void ApplySnapshot(const TreeSnapshotPtr& snapshot);

  QTreeView* Tree() const { return tree_; }
  TreeListModel* Model() const { return model_; }

 private:
  QTreeView* tree_;
  TreeListModel* model_;
};

// The colours a header tree shown in this control draws its lines with:
// the palette's window-text colour, and its grey (disabled) text colour.
struct TreeListColours {
  COLORREF present;
  COLORREF absent;
};
TreeListColours TreeListColoursOf(const QPalette& palette);
