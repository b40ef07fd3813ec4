#pragma once
// CDlgOptStatistic: the "Statistics" page of "Options...": the statistics
// file's delimiter and its five columns. The bits of `m_dwStatFlags` above
// the five columns are left as they are.

#include <QWidget>

#include "mainprog/backend/app_settings.h"

class CDlgOptStatistic : public QWidget {
  Q_OBJECT
 public:
  explicit CDlgOptStatistic(AppSettings* settings, QWidget* parent = nullptr);

 private:
  AppSettings* settings_;
};
