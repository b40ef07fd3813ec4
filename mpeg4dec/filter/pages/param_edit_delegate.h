#pragma once
// The in-place editors of the Settings list: a drop-down of the named
// values (or of an aspect-ratio table), opened at once, or a line edit for
// any other value. Enter and Tab commit, Escape cancels, and an editor that
// loses the focus commits; each editor decides for itself.

#include <QStyledItemDelegate>

namespace settings_page {

class CParamListView;

class ParamEditDelegate : public QStyledItemDelegate {
 public:
  explicit ParamEditDelegate(CParamListView* view);

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The editor is filled when it is made.
  void setEditorData(QWidget*, const QModelIndex&) const override {}
  // Sets the editor's value as the parameter's pending value; a value the
  // parameter refuses is dropped and the row keeps showing the old one.
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

 private:
  CParamListView* view_;
};

}  // namespace settings_page
