#pragma once
// "settings...": the log delimiter and the PSNR averaging, applied at once
// to the statistics of the document.

#include <QDialog>

class CStatistics;

class CDlgSettings : public QDialog {
 public:
  CDlgSettings(CStatistics* statistics, QWidget* parent);
};
