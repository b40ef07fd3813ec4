/*
 * Collects a file name and the wanted sections, then drives a slice writer from a timer so that
 * the dialog stays responsive. OK starts the writer and the timer; each tick writes for a short
 * while and refreshes the caption until the writer reports success or failure. Finishing, failing
 * and cancelling go through one shared step, which stops the timer, restores the cursor and sends
 * the closing signal; destroying the dialog midway restores the cursor alone.
 */
#include "analyser/shell/save_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <initializer_list>

#include "analyser/shell/control_id.h"
#include "analyser/shell/prompter.h"

namespace {

// How long the slices of one timer tick run before the window paints again.
constexpr qint64 kSliceTimeMs = 30;

}  // namespace

CSaveDlg::CSaveDlg(const QString& path, SaveContents contents, const CElementStore* store, Prompter* prompter,
                   QWidget* parent)
    : QDialog(parent), contents_(std::move(contents)), store_(store), prompter_(prompter) {
  setObjectName(QStringLiteral("id_164"));
  setWindowTitle(QStringLiteral("Save"));

  auto* fileGroup = new QGroupBox(QStringLiteral("FileName"), this);
  path_ = Named(new QLineEdit(path, fileGroup), 1036);
  path_->setReadOnly(true);
  path_->setMinimumWidth(320);
  browse_ = Named(new QPushButton(QStringLiteral("..."), fileGroup), 1041);
  browse_->setAutoDefault(false);
  browse_->setFixedWidth(30);
  auto* file = new QHBoxLayout(fileGroup);
  file->addWidget(path_, 1);
  file->addWidget(browse_);

  auto* saveGroup = new QGroupBox(QStringLiteral("Save"), this);
  streamInfo_ = Named(new QCheckBox(QStringLiteral("Stream info"), saveGroup), 1028);
  programTree_ = Named(new QCheckBox(QStringLiteral("Program tree"), saveGroup), 1029);
  visiblePackets_ = Named(new QCheckBox(QStringLiteral("Visible packets"), saveGroup), 1027);
  report_ = Named(new QCheckBox(QStringLiteral("Report"), saveGroup), 1030);
  const SaveSections defaults;
  streamInfo_->setChecked(defaults.streamInfo);
  programTree_->setChecked(defaults.programTree);
  visiblePackets_->setChecked(defaults.visiblePackets);
  report_->setChecked(defaults.report);
  auto* boxes = new QVBoxLayout(saveGroup);
  for (QCheckBox* box : {streamInfo_, programTree_, visiblePackets_, report_}) boxes->addWidget(box);

  ok_ = Named(new QPushButton(QStringLiteral("OK"), this), 3);
  cancel_ = Named(new QPushButton(QStringLiteral("Cancel"), this), 2);
  ok_->setDefault(true);
  cancel_->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(fileGroup);
  layout->addWidget(saveGroup);
  layout->addLayout(buttons);

  connect(browse_, &QPushButton::clicked, this, &CSaveDlg::OnBrowse);
  connect(ok_, &QPushButton::clicked, this, &CSaveDlg::accept);
  connect(cancel_, &QPushButton::clicked, this, &CSaveDlg::reject);
  // With interval 0 the timer fires each time the event loop has handled its waiting events, so
  // painting and a click on Cancel get their turn between ticks.
  sliceTimer_.setInterval(0);
  connect(&sliceTimer_, &QTimer::timeout, this, &CSaveDlg::WriteSlices);
}

QString CSaveDlg::Path() const { return path_->text(); }

SaveSections CSaveDlg::Sections() const {
  SaveSections s;
  s.streamInfo = streamInfo_->isChecked();
  s.programTree = programTree_->isChecked();
  s.visiblePackets = visiblePackets_->isChecked();
  s.report = report_->isChecked();
  return s;
}

void CSaveDlg::OnBrowse() {
  const QString chosen = prompter_->AskSaveFile(this, QStringLiteral("Text file (*.txt)"), QStringLiteral("txt"));
  // An empty answer means the choice was cancelled, and the old path stays.
  if (!chosen.isEmpty()) path_->setText(chosen);
}

CSaveDlg::~CSaveDlg() {
  // The writer removes an unfinished file; the window may be going, so no
  // signal goes out now.
  if (busy_) QApplication::restoreOverrideCursor();
}

void CSaveDlg::accept() {
  // accept() is a public slot, so a call during writing can arrive even though the OK button is
  // disabled then.
  if (writer_.IsWriting()) return;
  // Sent before Start, which already reads the element count and makes the report. A failed start
  // sends writingEnded itself, since EndWriting is not reached on that path.
  emit writingStarted();
  if (!writer_.Start(QFile::encodeName(Path()).toStdString(), Sections(), contents_, *store_)) {
    emit writingEnded();
    prompter_->Message(this, QStringLiteral("Can't save file!"), QCoreApplication::applicationName(),
                       MessageIcon::kWarning);
    return;
  }
  // Comes after Start so that the caption shows the progress of the new file and not that of an
  // earlier one.
  ShowWriting(true);
  sliceTimer_.start();
}

void CSaveDlg::WriteSlices() {
  // Slices for a few tens of milliseconds, then the window paints again.
  QElapsedTimer spent;
  spent.start();
  // Begins as kMore so that the loop is entered. The time is checked only between slices, so a
  // tick can overrun the limit by the length of one slice.
  SaveTextWriter::Step step = SaveTextWriter::Step::kMore;
  while (step == SaveTextWriter::Step::kMore && spent.elapsed() < kSliceTimeMs) step = writer_.WriteSlice();
  if (step == SaveTextWriter::Step::kMore) {
    ShowWriting(true);
    return;
  }
  // Must come before the message below: a message box runs its own event loop, in which a live
  // timer would go on calling this method.
  EndWriting();
  if (step == SaveTextWriter::Step::kFailed) {
    prompter_->Message(this, QStringLiteral("Can't save file!"), QCoreApplication::applicationName(),
                       MessageIcon::kWarning);
    return;
  }
  // The base version closes the dialog; this class's own accept() would start writing the file
  // again.
  QDialog::accept();
}

void CSaveDlg::reject() {
  // EndWriting is skipped when nothing is being written, so that no writingEnded goes out without
  // its writingStarted.
  if (writer_.IsWriting()) EndWriting();
  QDialog::reject();
}

void CSaveDlg::EndWriting() {
  sliceTimer_.stop();
  writer_.Abandon();  // nothing once the file is closed
  ShowWriting(false);
  emit writingEnded();
}

void CSaveDlg::ShowWriting(bool writing) {
  // Qt keeps override cursors on a stack. This runs on every tick, so busy_ makes sure that one
  // cursor is set and one restored per writing.
  if (writing && !busy_) QApplication::setOverrideCursor(Qt::BusyCursor);
  if (!writing && busy_) QApplication::restoreOverrideCursor();
  busy_ = writing;
  // Per mille times 0.1 is per cent with one decimal: 425 shows as 42.5.
  setWindowTitle(writing ? QString::asprintf("Save ( %3.1f %% )", writer_.ProgressPerMille() * 0.1)
                         : QStringLiteral("Save"));
  // Cancel is left out of the list because it must stay usable while the file is written.
  for (QWidget* control :
       std::initializer_list<QWidget*>{ok_, browse_, streamInfo_, programTree_, visiblePackets_, report_})
    control->setEnabled(!writing);
}
