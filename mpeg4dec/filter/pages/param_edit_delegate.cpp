/*
 * Creates the editor for a row's value and writes the result straight to the row's IParamConfig as
 * a pending value, bypassing the item model. createEditor picks the editor kind and fills it;
 * setModelData recognises that kind by widget type and by the property set on an aspect-ratio
 * combo. The cell text isn't touched here: the view rereads the parameter when the editor closes.
 */
#include "mpeg4dec/filter/pages/param_edit_delegate.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

#include "mpeg4dec/filter/pages/aspect_ratio_tables.h"
#include "mpeg4dec/filter/pages/param_list_view.h"
#include "mpeg4dec/filter/pages/value_text.h"

namespace settings_page {

namespace {

// Combo items are at most this long, as in the lists they come from.
constexpr int kMaxItemText = 259;

// Marks a combo over an aspect-ratio table, whose items carry their values.
constexpr char kAspectRatioCombo[] = "aspectRatioCombo";

// Selects the first item that begins with `text`, searching from the
// second item and wrapping around; none when nothing matches.
void SelectStartingWith(QComboBox* combo, const QString& text) {
  // With three items the order tried is 1, 2, 0; with one item, k = 1 wraps to 0. An empty combo
  // skips the loop, so the modulus never sees zero.
  int n = combo->count();
  for (int k = 1; k <= n; ++k) {
    int i = k % n;
    if (combo->itemText(i).startsWith(text)) {
      combo->setCurrentIndex(i);
      return;
    }
  }
  combo->setCurrentIndex(-1);
}

}  // namespace

ParamEditDelegate::ParamEditDelegate(CParamListView* view) : QStyledItemDelegate(view), view_(view) {}

QWidget* ParamEditDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
  IParamConfig* param = view_->RowParam(index.row());
  if (!param) return nullptr;
  BOOL readOnly = FALSE;
  if (FAILED(param->GetReadOnly(&readOnly)) || readOnly) return nullptr;
  Variant pending;
  if (FAILED(param->GetValue(&pending, FALSE))) return nullptr;
  GUID id{};
  param->GetParamID(&id);

  int32_t count = 0;
  // The first call asks only for the count. Named values take precedence, even for the
  // aspect-ratio parameter.
  bool named = SUCCEEDED(param->GetValidValues(&count, nullptr, nullptr)) && count > 0;
  if (named || id == kAspectRatioParam) {
    auto* combo = new QComboBox(parent);
    if (named) {
      std::vector<BSTR> names(size_t(count), nullptr);
      if (SUCCEEDED(param->GetValidValues(&count, nullptr, names.data())))
        for (int32_t i = 0; i < count; ++i) combo->addItem(QString::fromStdString(BstrToUtf8(names[size_t(i)])).left(kMaxItemText));
      // The names are freed whether or not the second call succeeded; entries left null are
      // harmless to SysFreeString.
      for (BSTR n : names) SysFreeString(n);
      Bstr name;
      if (SUCCEEDED(param->GetValueName(pending.Ptr(), name.Out())))
        SelectStartingWith(combo, QString::fromStdString(name.Utf8()));
      else
        combo->setCurrentIndex(-1);
    } else {
      combo->setProperty(kAspectRatioCombo, true);
      for (const AspectRatioEntry& e : AspectRatioTable(view_->Config())) combo->addItem(e.text, e.value);
      Variant wide;
      int found = -1;
      if (SUCCEEDED(VariantChangeType(&wide, &pending.Get(), 0, VT_I8)))
        found = combo->findData(QVariant::fromValue(int(wide.Get().llVal)));
      // A value the table lacks leaves found at -1, so the combo opens with nothing selected.
      combo->setCurrentIndex(found);
    }
    // Picking an entry in the open list ends the edit with that entry.
    auto* self = const_cast<ParamEditDelegate*>(this);
    // The commit must come first, since closing the editor disposes of the combo whose choice is
    // being read. With the combo as context, the connection ends with it.
    connect(combo, &QComboBox::activated, combo, [self, combo] {
      emit self->commitData(combo);
      emit self->closeEditor(combo, QAbstractItemDelegate::NoHint);
    });
    // The popup waits for the event loop, because the view positions the editor only after this
    // function returns; if the combo is gone by then, the call is dropped.
    QTimer::singleShot(0, combo, [combo] { combo->showPopup(); });
    return combo;
  }

  auto* edit = new QLineEdit(parent);
  edit->setFrame(false);
  edit->setText(QString::fromStdString(FormatValueText(pending.Get())));
  edit->setCursorPosition(int(edit->text().size()));
  return edit;
}

void ParamEditDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const {
  IParamConfig* param = view_->RowParam(index.row());
  if (!param) return;
  if (auto* combo = qobject_cast<QComboBox*>(editor)) {
    // Nothing chosen means nothing to store, so the pending value stays as it is.
    if (combo->currentIndex() < 0) return;
    Variant value;
    if (combo->property(kAspectRatioCombo).toBool()) {
      value.Ptr()->vt = VT_INT;
      value.Ptr()->intVal = combo->currentData().toInt();
    } else {
      std::u16string name = combo->currentText().toStdU16String();
      if (FAILED(param->GetValueByName(name.c_str(), &value))) return;
    }
    param->SetValue(value.Ptr(), FALSE);
  } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
    Variant value;
    // The variant starts as the current pending value, so ParseValueText receives it with that
    // value's type already set.
    if (FAILED(param->GetValue(&value, FALSE))) return;
    ParseValueText(edit->text().toStdString(), value.Ptr());
    param->SetValue(value.Ptr(), FALSE);
  }
}

}  // namespace settings_page
