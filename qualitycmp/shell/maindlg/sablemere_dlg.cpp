/*
 * Builds the main dialog, turns its buttons and keys into commands, and handles its painting,
 * closing, dragging and file drops. The constructor makes the controls, wires them, then starts
 * listening to the session, whose changes come back through StateChanged to ApplyState. Settings
 * and the command-line file wait for the first paint. Closing by the close box or Escape takes one
 * path, closeEvent, which closes the sources, saves the window state and ends exec().
 */
#include "qualitycmp/shell/maindlg/sablemere_dlg.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

#include "qualitycmp/shell/maindlg/sablemere_icons.h"

CSablemereDlg::CSablemereDlg(SablemereSession* session, SablemereWindows* windows, Prompter* prompter,
                             SablemereDialogs dialogs, QString programFolder, QWidget* parent)
    : QDialog(parent),
      session_(session),
      windows_(windows),
      prompter_(prompter),
      dialogs_(std::move(dialogs)),
      programFolder_(std::move(programFolder)) {
  setObjectName(QStringLiteral("id_102"));
  setWindowTitle(QStringLiteral(" Veloran Video Sablemere"));
  setWindowIcon(SablemereIcon(SablemereGlyph::kProgram));
  setAcceptDrops(true);
  BuildControls();
  BuildSystemMenu();
  AddToolTips();

  // The cast is unchecked: each id passed here must belong to a push button, and BuildControls
  // must have made it already.
  auto clicked = [this](int id, auto handler) {
    connect(static_cast<QPushButton*>(Control(id)), &QPushButton::clicked, this, handler);
  };
  clicked(1001, [this] { OnLoadFirst(); });
  clicked(1003, [this] { OnLoadSecond(); });
  clicked(control_id::kGraphFirst, [this] { OnGraphButton(1); });
  clicked(control_id::kGraphSecond, [this] { OnGraphButton(2); });
  clicked(control_id::kRun, [this] { OnRun(); });
  clicked(control_id::kPause, [this] { OnPause(); });
  clicked(control_id::kBackward, [this] { OnBackward(); });
  clicked(control_id::kStepFirst, [this] { OnStep(TransportCommand::kStepFirst); });
  clicked(control_id::kStepSecond, [this] { OnStep(TransportCommand::kStepSecond); });
  clicked(control_id::kStepBoth, [this] { OnStep(TransportCommand::kStepBoth); });
  clicked(control_id::kStepBack, [this] { OnStep(TransportCommand::kStepBack); });
  clicked(control_id::kReset, [this] { session_->ResetMetrics(); });
  clicked(control_id::kDump, [this] { OnDump(); });
  clicked(1043, [this] { OnStopDumping(); });
  clicked(control_id::kSettings, [this] { RunSettings(); });
  WireDisplayControls();

  // Alt+1 … Alt+4 as the windows send them; F1 the help.
  for (int n = 1; n <= 4; ++n) {
    // The digit keys are consecutive, so n = 3 gives Qt::Key_3 and thus Alt+3.
    auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | static_cast<Qt::Key>(Qt::Key_0 + n)), this);
    connect(shortcut, &QShortcut::activated, this, [this, n] { RaiseWindow(n); });
  }
  connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this, [this] { OnHelp(); });

  // The session's state arrives queued; a burst of states is shown once.
  connect(this, &CSablemereDlg::StateChanged, this, &CSablemereDlg::ApplyState, Qt::QueuedConnection);
  // exchange() returns the old value, so only a change that finds the flag clear emits; three
  // changes before it is cleared queue a single ApplyState. The flag is atomic because the
  // listener runs on the session's thread.
  session_->SetStateListener([this] {
    if (!statePending_.exchange(true)) emit StateChanged();
  });

  // The starting state, with no source open: only the first source can be loaded, and nothing can
  // be played or graphed.
  Control(1003)->setEnabled(false);
  Control(control_id::kGraphFirst)->setEnabled(false);
  Control(control_id::kGraphSecond)->setEnabled(false);
  SetTransportAndDisplay(false);
  Control(control_id::kPause)->hide();
}

// The listener captures this dialog and the session outlives it, so it is removed before the
// members go.
CSablemereDlg::~CSablemereDlg() { session_->SetStateListener({}); }

void CSablemereDlg::SetCommandLineFile(const QString& path) { commandLinePath_ = path; }

QString CSablemereDlg::Extension(const QString& path) {
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return {};
  // Gives the part after the dot, cut to four characters: "clip.avi" gives "avi" and "clip.mpeg2"
  // gives "mpeg".
  return path.mid(dot + 1, 4);
}

void CSablemereDlg::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  if (!firstPaint_) return;
  // Cleared before the timer is set, so a repaint in the meantime does not load the settings a
  // second time.
  firstPaint_ = false;
  // After the paint: the settings dialog and the first source may ask.
  QTimer::singleShot(0, this, [this] {
    LoadSettings(false);
    if (commandLinePath_.isEmpty()) return;
    const QString path = commandLinePath_;
    commandLinePath_.clear();
    // A file that is not there opens nothing.
    if (!QFileInfo(path).isFile()) return;
    // The settings are loaded by now, so the source opens under them. The member set next keeps
    // the whole path of the file, not just its folder.
    OpenFirstSource(path, Extension(path), false);
    firstPathFolder_ = path;
  });
}

void CSablemereDlg::closeEvent(QCloseEvent* event) {
  // The index files go with the sources; the plug-ins are freed by the
  // program once the session has ended.
  session_->CloseBothStreams();
  SaveWindowState();
  event->accept();
  // Ends the modal loop that main() waits in; the session is torn down after that.
  QDialog::accept();
}

void CSablemereDlg::keyPressEvent(QKeyEvent* event) {
  // QDialog would press the default button on Enter and call reject() on Escape, so both keys are
  // caught before it sees them.
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return;  // Enter does nothing
    case Qt::Key_Escape:
      close();  // through the same closing as the close box
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

void CSablemereDlg::contextMenuEvent(QContextMenuEvent* event) { systemMenu_->popup(event->globalPos()); }

void CSablemereDlg::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QDialog::mousePressEvent(event);
  dragging_ = true;
  // Distance from the frame's corner to the pointer: a press at (130, 90) on a frame at (100, 50)
  // stores (30, 40), and a pointer at (150, 100) then moves the frame to (120, 60).
  dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void CSablemereDlg::mouseMoveEvent(QMouseEvent* event) {
  // The button must still be down as well, so a release that went elsewhere does not leave the
  // window following the pointer.
  if (dragging_ && (event->buttons() & Qt::LeftButton)) move(event->globalPosition().toPoint() - dragOffset_);
}

void CSablemereDlg::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragging_ = false;
}

void CSablemereDlg::dragEnterEvent(QDragEnterEvent* event) {
  // Any URL is let in here; whether it is a local file is decided at the drop.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CSablemereDlg::dropEvent(QDropEvent* event) {
  // The first dropped file counts, with its whole path; folders and
  // anything that is not a local file are passed over.
  QString path;
  for (const QUrl& url : event->mimeData()->urls()) {
    if (!url.isLocalFile() || !QFileInfo(url.toLocalFile()).isFile()) continue;
    path = url.toLocalFile();
    break;
  }
  if (path.isEmpty()) return;
  event->acceptProposedAction();
  // Goes by the state the controls show. With a first source open, each further drop goes to the
  // second.
  if (shown_.file1.empty()) {
    OpenFirstSource(path, Extension(path), false);
    firstPathFolder_ = path;
  } else {
    OpenSecondSource(path, Extension(path), false);
    secondPathFolder_ = path;
  }
}
