#pragma once
// The inspector "golden eye...": a modeless window against the main
// dialog's right edge with the "common" and "compare" pages.

#include <QDialog>

class CDlgCommon;
class CDlgCompare;
class CQorvDlg;
class QTabWidget;

class CGoldenEye : public QDialog {
 public:
  explicit CGoldenEye(CQorvDlg* main);

  void Refresh();
  void SelectPage(int index);
  int PageIndex() const;
  CDlgCommon* Common() const { return common_; }
  CDlgCompare* Compare() const { return compare_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void reject() override;

 private:
  CQorvDlg* main_;
  QTabWidget* tabs_;
  CDlgCommon* common_;
  CDlgCompare* compare_;
};
