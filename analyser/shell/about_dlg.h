#pragma once
// "About Veloran Tenvara": six pictures, the product name, the version and
// build line, and OK.

#include <QDialog>

class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};
