#pragma once
// The inspector's "compare" page: the reference file and its frame offset,
// the difference mode, the equality of each plane and its first differing
// frame, and the statistics values and log.

#include <QIcon>
#include <QWidget>

class CQorvDlg;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The metric whose values the page shows.
enum ShownMetric : int { kShowNone = 0, kShowPsnr = 1, kShowNqi = 2, kShowVqm = 3 };

class CDlgCompare : public QWidget {
 public:
  CDlgCompare(CQorvDlg* main, QWidget* parent);

  void Refresh();
  // The equality icons, first differences, frame numbers and values.
  void Indicators();
  int ShownMetric() const { return shownMetric_; }

 private:
  void OnOpen();
  void OnReopen();
  void OnOffset(bool forward);
  void OnLog();
  void FrameNumbers();

  CQorvDlg* main_;
  QPushButton* open_;
  QPushButton* close_;
  QPushButton* reopen_;
  QLineEdit* path_;
  QLineEdit* frame_;
  QLineEdit* lastFrame_;
  QPushButton* minus_;
  QPushButton* plus_;
  QPushButton* equality_[3];
  QComboBox* diffMode_;
  QLabel* firstDiff_[3];
  QPushButton* resetFirst_[3];
  QPushButton* goFirst_[3];
  QLabel* current_[4];
  QLabel* average_[4];
  QPushButton* resetStat_;
  QPushButton* log_;
  QPushButton* nextMetric_;
  QLabel* metricName_;

  int shownMetric_ = kShowNone;
  int lastEqual_[3] = {2, 2, 2};
  int lastFirst_[3] = {-2, -2, -2};
  QIcon unequal_, equal_, logIdle_, logRecording_;
};

// The log's file name: ".csv" appended unless the chosen name's extension
// is exactly "csv".
QString LogFileName(const QString& chosen);
