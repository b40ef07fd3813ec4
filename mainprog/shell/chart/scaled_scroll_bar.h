#pragma once
// CScaledScrollBar: the chart's horizontal scroll bar (control 1003). Ranges
// above 32000 pictures are shown scaled (see ScrollScale); each user action
// is announced as a scroll code with the thumb's position.

#include <QScrollBar>

#include "mainprog/shell/chart/chart_model.h"
#include "mainprog/shell/chart/scroll_scale.h"

class CScaledScrollBar : public QScrollBar, public ChartScrollBar {
  Q_OBJECT
 public:
  explicit CScaledScrollBar(QWidget* parent = nullptr);

  void SetScrollRange(const ScrollRange& range) override;
  void SetLogicalPos(int32_t pos) override;
  int32_t GetLogicalPos() const override { return scale_.GetLogicalPos(); }
  int32_t ToLogicalPos(int32_t physical) const override { return scale_.ToLogicalPos(physical); }
  double Factor() const { return scale_.Factor(); }

 signals:
  // A scroll code of ChartModel::OnHScroll and the thumb's control position.
  void HScroll(int code, int thumbPosition);

 private:
  void OnAction(int action);

  ScrollScale scale_;
};
