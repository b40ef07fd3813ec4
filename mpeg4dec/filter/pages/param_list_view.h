#pragma once
// The Settings page's list: one row per visible parameter, "Parameter" and
// "Value", with an in-place editor on the value. An editor only makes a
// pending change; the page applies.

#include <QTableWidget>
#include <functional>
#include <vector>

#include "moduleconfig/interfaces.h"
#include "platform/com/com_ptr.h"

namespace settings_page {

class ParamEditDelegate;

class CParamListView : public QTableWidget {
 public:
  // `config` may be null (an object without parameters); the view keeps
  // no reference of its own.
  CParamListView(QWidget* parent, IModuleConfig* config);
  ~CParamListView() override;

  // Appends a row for the parameter, which the row holds a reference to.
  HRESULT AddParam(IParamConfig* param);
  // Shows the parameter's pending value: the name of the value when it has
  // named values, the aspect-ratio text for that parameter, else the value
  // as text.
  void RefreshRow(int row);
  void RefreshAll();
  // Redraws every row once control is back in the event loop.
  void Invalidate();
  // Opens the editor of the current row, unless its parameter is read-only.
  void BeginEdit();

  IParamConfig* RowParam(int row) const;
  IModuleConfig* Config() const { return config_; }
  // Called whenever an editor closes, committed or not.
  std::function<void()> onEditEnded;

 protected:
  void keyReleaseEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

 private:
  QString ValueText(IParamConfig* param) const;

  IModuleConfig* config_;
  std::vector<ComPtr<IParamConfig>> rows_;
  ParamEditDelegate* delegate_;
  int editRow_ = -1;
};

}  // namespace settings_page
