#pragma once
// "About Pelisk": the program's icon and picture, its name and version,
// and OK.

#include <QDialog>

class CAboutDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};
