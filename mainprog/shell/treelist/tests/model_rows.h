/*
 * Turns a TreeListModel and a TreeSnapshot into the same flat list of rows, so a test can compare
 * them with one equality check. The model side goes through the public item-model calls, as a view
 * would, and works out the depth from the nesting it finds.
 */
#pragma once
// The rows an item model shows, walked depth first, in the form of a
// header-tree snapshot's rows (for comparing the two).

#include <QAbstractItemModel>
#include <QColor>

#include <string>
#include <vector>

#include "mainprog/shell/treelist/tree_list_model.h"
#include "platform/gui/qt_color.h"

struct ShownRow {
  TreeHandle handle;
  int depth;
  std::string name;
  std::string value;
  bool structural;
  COLORREF colour;
  bool operator==(const ShownRow&) const = default;
};

// A row is pushed before its children, which gives the order a snapshot lists them in. The walk
// descends from the column 0 index because the model reports no children under column 1.
inline void WalkModel(const TreeListModel& model, const QModelIndex& parent, int depth, std::vector<ShownRow>& rows) {
  for (int r = 0; r < model.rowCount(parent); ++r) {
    const QModelIndex name = model.index(r, 0, parent), value = model.index(r, 1, parent);
    rows.push_back({model.HandleOf(name), depth, name.data().toString().toStdString(),
                    value.data().toString().toStdString(), name.data(TreeListModel::kStructuralRole).toBool(),
                    ToColorRef(name.data(Qt::ForegroundRole).value<QColor>())});
    WalkModel(model, name, depth + 1, rows);
  }
}

inline std::vector<ShownRow> ModelRows(const TreeListModel& model) {
  std::vector<ShownRow> rows;
  WalkModel(model, {}, 0, rows);
  return rows;
}

// Copies the rows in their stored order, so the comparison holds only for a snapshot that is
// already depth first.
inline std::vector<ShownRow> SnapshotRows(const TreeSnapshot& snapshot) {
  std::vector<ShownRow> rows;
  for (const TreeRow& r : snapshot.rows) rows.push_back({r.handle, r.depth, r.name, r.value, r.structural, r.colour});
  return rows;
}
