#include "analyser/shell/analyzer_dlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <initializer_list>

#include "analyser/shell/element_view.h"
#include "analyser/shell/hex_dlg.h"
#include "analyser/shell/interliving_dlg.h"
#include "analyser/shell/pictures.h"
#include "analyser/shell/report_dlg.h"
#include "analyser/shell/search_dlg.h"
#include "analyser/shell/stream_info.h"
#include "analyser/shell/stream_tree.h"
#include "analyser/shell/unreadable_file.h"
#include "analyser/shell/window_placement.h"

namespace {

const QString kCaption = QStringLiteral("Veloran Tenvara");
const QString kProgressCaption = QStringLiteral("Parsing progress");
constexpr int kProgressPeriodMs = 100;
// The view fills itself while parsing once this many elements exist.
constexpr int64_t kFirstFillCount = 100;
// The command-line file opens this long after the window first shows.
constexpr int kFirstOpenDelayMs = 400;

}  // namespace

CAnalyzerDlg::CAnalyzerDlg(const QString& pendingFile, std::unique_ptr<Prompter> prompter, QWidget* parent)
    : QWidget(parent),
      prompter_(prompter ? std::move(prompter) : std::make_unique<QtPrompter>()),
      pendingFile_(pendingFile),
      worker_(this) {
  setWindowTitle(kCaption);
  setWindowIcon(ProgramIcon());
  setAcceptDrops(true);
  CreateControls();
  ConnectCommands();
  ShowParseState(ParseState::kNoFile);
  RestorePlacement();

  progressTimer_.setInterval(kProgressPeriodMs);
  connect(&progressTimer_, &QTimer::timeout, this, &CAnalyzerDlg::OnProgressTimer);
  // Keys and the wheel act wherever the focus is in this window.
  qApp->installEventFilter(this);
}

CAnalyzerDlg::~CAnalyzerDlg() {
  qApp->removeEventFilter(this);
  // The tool dialogs go while the store and the prompter they use still exist.
  delete timesDlg_;
  delete reportDlg_;
  delete hexDlg_;
  delete findDlg_;
  worker_.Stop();
  // The elements go before the session that made them.
  store_.Clear();
}

std::unique_ptr<CFileInputSource> CAnalyzerDlg::MakeSource() const { return std::make_unique<CFileInputSource>(); }

void CAnalyzerDlg::OpenStream(const QString& path) {
  if (opening_) return;
  const ParseState before = state_ == ParseState::kParsing ? ParseState::kPaused : state_;
  StopParsing();
  if (before != state_) ShowParseState(before);

  // A file that cannot be opened (missing, unreadable, or a folder, FIFO or
  // device, which are refused unread) changes nothing but says why.
  if (path.isEmpty()) return;
  auto source = MakeSource();
  if (FAILED(source->Open(QFile::encodeName(path).toStdString()))) {
    prompter_->Message(this, CantOpenFileMessage(path), QStringLiteral("Error"), MessageIcon::kError);
    return;
  }

  opening_ = true;
  stateBeforeOpen_ = before;
  openingPath_ = path;
  openingSource_ = std::move(source);
  openingSession_ = std::make_unique<CAnalysisSession>();
  stopButton_->setEnabled(false);
  startButton_->setEnabled(false);
  // The format probes and a multiplex's pre-scan read up to megabytes: the
  // worker runs them while the window stays live.
  const HRESULT started = worker_.Start(
      [session = openingSession_.get(), source = openingSource_.get(), store = &store_](std::stop_token stop) {
        return session->Open(source, store, stop);
      },
      [this](HRESULT result) { OpenFinished(result); });
  if (FAILED(started)) DropOpening();
}

void CAnalyzerDlg::DropOpening() {
  openingSession_.reset();
  openingSource_.reset();
  openingPath_.clear();
  opening_ = false;
  ShowParseState(stateBeforeOpen_);
}

void CAnalyzerDlg::OpenFinished(HRESULT result) {
  if (FAILED(result)) {
    DropOpening();
    view_->ScrollTo(view_->FirstIndex(), true);
    prompter_->Message(this, QStringLiteral("Can`t detect stream format!"), QStringLiteral("Error"),
                       MessageIcon::kError);
    return;
  }
  // The new file replaces the old one: its elements go first, then the
  // session that made them, then its source. A search of the old elements
  // ends; the HEX viewer of the old file goes (the Find dialog stays).
  findDlg_->CancelSearch();
  store_.Clear();
  DestroyToolDialogsOfFile();
  session_ = std::move(openingSession_);
  source_ = std::move(openingSource_);
  const QString path = openingPath_;
  openingPath_.clear();
  opening_ = false;

  view_->Reset();
  view_->LoadKindPictures();
  viewFilled_ = false;
  setWindowTitle(kCaption + QStringLiteral(" - ") + path);
  progressGroup_->setTitle(kProgressCaption);
  progressBar_->setValue(0);
  streamTree_->Clear();
  overhead_.clear();
  filePath_ = path;
  fileSize_ = source_->GetSize();
  pathEdit_->setText(path);
  pathEdit_->setReadOnly(true);
  UpdateInfoText();
  UpdateScrollBar();
  StartParsing();
}

// The dialogs that show the old file's elements go with them; the Find
// dialog stays.
void CAnalyzerDlg::DestroyToolDialogsOfFile() {
  // Later: a dialog may be showing a message box of its own right now.
  for (QWidget* dialog : std::initializer_list<QWidget*>{hexDlg_, reportDlg_, timesDlg_}) {
    if (!dialog) continue;
    dialog->hide();
    dialog->deleteLater();
  }
  hexDlg_ = nullptr;
  reportDlg_ = nullptr;
  timesDlg_ = nullptr;
}

HRESULT CAnalyzerDlg::StartParsing() {
  StopParsing();
  if (!session_ || !session_->IsOpen()) return E_UNEXPECTED;
  progressTimer_.start();
  const HRESULT started = worker_.Start([session = session_.get()](std::stop_token stop) { return session->Parse(stop); },
                                        [this](HRESULT result) { ParseFinished(result); });
  if (FAILED(started)) {
    // No worker: the parse stays paused, and says why.
    progressTimer_.stop();
    progressGroup_->setTitle(kProgressCaption + QStringLiteral(" ( error )"));
    ShowParseState(ParseState::kPaused);
    return started;
  }
  ShowParseState(ParseState::kParsing);
  return S_OK;
}

void CAnalyzerDlg::ParseFinished(HRESULT result) {
  // The end of the file completes the parse; a read error, a unit the
  // buffer cannot hold or a file cut short ends it as failed, never as
  // complete.
  const bool failed = FAILED(result);
  // A file cut short shows the size that was actually read.
  if (result == CAnalysisSession::kInputEndedEarly && session_) fileSize_ = session_->BytesParsed();
  if (!failed) progressBar_->setValue(element_view::kScrollRange);
  progressGroup_->setTitle(kProgressCaption + (failed ? QStringLiteral(" ( error )") : QStringLiteral(" ( complete )")));
  ShowParseState(failed ? ParseState::kFailed : ParseState::kComplete);
  StopParsing();
  if (source_) source_->Close();
}

bool CAnalyzerDlg::StopParsing() {
  const bool stopped = worker_.Stop();
  if (opening_ && stopped) DropOpening();
  view_->FillRows(view_->FirstIndex());
  view_->Paint();
  UpdateScrollBar();
  // The tree is built by the first stop that finds a stream; later stops
  // apply its check boxes to the elements parsed since.
  if (session_ && !filePath_.isEmpty()) {
    if (streamTree_->IsBuilt()) ApplyTreeChecks();
    else streamTree_->Build(store_, session_->GetStreamKind());
    UpdateOverheadText();
  }
  UpdateInfoText();
  progressTimer_.stop();
  // Over the tool windows again (the headless test platform cannot stack).
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) raise();
  return stopped;
}

void CAnalyzerDlg::OnProgressTimer() {
  if (!session_) return;
  const int permille = ProgressPerMille(session_->BytesParsed(), fileSize_);
  progressBar_->setValue(permille);
  if (state_ == ParseState::kParsing && permille > 0)
    progressGroup_->setTitle(QString::asprintf("Parsing progress ( %3.1f %% )", permille * 0.1));
  if (!viewFilled_ && store_.Count() > kFirstFillCount) {
    view_->LoadKindPictures();
    view_->FillRows(0);
    view_->Paint();
    viewFilled_ = true;
  }
  UpdateInfoText();
  UpdateScrollBar();
}

void CAnalyzerDlg::UpdateOverheadText() {
  if (!session_) return;
  if (std::optional<std::string> text = OverheadText(store_, streamTree_->Table(), session_->BytesParsed()))
    overhead_ = std::move(*text);
}

void CAnalyzerDlg::UpdateInfoText() {
  if (filePath_.isEmpty() || !session_) {
    infoEdit_->clear();
    return;
  }
  infoEdit_->setPlainText(
      QString::fromStdString(StreamInfoText(fileSize_, session_->GetStreamTypeName(), overhead_, store_.Count())));
}

void CAnalyzerDlg::UpdateScrollBar() {
  const int64_t count = store_.Count();
  const int page = element_view::ScrollBarPage(view_->PaintedRows(), count);
  scrollBar_->setRange(0, element_view::kScrollRange - page);
  scrollBar_->setPageStep(page);
  scrollBar_->setValue(element_view::ScrollBarPosition(view_->FirstIndex(), count));
}

void CAnalyzerDlg::ShowParseState(ParseState state) {
  state_ = state;
  // Stop and Start share one place: Stop while parsing (and before any file,
  // disabled), Start while paused; both disabled once the parse has ended.
  switch (state) {
    case ParseState::kNoFile:
      stopButton_->setVisible(true);
      startButton_->setVisible(false);
      stopButton_->setEnabled(false);
      startButton_->setEnabled(false);
      break;
    case ParseState::kParsing:
    case ParseState::kPaused:
      stopButton_->setVisible(state == ParseState::kParsing);
      startButton_->setVisible(state == ParseState::kPaused);
      stopButton_->setEnabled(true);
      startButton_->setEnabled(true);
      break;
    case ParseState::kComplete:
    case ParseState::kFailed:
      stopButton_->setEnabled(false);
      startButton_->setEnabled(false);
      break;
  }
}

void CAnalyzerDlg::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!firstShow_ || event->spontaneous()) return;
  firstShow_ = false;
  setFocus();
  // The window shows first; the command-line file follows, without holding
  // up the first paint.
  QTimer::singleShot(kFirstOpenDelayMs, this, &CAnalyzerDlg::OnFirstShow);
}

bool CAnalyzerDlg::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  // A window manager frames the window some time after it shows, and says
  // so by moving or resizing it: only then can the stored outer size become
  // the frame's. Resizing the client to the stored size instead would grow
  // the window by its frame on every start.
  if (frameAwaited_) {
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::WindowActivate:
        FitRestoredFrame();
        break;
      default:
        break;
    }
  }
  return handled;
}

void CAnalyzerDlg::OnFirstShow() {
  view_->LoadKindPictures();
  if (!pendingFile_.isEmpty()) OpenStream(pendingFile_);
}

void CAnalyzerDlg::closeEvent(QCloseEvent* event) {
  StopParsing();
  SaveWindowPlacement(frameGeometry());
  event->accept();
}
