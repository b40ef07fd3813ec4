#pragma once
// "Add task": the two sources (as files, or as graph files saved from the
// graphs the main dialog built for them), the results file and the metrics
// of one task of the task list.

#include <QDialog>
#include <string>

#include "qualitycmp/core/task_list.h"

class Prompter;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class SablemereHost;

class CAddTaskDlg : public QDialog {
 public:
  CAddTaskDlg(SablemereHost* host, Prompter* prompter, QWidget* parent = nullptr);

  void accept() override;
  void reject() override;

  // Columns 0 to 5 of the task; the first stream is empty after Cancel.
  ComparisonTask Task() const;

 private:
  void ChooseFirstStream();
  void ChooseSecondStream();
  void ChooseCsvFile();
  void SaveGraph(int number);
  // A source the main dialog opened at once (auto-build clear): its path,
  // empty when it did not open.
  void FirstOpened(const std::string& file);
  void SecondOpened(const std::string& file);
  // Asks the main dialog to open a source now and hands back its path.
  void OpenNow(int number, const std::string& path);
  void RefreshEdits();

  SablemereHost* const host_;
  Prompter* const prompter_;
  std::string firstStream_, secondStream_, csvFile_, metrics_, firstGraph_, secondGraph_;
  bool autoBuild_ = true;

  QLineEdit* firstEdit_;
  QLineEdit* secondEdit_;
  QLineEdit* csvEdit_;
  QLineEdit* firstGraphEdit_;
  QLineEdit* secondGraphEdit_;
  QPushButton* chooseSecond_;
  QPushButton* viewFirstGraph_;
  QPushButton* viewSecondGraph_;
  QPushButton* saveFirstGraph_;
  QPushButton* saveSecondGraph_;
  QCheckBox* autoBuildCheck_;
  QTreeWidget* tree_;
};
