#pragma once
// "Report": the transport-stream checks of the store's packets, one at a
// time: "Transport counters", "Start idicators" and "Delta PCR". Each row
// names a packet by its element index; a double click on it makes the main
// window show that element (element 0 too). The main window makes a new
// dialog each time it shows one.

#include <QDialog>

#include "analyser/model/analysis_session.h"
#include "analyser/shell/transport_checks.h"

class CElementStore;
class QListWidget;
class QTableWidget;
struct StreamTable;

class CReportDlg : public QDialog {
  Q_OBJECT

 public:
  // The store and the stream table (its keys are the PIDs checked, read at
  // each check) must outlive the dialog; `bytes` reads the parsed file.
  CReportDlg(CElementStore* store, CAnalysisSession::StreamKind kind, const StreamTable* table, FileBytes bytes,
             QWidget* parent);

  // Runs the selected check again and lists its rows.
  void ShowCheck(ReportCheck check);
  // The element of the last double-clicked row; -1 before any.
  qint64 ElementIndex() const { return element_; }

 signals:
  // A row was double-clicked: show its element.
  void reportElementChosen(qint64 element);

 private:
  void OnRowDoubleClicked(int row);

  CElementStore* store_;
  bool transport_;
  const StreamTable* table_;
  FileBytes bytes_;
  qint64 element_ = -1;
  QListWidget* checks_ = nullptr;  // 1022
  QTableWidget* errors_ = nullptr;  // 1021
};
