/*
 * Runs a list of comparison tasks from a timer and shows their state in a table. The model tasks_
 * holds the truth: the buttons and the runner work on it, and Refresh() copies it into the table.
 * Run() starts the runner and the timer, Tick() moves the runner on, and ShowIdle() restores the
 * buttons once the runner has ended or Stop() was called. Between Run() and ShowIdle() the editing
 * buttons are off, because the runner works on the same model.
 */
#include "qualitycmp/shell/dialogs/task_list_dlg.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/gui/control_id.h"
#include "platform/gui/prompter.h"
#include "qualitycmp/shell/dialogs/add_task_dlg.h"
#include "qualitycmp/shell/dialogs/sablemere_host.h"

namespace {

// Milliseconds between two ticks of a run; the table can lag behind the runner by about this long.
constexpr int kTickMs = 100;
// Columns 0 to 5 hold the task itself, and these two hold what the run made of it.
constexpr int kStatusColumn = 6, kReasonColumn = 7;
const QString kTaskFileFilter = QStringLiteral(" TXT File (*.txt)");

}  // namespace

CTaskListDlg::CTaskListDlg(SablemereHost* host, Prompter* prompter, QWidget* parent)
    : QDialog(parent), host_(host), prompter_(prompter), runner_(host->Session(), &tasks_) {
  // The runner was handed the address of tasks_ above; tasks_ is declared before runner_, so it is
  // built first and destroyed last. Keep that order.
  gui::Named(this, 166);
  setWindowTitle(QStringLiteral("Task List"));
  timer_ = new QTimer(this);
  timer_->setInterval(kTickMs);
  connect(timer_, &QTimer::timeout, this, &CTaskListDlg::Tick);

  list_ = gui::Named(new QTableWidget(0, TaskListModel::kColumns, this), 1058);
  QStringList titles;
  for (const char* title : TaskListModel::Titles()) titles << QString::fromLatin1(title);
  list_->setHorizontalHeaderLabels(titles);
  for (int column = 0; column < TaskListModel::kColumns; ++column)
    list_->setColumnWidth(column, column == kStatusColumn ? 60 : column == kReasonColumn ? 300 : 100);
  list_->horizontalHeader()->setSectionsMovable(true);
  list_->verticalHeader()->hide();
  list_->setShowGrid(true);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The table has the focus when a row is selected, so its key presses are caught on the way in by
  // eventFilter().
  list_->installEventFilter(this);

  auto button = [this](const QString& text, int id) {
    auto* b = gui::Named(new QPushButton(text, this), id);
    // An auto-default button would take over Enter while it has the focus; this way Enter stays
    // with Run.
    b->setAutoDefault(false);
    return b;
  };
  run_ = button(QStringLiteral("Run"), 1);
  run_->setDefault(true);
  stop_ = button(QStringLiteral("Stop"), 6);
  stop_->hide();
  auto* close = button(QStringLiteral("Close"), 2);
  auto* add = button(QStringLiteral("Add"), 3);
  auto* del = button(QStringLiteral("Del"), 4);
  auto* clear = button(QStringLiteral("Clear"), 5);
  auto* save = button(QStringLiteral("Save"), 7);
  auto* load = button(QStringLiteral("Load"), 8);
  // Save is not among them: it only reads the model, so it stays usable during a run.
  editButtons_ = {add, del, clear, load};
  visualisation_ = gui::Named(new QComboBox(this), 1085);
  visualisation_->addItems({QStringLiteral("No visualisation"), QStringLiteral("No result window"),
                            QStringLiteral("Comparison"), QStringLiteral("Subtraction")});
  visualisation_->setCurrentIndex(host_->VisualisationMode());

  connect(run_, &QPushButton::clicked, this, &CTaskListDlg::Run);
  connect(stop_, &QPushButton::clicked, this, &CTaskListDlg::Stop);
  connect(close, &QPushButton::clicked, this, &CTaskListDlg::reject);
  connect(add, &QPushButton::clicked, this, &CTaskListDlg::Add);
  connect(del, &QPushButton::clicked, this, &CTaskListDlg::Delete);
  connect(clear, &QPushButton::clicked, this, &CTaskListDlg::Clear);
  connect(save, &QPushButton::clicked, this, &CTaskListDlg::Save);
  connect(load, &QPushButton::clicked, this, &CTaskListDlg::Load);
  // activated comes only from a choice by the user, so setting the index in code does not call
  // back into the host.
  connect(visualisation_, &QComboBox::activated, this, [this](int index) { host_->SetVisualisationMode(index); });

  auto* group = new QGroupBox(QStringLiteral("Visualization"), this);
  (new QVBoxLayout(group))->addWidget(visualisation_);
  auto* side = new QVBoxLayout;
  for (QPushButton* b : {run_, stop_, add, del, clear, save, load}) side->addWidget(b);
  side->addWidget(group);
  side->addStretch();
  side->addWidget(close);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(list_, 1);
  layout->addLayout(side);
  resize(1100, 320);
}

CTaskListDlg::~CTaskListDlg() {
  // Covers a dialog destroyed without reject(): the run is ended while the model it works on still
  // exists.
  if (runner_.Running()) runner_.Stop();
}

void CTaskListDlg::Add() {
  CAddTaskDlg dialog(host_, prompter_, this);
  dialog.exec();
  // The model takes only a whole task: Cancel leaves the first stream empty.
  tasks_.Add(dialog.Task());
  Refresh();
}

void CTaskListDlg::Delete() {
  tasks_.Delete(list_->currentRow());
  Refresh();
}

void CTaskListDlg::Clear() {
  tasks_.Clear();
  Refresh();
}

void CTaskListDlg::Run() {
  runner_.Start();
  // If the runner did not start, the dialog stays idle, with the timer off and the buttons as they
  // were.
  if (!runner_.Running()) return;
  // Rows must not move under the runner.
  for (QPushButton* b : editButtons_) b->setEnabled(false);
  visualisation_->setEnabled(false);
  run_->hide();
  stop_->show();
  timer_->start();
}

// Also called with no run on, when ShowIdle() merely sets the idle state again; reject() relies on
// that.
void CTaskListDlg::Stop() {
  if (runner_.Running()) runner_.Stop();
  ShowIdle();
}

void CTaskListDlg::reject() {
  // Escape and the window's close button arrive here as well, so no way of closing the dialog
  // leaves a run going.
  Stop();
  QDialog::reject();
}

void CTaskListDlg::ShowIdle() {
  timer_->stop();
  visualisation_->setEnabled(true);
  for (QPushButton* b : editButtons_) b->setEnabled(true);
  stop_->hide();
  run_->show();
}

void CTaskListDlg::Tick() {
  // The statuses are copied before the runner moves on, because the model keeps no record of what
  // changed.
  std::vector<std::string> before;
  for (const auto& task : tasks_.Tasks()) before.push_back(task.status);
  runner_.Tick();
  for (int row = 0; row < tasks_.Count(); ++row) {
    const ComparisonTask& task = tasks_.Task(row);
    // Only a task that began running in this tick passes. If row 0 finishes while row 1 starts,
    // only row 1 sets the start folders; on the next tick row 1 was already running and is
    // skipped.
    if (task.status != kTaskRunning || before[static_cast<size_t>(row)] == kTaskRunning) continue;
    host_->SetPathFolder(1, task.firstStream);
    host_->SetPathFolder(2, task.secondStream);
  }
  Refresh();
  // The runner can end by itself within the tick; the table already has the last statuses by now.
  if (!runner_.Running()) ShowIdle();
}

void CTaskListDlg::Save() {
  // An empty list asks for no file name and writes nothing.
  if (tasks_.Count() == 0) return;
  const QString path = prompter_->AskSaveFile(this, kTaskFileFilter, QStringLiteral("txt"));
  if (path.isEmpty()) return;
  if (!WriteTaskListFile(path.toStdString(), tasks_.Tasks()))
    prompter_->Message(this, QStringLiteral("Can't save file!"), QStringLiteral("Error"), MessageIcon::kError);
}

void CTaskListDlg::Load() {
  const QString path = prompter_->AskOpenFile(this, kTaskFileFilter);
  if (path.isEmpty()) return;
  // Cleared only once a file was chosen, so backing out of the prompt keeps the present list.
  tasks_.Clear();
  // Tasks naming a missing source are left out without a word.
  for (const auto& task : ReadTaskListFile(path.toStdString()).tasks) tasks_.Add(task);
  Refresh();
}

void CTaskListDlg::Refresh() {
  // Surplus rows go together with their items; new rows start without items and get them below.
  list_->setRowCount(tasks_.Count());
  for (int row = 0; row < tasks_.Count(); ++row) {
    for (int column = 0; column < TaskListModel::kColumns; ++column) {
      const QString text = QString::fromStdString(tasks_.Cell(row, column));
      QTableWidgetItem* item = list_->item(row, column);
      if (!item) list_->setItem(row, column, item = new QTableWidgetItem);
      // During a run this method is called on every tick, so cells whose text is unchanged are
      // left alone. Items are reused rather than replaced, which keeps the selected row selected.
      if (item->text() == text) continue;
      item->setText(text);
      // A long reason is read whole in its tip.
      if (column == kReasonColumn) item->setToolTip(text);
    }
  }
}

bool CTaskListDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched != list_ || event->type() != QEvent::KeyPress ||
      static_cast<QKeyEvent*>(event)->key() != Qt::Key_Delete)
    return QDialog::eventFilter(watched, event);
  const int mark = list_->currentRow();
  // The key follows the same rule as the Del button, which is disabled during a run: no row may go
  // while the runner uses the list.
  if (mark >= 0 && !runner_.Running()) {
    // The model answers with the row to mark next, negative when there is none to mark.
    const int newMark = tasks_.DeleteKey(mark);
    Refresh();
    if (newMark >= 0) list_->setCurrentCell(newMark, 0);
  }
  // Delete is swallowed even when no row was removed, so the table never handles it itself.
  return true;
}
