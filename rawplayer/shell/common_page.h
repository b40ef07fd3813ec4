#pragma once
// The inspector's "common" page: grid, visual mode, statistics method, crop
// region, and the position and samples under the mouse.

#include <QWidget>

class CQorvDlg;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class CDlgCommon : public QWidget {
 public:
  CDlgCommon(CQorvDlg* main, QWidget* parent);

  void Refresh();
  // The mouse at picture point (x, y) of a window of `kind`.
  void MouseReport(int x, int y, int kind, bool native);

 private:
  void OnGrid();
  void OnCornerEdited(int corner);

  CQorvDlg* main_;
  QCheckBox* grid_;
  QComboBox* gridX_;
  QComboBox* gridY_;
  QComboBox* visual_;
  QComboBox* statMethod_;
  QComboBox* crop_;
  QLineEdit* corners_[4];
  QLineEdit* position_;
  QLineEdit* cell_;
  QLineEdit* cellNumber_;
  QLabel* samples_[3];
};
