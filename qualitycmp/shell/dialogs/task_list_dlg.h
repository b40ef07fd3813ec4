#pragma once
// "Task List": a list of comparisons, saved to and loaded from a task-list
// file, that Run works through unattended on the main dialog's session,
// writing each task's status into the list.

#include <QDialog>

#include "qualitycmp/core/task_list.h"
#include "qualitycmp/core/task_runner.h"

class Prompter;
class QComboBox;
class QPushButton;
class QTableWidget;
class QTimer;
class SablemereHost;

class CTaskListDlg : public QDialog {
 public:
  CTaskListDlg(SablemereHost* host, Prompter* prompter, QWidget* parent = nullptr);
  ~CTaskListDlg() override;

  const TaskListModel& Tasks() const { return tasks_; }
  bool Running() const { return runner_.Running(); }

  // Close: as Stop, then the dialog closes.
  void reject() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Add();
  void Delete();
  void Clear();
  void Run();
  void Stop();
  void Save();
  void Load();
  void Tick();
  // Back to idle: the timer off, Run shown, the list editable again.
  void ShowIdle();
  // The list view shows the rows of the model.
  void Refresh();

  SablemereHost* const host_;
  Prompter* const prompter_;
  TaskListModel tasks_;
  TaskRunner runner_;
  QTimer* timer_;
  QTableWidget* list_;
  QPushButton* run_;
  QPushButton* stop_;
  QComboBox* visualisation_;
  std::vector<QPushButton*> editButtons_;  // Add, Del, Clear, Load
};
