#pragma once
// "parameters...": the format, size and rate proposed for a file without a
// header. OK stores them into the settings; Cancel keeps the previous ones.

#include <QDialog>

#include "rawplayer/model/viewer_settings.h"

class QComboBox;
class QLineEdit;

class CDlgPar : public QDialog {
 public:
  CDlgPar(ViewerSettings* settings, QWidget* parent);

  void accept() override;

 private:
  ViewerSettings* settings_;
  QComboBox* format_;
  QLineEdit* width_;
  QLineEdit* height_;
  QLineEdit* rate_;
};
