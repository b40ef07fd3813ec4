/*
 * Shows parameters as table rows and runs the in-place editing of their values. Row n of the table
 * belongs to rows_[n], and RowParam is the lookup that refreshing, editing and the delegate share.
 * BeginEdit records the row in editRow_ and opens the delegate's editor; closeEditor then rereads
 * that row from its parameter and calls onEditEnded. Cell text is only a copy of the pending
 * value, never its source.
 */
#include "mpeg4dec/filter/pages/param_list_view.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTimer>

#include "mpeg4dec/filter/pages/aspect_ratio_tables.h"
#include "mpeg4dec/filter/pages/param_edit_delegate.h"
#include "mpeg4dec/filter/pages/value_text.h"

namespace settings_page {

CParamListView::CParamListView(QWidget* parent, IModuleConfig* config)
    : QTableWidget(0, 2, parent), config_(config), delegate_(new ParamEditDelegate(this)) {
  setObjectName("id_2");
  setHorizontalHeaderLabels({"Parameter", "Value"});
  horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  verticalHeader()->hide();
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // Qt's own triggers are off, so editing starts through BeginEdit, which the space key and a
  // double click call.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setItemDelegateForColumn(1, delegate_);
}

CParamListView::~CParamListView() = default;

// The pointer is borrowed from the row's reference. A row out of range, such as the -1 of a table
// without a current cell, gives null.
IParamConfig* CParamListView::RowParam(int row) const {
  return row >= 0 && size_t(row) < rows_.size() ? rows_[size_t(row)].Get() : nullptr;
}

HRESULT CParamListView::AddParam(IParamConfig* param) {
  if (!param) return E_POINTER;
  Bstr name;
  HRESULT hr = param->GetName(name.Out());
  if (FAILED(hr)) return hr;
  BOOL readOnly = FALSE;
  param->GetReadOnly(&readOnly);
  int row = rowCount();
  insertRow(row);
  auto* nameItem = new QTableWidgetItem(QString::fromStdString(name.Utf8()));
  nameItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  auto* valueItem = new QTableWidgetItem();
  valueItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | (readOnly ? Qt::NoItemFlags : Qt::ItemIsEditable));
  setItem(row, 0, nameItem);
  setItem(row, 1, valueItem);
  // This must precede RefreshRow, which finds the parameter through rows_.
  rows_.emplace_back(param);
  if (row == 0) setCurrentCell(0, 1);
  RefreshRow(row);
  return S_OK;
}

QString CParamListView::ValueText(IParamConfig* param) const {
  Variant value;
  if (FAILED(param->GetValue(&value, FALSE))) return {};
  GUID id{};
  param->GetParamID(&id);
  int32_t named = 0;
  // Named values are tested before the aspect-ratio id, in the same order as in the delegate, so
  // text and editor agree. A value without a name shows as empty.
  if (SUCCEEDED(param->GetValidValues(&named, nullptr, nullptr)) && named > 0) {
    Bstr name;
    if (FAILED(param->GetValueName(value.Ptr(), name.Out()))) return {};
    return QString::fromStdString(name.Utf8());
  }
  if (id == kAspectRatioParam) {
    Variant wide;
    if (FAILED(VariantChangeType(&wide, &value.Get(), 0, VT_I8))) return {};
    auto text = AspectRatioText(AspectRatioTable(config_), wide.Get().llVal);
    return text ? QString::fromStdString(*text) : QString();
  }
  return QString::fromStdString(FormatValueText(value.Get()));
}

void CParamListView::RefreshRow(int row) {
  IParamConfig* param = RowParam(row);
  if (!param || !item(row, 1)) return;
  // ValueText returns an empty string when the value can't be read, so this probe keeps such a
  // failure from wiping the cell.
  Variant probe;
  if (FAILED(param->GetValue(&probe, FALSE))) return;  // the row stays as it was
  item(row, 1)->setText(ValueText(param));
}

void CParamListView::RefreshAll() {
  for (int row = 0; row < rowCount(); ++row) RefreshRow(row);
}

// The view is the timer's context, so a refresh still waiting is dropped if the view is destroyed.
void CParamListView::Invalidate() { QTimer::singleShot(0, this, [this] { RefreshAll(); }); }

void CParamListView::BeginEdit() {
  int row = currentRow();
  IParamConfig* param = RowParam(row);
  if (!param) return;
  BOOL readOnly = FALSE;
  if (FAILED(param->GetReadOnly(&readOnly)) || readOnly) return;
  // An editor still open is closed before editRow_ changes, because closeEditor refreshes the row
  // editRow_ names. Before the first edit editRow_ is -1, which gives an invalid index and no
  // widget.
  if (QWidget* open = indexWidget(model()->index(editRow_, 1))) closeEditor(open, QAbstractItemDelegate::NoHint);
  editRow_ = row;
  setCurrentCell(row, 1);
  edit(model()->index(row, 1));
}

void CParamListView::keyReleaseEvent(QKeyEvent* event) {
  // A held key produces repeated release events, so only the real release opens the editor.
  if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
    BeginEdit();
    return;
  }
  QTableWidget::keyReleaseEvent(event);
}

void CParamListView::mouseDoubleClickEvent(QMouseEvent* event) {
  QModelIndex index = indexAt(event->position().toPoint());
  // A double click on the name also edits the value; one outside the rows falls back to the
  // current row.
  if (index.isValid()) setCurrentCell(index.row(), 1);
  BeginEdit();
}

void CParamListView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint) {
  // Enter and Tab end the edit; neither moves on to the next row's editor.
  QTableWidget::closeEditor(editor, QAbstractItemDelegate::NoHint);
  // Rereading the parameter brings back the old text after a cancelled or refused edit.
  RefreshRow(editRow_);
  setFocus();
  if (onEditEnded) onEditEnded();
}

}  // namespace settings_page
