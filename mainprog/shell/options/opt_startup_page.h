#pragma once
// CDlgOptStartup: the "Interface" page of "Options...": the colours of the
// chart and the overlays, a sample of the selected one, and four switches.
// Every change goes straight into the settings copy it edits.

#include <QWidget>
#include <vector>

#include "mainprog/shell/options/options_items.h"

class Prompter;
class QListWidget;
class QCheckBox;

class CDlgOptStartup : public QWidget {
  Q_OBJECT
 public:
  CDlgOptStartup(AppSettings* settings, Prompter* prompter, QWidget* parent = nullptr);

  // The colour of the selected item.
  COLORREF SelectedColour() const;

 private:
  void ChangeColour();
  void UseDefaultColours();
  QCheckBox* AddSwitch(int id, const char* caption, int32_t AppSettings::*field);

  AppSettings* settings_;
  Prompter* prompter_;
  std::vector<ColourItem> items_;
  QListWidget* list_;
  QWidget* sample_;
};
