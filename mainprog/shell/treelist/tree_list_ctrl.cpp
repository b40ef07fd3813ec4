/*
 * Puts a QTreeView, a TreeListModel and a TreeListDelegate together into one widget. Snapshots go
 * into the model, whose signals update the view; the constructor also connects those signals to
 * expand what is new. Column titles and alignments live in the model, while widths belong to the
 * view's header.
 */
#include "mainprog/shell/treelist/tree_list_ctrl.h"

#include <QHeaderView>
#include <QPalette>
#include <QTreeView>
#include <QVBoxLayout>

#include "mainprog/shell/treelist/tree_list_delegate.h"
#include "mainprog/shell/treelist/tree_list_model.h"
#include "platform/gui/qt_color.h"

namespace {

Qt::Alignment AlignmentOf(int format) {
  switch (format) {
    case 1:
      return Qt::AlignRight;
    case 2:
      return Qt::AlignHCenter;
    default:
      return Qt::AlignLeft;
  }
}

}  // namespace

CTreeListCtrl::CTreeListCtrl(QWidget* parent)
    : QWidget(parent), tree_(new QTreeView(this)), model_(new TreeListModel(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tree_);

  tree_->setObjectName("id_373");
  tree_->header()->setObjectName("id_337");
  // The header has no sections until a model is set, so this must come before InsertColumns sizes
  // them.
  tree_->setModel(model_);
  // The view does not take ownership of a delegate, so the parent given here is what deletes it.
  tree_->setItemDelegate(new TreeListDelegate(tree_));
  tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
  tree_->setSelectionMode(QAbstractItemView::SingleSelection);
  tree_->setAllColumnsShowFocus(true);
  // Lets the view take one row's height for the rest instead of measuring every line, which suits
  // cells that are painted as a single line of text.
  tree_->setUniformRowHeights(true);
  tree_->setSortingEnabled(false);
  tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  tree_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  tree_->setContextMenuPolicy(Qt::NoContextMenu);  // the parent's menu
  tree_->header()->setSectionsClickable(false);
  // A stretched last section would fill the view and override the width given to the second
  // column.
  tree_->header()->setStretchLastSection(false);
  tree_->header()->setSectionsMovable(false);

  // The tree's background is the face colour of the dialog it sits on.
  QPalette palette = tree_->palette();
  palette.setColor(QPalette::Base, palette.color(QPalette::Button));
  tree_->setPalette(palette);

  // Connected after setModel, so the view has already taken in the new rows when this runs. Rows
  // that were kept are not touched, so a branch the user collapsed stays collapsed.
  connect(model_, &QAbstractItemModel::rowsInserted, tree_, [this](const QModelIndex& parent, int first, int last) {
    for (int row = first; row <= last; ++row) tree_->expand(model_->index(row, 0, parent));
  });
  // A reset makes the view forget its expansion and sends no rowsInserted, so the first fill needs
  // this separate step.
  connect(model_, &QAbstractItemModel::modelReset, tree_, [this] { tree_->expandAll(); });
}

void CTreeListCtrl::InsertColumns(const QString& name0, int format0, int width0, const QString& name1, int format1,
                                  int width1) {
  model_->SetColumn(0, name0, AlignmentOf(format0));
  model_->SetColumn(1, name1, AlignmentOf(format1));
  if (width0 != -1) tree_->header()->resizeSection(0, width0);
  if (width1 != -1) tree_->header()->resizeSection(1, width1);
}

void CTreeListCtrl::ApplySnapshot(const TreeSnapshotPtr& snapshot) { model_->Apply(snapshot); }

TreeListColours TreeListColoursOf(const QPalette& palette) {
  return {ToColorRef(palette.color(QPalette::Active, QPalette::WindowText)),
          ToColorRef(palette.color(QPalette::Disabled, QPalette::WindowText))};
}
