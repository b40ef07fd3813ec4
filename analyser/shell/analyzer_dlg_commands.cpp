// The main window's commands: buttons, the list's popup menu, keys, the
// wheel and the scroll bar, dropped files, the typed path, and the goto
// slots through which the tool dialogs point the list at an element.

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QUrl>
#include <QWheelEvent>

#include "analyser/shell/about_dlg.h"
#include "analyser/shell/analyzer_dlg.h"
#include "analyser/shell/element_view.h"
#include "analyser/shell/help.h"
#include "analyser/shell/hex_dlg.h"
#include "analyser/shell/menu_resources.h"
#include "analyser/shell/search_dlg.h"
#include "analyser/shell/stream_tree.h"
#include "analyser/shell/text_dlg.h"

void CAnalyzerDlg::ConnectCommands() {
  connect(openButton_, &QToolButton::clicked, this, &CAnalyzerDlg::OnOpen);
  connect(restartButton_, &QToolButton::clicked, this, &CAnalyzerDlg::OnRestart);
  connect(exitButton_, &QToolButton::clicked, this, &QWidget::close);
  connect(findButton_, &QToolButton::clicked, this, &CAnalyzerDlg::OnFind);
  connect(hexButton_, &QToolButton::clicked, this, &CAnalyzerDlg::OnHex);
  connect(saveButton_, &QToolButton::clicked, this, &CAnalyzerDlg::OnSave);
  connect(reportButton_, &QToolButton::clicked, this, &CAnalyzerDlg::OnReport);
  connect(timesButton_, &QToolButton::clicked, this, &CAnalyzerDlg::OnTimes);

  // The Find dialog lives as long as the window, hidden until asked for. Its
  // matches arrive queued, as a posted message would; every scroll of the
  // list moves where its next text search starts.
  findDlg_ = new CSearchDlg(prompter_.get(), this);
  connect(findDlg_, &CSearchDlg::searchResult, this, &CAnalyzerDlg::OnGotoSearchResult, Qt::QueuedConnection);
  connect(this, &CAnalyzerDlg::viewScrolled, findDlg_, &CSearchDlg::SetStartIndex);

  connect(stopButton_, &QPushButton::clicked, this, &CAnalyzerDlg::OnStop);
  connect(startButton_, &QPushButton::clicked, this, &CAnalyzerDlg::OnStart);
  connect(showAllButton_, &QPushButton::clicked, this, &CAnalyzerDlg::OnShowAll);
  connect(hideAllButton_, &QPushButton::clicked, this, &CAnalyzerDlg::OnHideAll);
  connect(openAllButton_, &QPushButton::clicked, this, &CAnalyzerDlg::OnOpenAll);
  connect(closeAllButton_, &QPushButton::clicked, this, &CAnalyzerDlg::OnCloseAll);
  // A click on the tree applies its check boxes a moment later.
  streamTree_ = new CStreamTree(tree_, this);
  connect(streamTree_, &CStreamTree::checksClicked, this, &CAnalyzerDlg::ApplyTreeChecks);

  // A typed path opens when Return is pressed, not at every keystroke; once a
  // file is open the field only shows its path.
  connect(pathEdit_, &QLineEdit::returnPressed, this, [this] {
    if (!pathEdit_->isReadOnly() && !pathEdit_->text().isEmpty()) OpenStream(pathEdit_->text());
  });

  connect(scrollBar_, &QScrollBar::actionTriggered, this, &CAnalyzerDlg::OnScrollBarAction);
  connect(view_, &CElementView::positionChanged, this, &CAnalyzerDlg::UpdateScrollBar);
  connect(view_, &CElementView::menuCommand, this, &CAnalyzerDlg::OnMenuCommand);

  // The window's own context menu stands in for the system menu.
  auto* about = new QAction(QStringLiteral("&About Tanvore..."), this);
  about->setObjectName(QStringLiteral("id_16"));
  connect(about, &QAction::triggered, this, &CAnalyzerDlg::OnAbout);
  addAction(about);
  setContextMenuPolicy(Qt::ActionsContextMenu);
}

void CAnalyzerDlg::OnOpen() {
  const QString path = prompter_->AskOpenFile(this, QStringLiteral("Stream (*)"));
  if (!path.isEmpty()) OpenStream(path);
}

void CAnalyzerDlg::OnRestart() {
  if (!filePath_.isEmpty()) OpenStream(QString(filePath_));
}

void CAnalyzerDlg::OnStop() {
  ShowParseState(ParseState::kPaused);
  StopParsing();
  view_->Paint();
  UpdateScrollBar();
}

void CAnalyzerDlg::OnStart() {
  StartParsing();
  view_->Paint();
  UpdateScrollBar();
}

void CAnalyzerDlg::OnOpenAll() {
  view_->OpenAll();
  ReanchorView();
  UpdateScrollBar();
}

void CAnalyzerDlg::OnCloseAll() {
  view_->CloseAll();
  ReanchorView();
  UpdateScrollBar();
}

void CAnalyzerDlg::ReanchorView() {
  view_->ScrollTo(view_->FirstIndex(), true);
  if (view_->PaintedRows() == 0) ReanchorFromScrollBar();
}

// The list shows nothing from its first element on (the elements there were
// hidden or closed): it moves to where the scroll bar stands.
void CAnalyzerDlg::ReanchorFromScrollBar() {
  const int64_t count = store_.Count();
  if (view_->IsAnimating() || count <= 0) return;
  const int position = scrollBar_->value();
  view_->ScrollTo(element_view::ThumbTarget(position, count), true);
  view_->ClearHighlights();
  AfterScroll(position);
}

void CAnalyzerDlg::OnMenuCommand(int command, qint64 element) {
  if (filePath_.isEmpty() || element < 0) return;
  switch (command) {
    case kCmdShowAll:
      OnShowAll();
      break;
    case kCmdTextViewer:
      CTextDlg::ShowElement(this, store_, element);
      break;
    case kCmdViewHex:
      OnViewInHex(element);
      break;
    case kCmdShowTypeOnly:
    case kCmdShowType:
    case kCmdHideType:
    case kCmdOpenType:
    case kCmdCloseType:
      OnTypeCommand(command, element);
      break;
    default:
      break;
  }
}

void CAnalyzerDlg::OnFind() {
  if (filePath_.isEmpty()) return;
  if (findDlg_->isVisible()) {
    findDlg_->hide();
    return;
  }
  findDlg_->SetStore(&store_);
  findDlg_->SetStartIndex(view_->FirstIndex());
  findDlg_->show();
  findDlg_->raise();
  findDlg_->activateWindow();
}

void CAnalyzerDlg::OnFindNextText() {
  findDlg_->FindNextText();
  infoEdit_->setFocus();
}

void CAnalyzerDlg::CreateHexViewer() {
  if (!hexDlg_) hexDlg_ = new CHexDlg(filePath_, prompter_.get(), this);
}

void CAnalyzerDlg::OnHex() {
  if (filePath_.isEmpty()) return;
  CreateHexViewer();
  // Showing it opens the file and paints the page afresh.
  hexDlg_->setVisible(!hexDlg_->isVisible());
}

void CAnalyzerDlg::OnViewInHex(qint64 element) {
  int64_t position = 0;
  if (!store_.Peek(element, [&](const CSyntaxElement& unit) { position = unit.Position(); })) return;
  CreateHexViewer();
  hexDlg_->SetPosition(position);
  hexDlg_->show();
  hexDlg_->raise();
  hexDlg_->PaintPage();
}

void CAnalyzerDlg::OnAbout() {
  CAboutDlg about(this);
  about.exec();
}

void CAnalyzerDlg::OnHelp() {
  // When nothing shows the page, where it is or should be is said.
  const QString folder = QCoreApplication::applicationDirPath();
  if (!OpenHelp(folder)) prompter_->Message(this, HelpNotShownText(folder), windowTitle(), MessageIcon::kWarning);
}

void CAnalyzerDlg::OnScrollBarAction(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: Scroll(ScrollCommand::kLineUp); break;
    case QAbstractSlider::SliderSingleStepAdd: Scroll(ScrollCommand::kLineDown); break;
    case QAbstractSlider::SliderPageStepSub: Scroll(ScrollCommand::kPageUp); break;
    case QAbstractSlider::SliderPageStepAdd: Scroll(ScrollCommand::kPageDown); break;
    case QAbstractSlider::SliderToMinimum: Scroll(ScrollCommand::kTop); break;
    case QAbstractSlider::SliderToMaximum: Scroll(ScrollCommand::kBottom); break;
    case QAbstractSlider::SliderMove: Scroll(ScrollCommand::kThumb, scrollBar_->sliderPosition()); break;
    default: return;
  }
  // The bar shows where the list is, also when the list did not move.
  scrollBar_->setSliderPosition(scrollBar_->value());
}

void CAnalyzerDlg::Scroll(ScrollCommand command, int thumbPosition) {
  if (std::optional<int> position = view_->Scroll(command, thumbPosition)) AfterScroll(*position);
}

void CAnalyzerDlg::AfterScroll(int position) {
  scrollBar_->setValue(position);
  emit viewScrolled(view_->FirstIndex());
  UpdateScrollBar();
}

bool CAnalyzerDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::Wheel) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget->window() != this) return false;
  if (event->type() == QEvent::Wheel) {
    // One line per wheel message, whatever the delta and wherever the mouse.
    if (std::optional<int> position = view_->Wheel(static_cast<QWheelEvent*>(event)->angleDelta().y()))
      AfterScroll(*position);
    return true;
  }
  return HandleKey(static_cast<QKeyEvent*>(event)->key());
}

bool CAnalyzerDlg::HandleKey(int key) {
  // F, O and F3 are text while the path is being typed.
  const bool typingPath = QApplication::focusWidget() == pathEdit_;
  switch (key) {
    case Qt::Key_O:
      if (typingPath) return false;
      OnOpen();
      return true;
    case Qt::Key_F:
      if (typingPath) return false;
      OnFind();
      return true;
    case Qt::Key_F3:
      if (typingPath) return false;
      OnFindNextText();
      return true;
    case Qt::Key_F1:
      OnHelp();
      return true;
    case Qt::Key_PageUp: Scroll(ScrollCommand::kPageUp); return true;
    case Qt::Key_PageDown: Scroll(ScrollCommand::kPageDown); return true;
    case Qt::Key_Up: Scroll(ScrollCommand::kLineUp); return true;
    case Qt::Key_Down: Scroll(ScrollCommand::kLineDown); return true;
    case Qt::Key_Home: Scroll(ScrollCommand::kTop); return true;
    case Qt::Key_End: Scroll(ScrollCommand::kBottom); return true;
    default: return false;
  }
}

void CAnalyzerDlg::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CAnalyzerDlg::dropEvent(QDropEvent* event) {
  // Only the first of several dropped files opens.
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.isEmpty() || !urls.first().isLocalFile()) return;
  event->acceptProposedAction();
  OpenStream(urls.first().toLocalFile());
}

void CAnalyzerDlg::OnGotoReportElement(qint64 element) {
  if (element < 0) return;
  store_.OpenElement(element);
  store_.SetVisible(element, true);
  view_->GoToElement(element, 0);
  UpdateScrollBar();
}

void CAnalyzerDlg::OnGotoTimesElement(qint64 first, qint64 second) {
  if (first < 0) return;
  store_.SetVisible(first, true);
  store_.OpenElement(first);
  view_->GoToElement(second >= 0 ? second : first, 0, false, first);
  UpdateScrollBar();
}

void CAnalyzerDlg::OnGotoSearchResult(qint64 element, int line) {
  view_->GoToElement(element, line, true);
  UpdateScrollBar();
}
