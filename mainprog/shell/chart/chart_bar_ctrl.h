#pragma once
// CChartBarCtrl: the chart bar of the main dialog (control 1001, 642 x 122:
// the 640 x 120 picture inside a one-pixel frame). A click on a bar goes to
// that picture through the main dialog.

#include <QWidget>

#include "mainprog/shell/chart/chart_model.h"
#include "mainprog/shell/main_dialog_port.h"

class CScaledScrollBar;

class CChartBarCtrl : public QWidget {
  Q_OBJECT
 public:
  explicit CChartBarCtrl(MainDialogPort* owner, QWidget* parent = nullptr);

  // E_POINTER when either is null; sizes the control and resets the chart.
  HRESULT Attach(const ChartSource* source, CScaledScrollBar* scrollBar);
  ChartModel& Model() { return model_; }
  // The picture as painted now.
  QImage Picture() const;

 public slots:
  // The scroll bar's action, as the main dialog forwards it.
  void OnHScroll(int code, int thumbPosition) { model_.OnHScroll(code, thumbPosition); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  MainDialogPort* owner_;
  const ChartSource* source_ = nullptr;
  ChartModel model_;
};
