#pragma once
// "Times Dynamics": plots how the time stamps of a multiplex behave, over
// the elements in the store. The Base stream's time-stamped packets are
// measured against the nearest packet of the Complementary stream, or
// against their own previous packet ("Dynamic PTS/DTS"), or the Base PID's
// PCRs against the previous PCR ("Dynamic PCR"). The user scrolls and zooms
// the window of points, sets the vertical scale with the slider, reads the
// values under the crosshair and double-clicks a point to make the main
// window show its element(s). The main window makes the dialog once per
// file and then only shows and hides it (Toggle); Escape zooms in, the
// close box hides it.

#include <QDialog>
#include <cstdint>

#include "analyser/model/analysis_session.h"
#include "analyser/shell/time_series.h"
#include "analyser/shell/times_plot.h"

class CElementStore;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class QScrollBar;
class QSlider;
class QToolButton;
struct StreamTable;

class CInterlivingDlg : public QDialog {
  Q_OBJECT

 public:
  // The store and the stream table must outlive the dialog.
  CInterlivingDlg(CElementStore* store, CAnalysisSession::StreamKind kind, const StreamTable* table, QWidget* parent);

  // Hides the dialog when it shows, else shows it (the crosshair free).
  void Toggle();
  // Collects the points of the selected streams and mode again.
  void Collect();

  // For tests and the main window.
  const CTimeSeries& Series() const { return series_; }
  const TimesPlotState& PlotState() const { return plot_; }
  CTimesPlot* Plot() const { return plotWidget_; }
  qint64 Element1() const { return element1_; }
  qint64 Element2() const { return element2_; }

 signals:
  // A point was double-clicked: show `first`, and highlight `second` when it
  // is 0 or more (interleave: the point's element and its partner in file
  // order).
  void timesElementsChosen(qint64 first, qint64 second);

 public slots:
  // Escape and button 2 zoom in; the dialog does not close.
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateControls();
  void FillStreamLists();
  void FillComplementary();
  void OnBaseChanged();
  void OnComplementaryChanged();
  TimesMode CurrentMode() const;
  void ZoomIn();
  void ZoomOut();
  void OnWindowScroll(int action);
  void OnVerticalScroll(int action);
  void OnScaleChanged();
  void ShowWindow();
  void ShowVertical();
  void Redraw();
  void OnMouseMoved(QPoint point);
  void OnLeftPressed(QPoint point);
  void OnDoubleClicked(QPoint point);
  void UnfreezeMouse();

  CElementStore* store_;
  CAnalysisSession::StreamKind kind_;
  const StreamTable* table_;
  CTimeSeries series_;
  TimesPlotState plot_;
  times_plot::VerticalScroll vertical_;
  bool frozen_ = false;
  qint64 element1_ = -1;
  qint64 element2_ = -1;

  QGroupBox* controls_ = nullptr;         // 1049
  QComboBox* base_ = nullptr;             // 1015
  QComboBox* complementary_ = nullptr;    // 1016
  QRadioButton* dtsPts_ = nullptr;        // 1023 "DTS/ PTS"
  QRadioButton* ptsOnly_ = nullptr;       // 1024 "PTS only"
  QToolButton* zoomOut_ = nullptr;        // 3
  QToolButton* zoomIn_ = nullptr;         // 2
  QLineEdit* cursorReadout_ = nullptr;    // 1036
  QLineEdit* pointReadout_ = nullptr;     // 1037
  QSlider* scale_ = nullptr;              // 1050
  CTimesPlot* plotWidget_ = nullptr;
  QScrollBar* windowBar_ = nullptr;       // 1046
  QScrollBar* verticalBar_ = nullptr;     // 1051
};
