#pragma once
// CDlgOptions: "Options...", a page tree ("Interface", "Statistics") beside
// a group box titled by the shown page. The pages edit the dialog's own copy
// of the settings; the caller takes it back only when the dialog ends with OK.

#include <QDialog>

#include "mainprog/backend/app_settings.h"

class Prompter;
class QGroupBox;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

class CDlgOptions : public QDialog {
  Q_OBJECT
 public:
  CDlgOptions(const AppSettings& settings, Prompter* prompter, QWidget* parent = nullptr);

  // The edited copy.
  const AppSettings& Settings() const { return copy_; }
  // The index of the shown page.
  int ShownPage() const;

 private:
  void ShowPage(QTreeWidgetItem* item);

  AppSettings copy_;
  QTreeWidget* tree_;
  QGroupBox* group_;
  QStackedWidget* pages_;
};
