/*
 * Collects the two streams, the CSV file, the metrics and the optional graph files of one
 * comparison task, which Task() hands over once the dialog is accepted. With auto-build on,
 * choosing a stream only records its path. With it off, the stream is opened at once in the host's
 * session, and the name is recorded when the session's answer comes back to the UI thread.
 * FirstOpened and SecondOpened are where both ways meet: they store the name and enable the
 * buttons that have become usable. The edits are read-only views of the stored strings, refreshed
 * after each change.
 */
#include "qualitycmp/shell/dialogs/add_task_dlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/gui/control_id.h"
#include "platform/gui/prompter.h"
#include "qualitycmp/core/sablemere_session.h"
#include "qualitycmp/core/sablemere_settings.h"
#include "qualitycmp/core/source_extension.h"
#include "qualitycmp/shell/dialogs/metric_tree.h"
#include "qualitycmp/shell/dialogs/ok_cancel_row.h"
#include "qualitycmp/shell/dialogs/sablemere_host.h"
#include "qualitycmp/shell/dialogs/ui_thread.h"

namespace {

QLineEdit* ReadOnlyEdit(QWidget* parent, int id) {
  auto* edit = gui::Named(new QLineEdit(parent), id);
  edit->setReadOnly(true);
  return edit;
}

// In a dialog, Qt makes push buttons auto-default, so that Enter may press one of them; turning
// this off keeps Enter from opening a file chooser.
QPushButton* Button(const QString& text, QWidget* parent, int id, bool enabled = true) {
  auto* button = gui::Named(new QPushButton(text, parent), id);
  button->setAutoDefault(false);
  button->setEnabled(enabled);
  return button;
}

}  // namespace

CAddTaskDlg::CAddTaskDlg(SablemereHost* host, Prompter* prompter, QWidget* parent)
    : QDialog(parent), host_(host), prompter_(prompter) {
  gui::Named(this, 167);
  setWindowTitle(QStringLiteral("Add task"));
  const QString dots = QStringLiteral("...");
  firstEdit_ = ReadOnlyEdit(this, 1077);
  auto* chooseFirst = Button(dots, this, 1079);
  secondEdit_ = ReadOnlyEdit(this, 1078);
  // The second stream can be chosen only after the first, so its button waits for FirstOpened.
  chooseSecond_ = Button(dots, this, 1080, false);
  csvEdit_ = ReadOnlyEdit(this, 1081);
  auto* chooseCsv = Button(dots, this, 1082);
  tree_ = gui::Named(new QTreeWidget(this), 1069);
  tree_->setHeaderHidden(true);
  tree_->setRootIsDecorated(false);
  auto* selectAll = Button(QStringLiteral("Select all"), this, 1083);
  auto* deselectAll = Button(QStringLiteral("Deselect all"), this, 1084);
  autoBuildCheck_ = gui::Named(new QCheckBox(QStringLiteral("Auto-building graph"), this), 1066);
  // The box is set from the field before its signal is connected; from then on the field follows
  // the box.
  autoBuildCheck_->setChecked(autoBuild_);
  viewFirstGraph_ = Button(QStringLiteral("GRF"), this, 1085, false);
  viewSecondGraph_ = Button(QStringLiteral("GRF"), this, 1086, false);
  firstGraphEdit_ = ReadOnlyEdit(this, 1087);
  saveFirstGraph_ = Button(dots, this, 1088, false);
  secondGraphEdit_ = ReadOnlyEdit(this, 1089);
  saveSecondGraph_ = Button(dots, this, 1090, false);

  connect(chooseFirst, &QPushButton::clicked, this, &CAddTaskDlg::ChooseFirstStream);
  connect(chooseSecond_, &QPushButton::clicked, this, &CAddTaskDlg::ChooseSecondStream);
  connect(chooseCsv, &QPushButton::clicked, this, &CAddTaskDlg::ChooseCsvFile);
  connect(selectAll, &QPushButton::clicked, this, [this] { CheckAllMetrics(tree_, true); });
  connect(deselectAll, &QPushButton::clicked, this, [this] { CheckAllMetrics(tree_, false); });
  connect(autoBuildCheck_, &QCheckBox::toggled, this, [this](bool on) { autoBuild_ = on; });
  connect(viewFirstGraph_, &QPushButton::clicked, this, [this] { host_->ShowGraphView(1); });
  connect(viewSecondGraph_, &QPushButton::clicked, this, [this] { host_->ShowGraphView(2); });
  connect(saveFirstGraph_, &QPushButton::clicked, this, [this] { SaveGraph(1); });
  connect(saveSecondGraph_, &QPushButton::clicked, this, [this] { SaveGraph(2); });

  auto* files = new QGridLayout;
  int row = 0;
  // Each tuple fills one row with label, edit and button; the row number goes up only with the
  // last of the three.
  for (auto [label, edit, button] : {std::tuple{"First stream", firstEdit_, chooseFirst},
                                     std::tuple{"Second stream", secondEdit_, chooseSecond_},
                                     std::tuple{"CSV file", csvEdit_, chooseCsv}}) {
    files->addWidget(new QLabel(QString::fromLatin1(label), this), row, 0);
    files->addWidget(edit, row, 1);
    files->addWidget(button, row++, 2);
  }
  auto* metrics = new QGroupBox(QStringLiteral("Metrics"), this);
  auto* metricsLayout = new QVBoxLayout(metrics);
  metricsLayout->addWidget(tree_);
  auto* checkButtons = new QHBoxLayout;
  checkButtons->addWidget(selectAll);
  checkButtons->addWidget(deselectAll);
  metricsLayout->addLayout(checkButtons);
  auto* graphs = new QGridLayout;
  graphs->addWidget(autoBuildCheck_, 0, 0, 1, 4);
  graphs->addWidget(viewFirstGraph_, 1, 0);
  graphs->addWidget(firstGraphEdit_, 1, 1);
  graphs->addWidget(saveFirstGraph_, 1, 2);
  graphs->addWidget(viewSecondGraph_, 2, 0);
  graphs->addWidget(secondGraphEdit_, 2, 1);
  graphs->addWidget(saveSecondGraph_, 2, 2);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(files);
  layout->addWidget(metrics);
  layout->addLayout(graphs);
  layout->addLayout(OkCancelRow(this, 2));

  // The metric tree starts from the stored choice, so a new task offers the same metrics as the
  // settings.
  SablemereSettings stored;
  LoadSablemereSettings(&stored);
  FillMetricTree(tree_, host_->PluginFolder(), stored.metrics);
}

// A cancelled prompt changes nothing. Otherwise the buttons that depend on the first stream go
// off, and stay off until FirstOpened reports a name, which without auto-build happens only after
// the session has answered.
void CAddTaskDlg::ChooseFirstStream() {
  const QString path = prompter_->AskOpenFile(this, QStringLiteral(" Source 1 (*.*)"));
  if (path.isEmpty()) return;
  chooseSecond_->setEnabled(false);
  autoBuildCheck_->setEnabled(true);
  viewFirstGraph_->setEnabled(false);
  saveFirstGraph_->setEnabled(false);
  if (autoBuild_)
    FirstOpened(path.toStdString());
  else
    OpenNow(1, path.toStdString());
}

// An empty name means the stream did not open: it is stored all the same, which clears the edit,
// and the buttons stay as ChooseFirstStream left them.
void CAddTaskDlg::FirstOpened(const std::string& file) {
  firstStream_ = file;
  if (!firstStream_.empty()) {
    // Without auto-build the second source is opened now too, once the
    // first is open: its button then comes on as well.
    chooseSecond_->setEnabled(true);
    // The graph can be viewed or saved only if it was built now; with auto-build nothing has been
    // opened yet.
    viewFirstGraph_->setEnabled(!autoBuild_);
    saveFirstGraph_->setEnabled(!autoBuild_);
    // The choice is locked once a first stream is set, so both streams of a task are handled the
    // same way. Choosing the first stream again unlocks it.
    autoBuildCheck_->setEnabled(false);
  }
  RefreshEdits();
}

void CAddTaskDlg::ChooseSecondStream() {
  const QString path = prompter_->AskOpenFile(this, QStringLiteral(" Source 2 (*.*)"));
  if (path.isEmpty()) return;
  viewSecondGraph_->setEnabled(false);
  saveSecondGraph_->setEnabled(false);
  if (autoBuild_)
    SecondOpened(path.toStdString());
  else
    OpenNow(2, path.toStdString());
}

// As for the first stream, the graph buttons come on only for a stream that really was opened, and
// an empty name just clears the edit.
void CAddTaskDlg::SecondOpened(const std::string& file) {
  secondStream_ = file;
  if (!secondStream_.empty() && !autoBuild_) {
    viewSecondGraph_->setEnabled(true);
    saveSecondGraph_->setEnabled(true);
  }
  RefreshEdits();
}

// Asks the session to open the file, then posts a question behind that request to learn how it
// went. The name comes from the session's state rather than from the path asked for, so the dialog
// shows what the session really holds.
void CAddTaskDlg::OpenNow(int number, const std::string& path) {
  SablemereSession* session = host_->Session();
  if (number == 1)
    session->OpenFirstSource(path, SourceExtension(path), false);
  else
    session->OpenSecondSource(path, SourceExtension(path), false);
  // The posted function runs on the session's side, while widgets may be touched only on the UI
  // thread, so the answer is passed back through this wrapper.
  auto opened = ToUiThread<std::string>(this, [this, number](const std::string& file) {
    number == 1 ? FirstOpened(file) : SecondOpened(file);
  });
  session->Post([session, number, opened] {
    const SessionState state = session->State();
    opened(number == 1 ? state.file1 : state.file2);
  });
}

void CAddTaskDlg::ChooseCsvFile() {
  const QString path = prompter_->AskSaveFile(this, QStringLiteral(" CSV File (*.csv)"), QStringLiteral("csv"));
  if (path.isEmpty()) return;
  csvFile_ = path.toStdString();
  RefreshEdits();
}

// The old name is dropped before the save starts and the new one is set only when it succeeds.
// While it runs, and after a failure, the edit is empty and the task would carry no graph file for
// this stream.
void CAddTaskDlg::SaveGraph(int number) {
  const QString path = prompter_->AskSaveFile(this, QStringLiteral(" Graph file (*.grf)"), QStringLiteral("grf"));
  if (path.isEmpty()) return;
  std::string& graph = number == 1 ? firstGraph_ : secondGraph_;
  graph.clear();
  RefreshEdits();
  // The reply comes after this method may have returned, so it keeps its own copy of the path and
  // picks the field again by number.
  auto saved = ToUiThread<HRESULT>(this, [this, number, file = path.toStdString()](HRESULT hr) {
    if (FAILED(hr)) return;
    (number == 1 ? firstGraph_ : secondGraph_) = file;
    RefreshEdits();
  });
  host_->Session()->SaveSourceGraph(number, path.toStdString(), saved);
}

void CAddTaskDlg::RefreshEdits() {
  firstEdit_->setText(QString::fromStdString(firstStream_));
  secondEdit_->setText(QString::fromStdString(secondStream_));
  csvEdit_->setText(QString::fromStdString(csvFile_));
  firstGraphEdit_->setText(QString::fromStdString(firstGraph_));
  secondGraphEdit_->setText(QString::fromStdString(secondGraph_));
}

// The dialog closes only with both streams, a CSV file and at least one metric; the graph files
// are optional. The metric list has the form ;PSNR; with six characters, so one of two characters
// or fewer has no room for a name between its semicolons.
void CAddTaskDlg::accept() {
  metrics_ = CheckedMetrics(tree_);
  if (firstStream_.empty() || secondStream_.empty() || csvFile_.empty() || metrics_.size() <= 2) {
    prompter_->Message(this, QStringLiteral("Not all parameters are selected!"), QStringLiteral("Can't add task"),
                       MessageIcon::kWarning);
    // The dialog stays open with all its entries, so the user can add what is missing.
    return;
  }
  QDialog::accept();
}

// An accepted task always has a first stream, so an empty one in Task() marks a cancelled dialog.
// Escape and the window's close button come through here too.
void CAddTaskDlg::reject() {
  firstStream_.clear();
  QDialog::reject();
}

// To be called after the dialog has closed: the metrics are read from the tree only in accept(),
// so before that the task would lack the current choice.
ComparisonTask CAddTaskDlg::Task() const {
  ComparisonTask task;
  task.firstStream = firstStream_;
  task.secondStream = secondStream_;
  task.csvFile = csvFile_;
  task.metrics = metrics_;
  task.firstGraph = firstGraph_;
  task.secondGraph = secondGraph_;
  return task;
}
