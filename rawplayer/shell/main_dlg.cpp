/*
 * Runs the player: it opens the source and reference files, steps and plays frames, places the
 * windows and keeps the settings. The document holds the files and the current frame, the views
 * hold the picture windows, and this dialog passes changes between them and the inspector.
 * Buttons, keys, the wheel and the play timer mostly meet in SeekAndUpdate, which reads a frame,
 * redraws and sets the slider; the redraw in turn updates the inspector's indicators. Windows are
 * closed before the document they show. The settings are applied at construction and collected
 * again in reject.
 */
#include "rawplayer/shell/main_dlg.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>

#include "platform/gui/control_id.h"
#include "platform/gui/help_file.h"
#include "rawplayer/shell/about_dlg.h"
#include "rawplayer/shell/accelerators.h"
#include "rawplayer/shell/common_page.h"
#include "rawplayer/shell/compare_page.h"
#include "rawplayer/shell/frame_slider.h"
#include "rawplayer/shell/frame_watch.h"
#include "rawplayer/shell/golden_eye.h"
#include "rawplayer/shell/par_dlg.h"
#include "rawplayer/shell/render_window.h"
#include "rawplayer/shell/settings_dlg.h"
#include "rawplayer/shell/window_layout.h"

const QString CQorvDlg::kFileFilter =
    QStringLiteral("Qorv files *.Qorv *.yuv (*.Qorv *.yuv);; All Files (*.*) (*)");

// An unknown format gives an empty text, which leaves the field blank.
QString FormatText(int format) {
  switch (format) {
    case kFormatIyuv: return QStringLiteral("YUV 4:2:0 (IYUV)");
    case kFormatYv12: return QStringLiteral("YUV 4:2:0 (YV12)");
    case kFormatYv16: return QStringLiteral("YUV 4:2:2 (YV16)");
    case kFormatUyvy: return QStringLiteral("YUV 4:2:2 (UYVY)");
    default: return QString();
  }
}

CQorvDlg::CQorvDlg(const QString& commandLineFile, std::unique_ptr<Prompter> prompter, QWidget* parent)
    : QDialog(parent),
      prompter_(prompter ? std::move(prompter) : std::make_unique<QtPrompter>()),
      views_(&doc_, this, &settings_),
      commandLineFile_(commandLineFile) {
  gui::Named(this, 102);
  setWindowTitle(QStringLiteral("Frandor..."));
  // The placing code and the FrameWatch both take window frames from this function, so they agree
  // on what counts as a frame.
  frameOf = [](const QWidget* window) { return window->frameGeometry(); };
  parameterDialog = [this](ViewerSettings* s) {
    CDlgPar dialog(s, this);
    dialog.exec();
  };
  BuildControls();
  AttachAccelerators(this);
  // Help of the dialog: F1; when nothing shows the page, where it is or
  // should be is said.
  auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(help, &QShortcut::activated, this, [this] {
    const QString folder = QCoreApplication::applicationDirPath();
    const QString page = QStringLiteral("Qorv.html");
    if (!OpenHelpFile(folder, page))
      prompter_->Message(this, HelpNotShownText(folder, page), QStringLiteral("Qorv"), MessageIcon::kWarning);
  });
  // Coarse timers may be off by about 5 percent, which would show in the playing speed.
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, [this] { PlayStep(); });
  // The check is needed: the views are set up before the inspector exists and are still there
  // after it is deleted.
  views_.afterRedraw = [this] {
    if (inspector_) inspector_->Compare()->Indicators();
  };

  // The settings go into the views and the document before the inspector is made, whose pages read
  // their state from there.
  LoadViewerSettings(&settings_);
  ApplySettings();
  inspector_ = new CGoldenEye(this);
  inspector_->SelectPage(settings_.goldenEyeIndex);
  EnableControls(false);
  RefreshInspector();
}

CQorvDlg::~CQorvDlg() {
  timer_.stop();
  // The callback reaches into the inspector, which is deleted next.
  views_.afterRedraw = nullptr;
  // Before the document and the windows go: the pages read them while
  // they are taken down.
  delete inspector_;
  // The methods that may still run while the dialog is taken down test this pointer.
  inspector_ = nullptr;
}

// Creates the controls, lays them out and connects them. It runs before the settings are loaded,
// so nothing here may depend on them.
void CQorvDlg::BuildControls() {
  QStyle* s = style();
  auto edit = [this](int id) {
    auto* e = gui::Named(new QLineEdit(this), id);
    e->setReadOnly(true);
    // The keys of the program reach the dialog, not the fields.
    e->setFocusPolicy(Qt::NoFocus);
    return e;
  };
  auto button = [this](int id, const QIcon& icon) {
    auto* b = gui::Named(new QPushButton(icon, QString(), this), id);
    // Keeps Enter from clicking a button that has the focus.
    b->setAutoDefault(false);
    return b;
  };
  path_ = edit(1000);
  open_ = button(1002, s->standardIcon(QStyle::SP_DialogOpenButton));
  close_ = button(1003, s->standardIcon(QStyle::SP_DialogCloseButton));
  format_ = edit(1004);
  resolution_ = edit(1005);
  rate_ = edit(1006);
  slider_ = gui::Named(new CFrameSlider(this), 1007);
  // Frame 0 is the only position until a file is open.
  slider_->setRange(0, 0);
  stop_ = button(1008, s->standardIcon(QStyle::SP_MediaStop));
  next_ = button(1009, s->standardIcon(QStyle::SP_MediaSeekForward));
  previous_ = button(1010, s->standardIcon(QStyle::SP_MediaSeekBackward));
  playForward_ = button(1011, s->standardIcon(QStyle::SP_MediaPlay));
  // The forward icon mirrored left to right, as the style has no icon for playing backward.
  playBackward_ = button(1012, s->standardIcon(QStyle::SP_MediaPlay).pixmap(16).transformed(QTransform().scale(-1, 1)));
  last_ = button(1013, s->standardIcon(QStyle::SP_MediaSkipForward));
  first_ = button(1014, s->standardIcon(QStyle::SP_MediaSkipBackward));
  current_ = edit(1015);
  lastIndex_ = edit(1016);
  inspectorButton_ = button(1017, s->standardIcon(QStyle::SP_FileDialogContentsView));

  auto* layout = new QGridLayout(this);
  // The dialog is as large as its controls: nothing stretches the gaps.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(path_, 0, 0, 1, 7);
  layout->addWidget(open_, 0, 7);
  layout->addWidget(close_, 0, 8);
  layout->addWidget(format_, 1, 0, 1, 3);
  layout->addWidget(resolution_, 1, 3, 1, 3);
  layout->addWidget(rate_, 1, 6);
  layout->addWidget(slider_, 2, 0, 1, 9);
  const std::initializer_list<QPushButton*> row = {first_, previous_, playBackward_, stop_, playForward_, next_, last_};
  int column = 0;
  for (QPushButton* b : row) layout->addWidget(b, 3, column++);
  layout->addWidget(current_, 4, 0, 1, 3);
  layout->addWidget(new QLabel(QStringLiteral("/"), this), 4, 3);
  layout->addWidget(lastIndex_, 4, 4, 1, 3);
  layout->addWidget(inspectorButton_, 4, 8);

  connect(open_, &QPushButton::clicked, this, [this] {
    const QString path = prompter_->AskOpenFile(this, kFileFilter);
    if (!path.isEmpty()) Open(path);
  });
  connect(close_, &QPushButton::clicked, this, [this] { CloseFile(); });
  connect(stop_, &QPushButton::clicked, this, [this] { Stop(); });
  connect(next_, &QPushButton::clicked, this, [this] {
    // Frames run from 0 to LastFrameIndex; at the last one the button does nothing.
    if (doc_.CurrentFrame() < doc_.Source().LastFrameIndex()) SeekAndUpdate(doc_.CurrentFrame() + 1);
  });
  connect(previous_, &QPushButton::clicked, this, [this] {
    if (doc_.CurrentFrame() > 0) SeekAndUpdate(doc_.CurrentFrame() - 1);
  });
  connect(playForward_, &QPushButton::clicked, this, [this] { Play(kForward); });
  connect(playBackward_, &QPushButton::clicked, this, [this] { Play(kBackward); });
  connect(last_, &QPushButton::clicked, this, [this] { SeekAndUpdate(doc_.Source().LastFrameIndex()); });
  connect(first_, &QPushButton::clicked, this, [this] { SeekAndUpdate(0); });
  connect(inspectorButton_, &QPushButton::clicked, this, [this] { ToggleInspector(); });
  // Dragging alone reads no frame: the position is shown when the mouse lets the slider go, which
  // spares reading every frame passed on the way.
  auto showPosition = [this](int position) {
    current_->setText(QString::number(position));
    SeekAndUpdate(position);
  };
  slider_->onRelease = showPosition;
  slider_->onWheel = showPosition;
}

// The counterpart of reject, which collects the same values again. A setting added to one needs
// its line in the other, or it is lost at the next start.
void CQorvDlg::ApplySettings() {
  // The stored steps index the inspector's six step choices; anything else
  // from the registry reads as no lines.
  auto step = [](int exponent) { return exponent >= 0 && exponent <= 5 ? exponent : 0; };
  views_.SetGrid({settings_.gridEnabled ? 1 : 0, step(settings_.gridSizeCx), step(settings_.gridSizeCy)});
  originalPath_ = QString::fromStdString(settings_.compFileName);
  views_.SetRenderOrder(settings_.renderOrder);
  doc_.diff.mode = settings_.diffPresentMode;
  doc_.statistics.SetMode(settings_.statMode);
  doc_.statistics.delimiter = settings_.statWriteDelimiter;
  doc_.statistics.SetPsnrType(settings_.psnrType);
}

// Leaves out the open and close buttons, which Play and Stop switch themselves.
void CQorvDlg::EnableControls(bool enabled) {
  for (QWidget* w : std::initializer_list<QWidget*>{slider_, stop_, next_, previous_, playForward_, playBackward_,
                                                    last_, first_, inspectorButton_})
    w->setEnabled(enabled);
}

void CQorvDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The event comes with every show; the placing and the opening of the command line's file belong
  // to the first one only.
  if (shown_) return;
  shown_ = true;
  PlaceInspector();
  // After the dialog is on the screen: the question a file without a
  // header asks runs an event loop of its own, which inside the show would
  // leave the dialog's window at its first, default size.
  if (!commandLineFile_.isEmpty())
    QTimer::singleShot(0, this, [this] { Open(commandLineFile_); });
}

// Returns false when the document did not open the file. The picture windows are made and placed
// first, then the fields and controls are filled from the new document.
bool CQorvDlg::Open(const QString& path) {
  // The document closes the previous file, and its windows go with it.
  views_.OnSourceClosed();
  std::string message;
  const bool opened = doc_.Open(
      path.toStdString(),
      [this] {
        // Called when the document needs the geometry from the user: the dialog edits settings_,
        // and the answer is taken from there.
        parameterDialog(&settings_);
        return settings_.InitialGeometry();
      },
      &message);
  if (!opened) {
    // An empty message is a failure that is not reported to the user.
    if (!message.empty())
      prompter_->Message(this, QString::fromStdString(message), QStringLiteral("Qorv"), MessageIcon::kError);
    return false;
  }
  const PictureGeometry& g = doc_.Source().Geometry();
  // The dialog's frame stands for the source window's until that has one.
  views_.OnSourceOpened(PlaceForSource(QSize(g.width, g.height) + Decoration(this), views_.LastSourceCorner()));
  // The old watch belongs to the source window of the previous file. Deleting a null pointer does
  // nothing, so the first file needs no test.
  delete frameWatch_;
  frameWatch_ = new FrameWatch(this, views_.Window(kKindSource), frameOf, [this] { PlaceAgain(); });
  path_->setText(path);
  resolution_->setText(QStringLiteral("%1 x %2").arg(g.width).arg(g.height));
  rate_->setText(QString::number(g.rate));
  format_->setText(FormatText(g.format));
  PlaceInspector();
  inspector_->setVisible(settings_.goldenEyeVisible != 0);
  // Showing windows may take the activation; the keys and the wheel should be back with the
  // dialog.
  activateWindow();
  inspector_->SelectPage(settings_.goldenEyeIndex);
  EnableControls(true);
  lastIndex_->setText(QString::number(doc_.Source().LastFrameIndex()));
  current_->setText(QString::number(doc_.CurrentFrame()));
  // The range comes before the value, since a slider clamps its value to the range it has.
  slider_->setRange(0, doc_.Source().LastFrameIndex());
  UpdateSlider();
  RefreshInspector();
  // From here on OnAccelerator obeys the keys.
  fileOpen_ = true;
  // Last, because the message may wait for the user and the windows should be complete behind it.
  WarnOfCutPicture(doc_.Source());
  return true;
}

// What the window system adds round the window in width and height; zero while there is no frame
// yet.
QSize CQorvDlg::Decoration(const QWidget* window) const { return frameOf(window).size() - window->size(); }

QSize CQorvDlg::InspectorFrameSize() const {
  // The inspector's frame is as large as its contents and the dialog's frame.
  return (inspector_->isVisible() ? inspector_->size() : inspector_->sizeHint()) + Decoration(this);
}

QRect CQorvDlg::ScreenArea() const {
  // A widget may have no screen; without a primary one either, the area is empty.
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

// Moves the dialog itself when the placement asks for it, but only returns the corner for the
// source window; the caller puts that window there.
QPoint CQorvDlg::PlaceForSource(QSize sourceFrame, std::optional<QPoint> lastSource) {
  // The inspector's place is kept free while it is hidden: it may show.
  const SourceWindowPlacement place =
      PlaceSourceWindow(ScreenArea(), frameOf(this), InspectorFrameSize(), sourceFrame, lastSource);
  if (place.dialog) move(*place.dialog);
  return place.source;
}

// A hidden window takes no room, so only visible ones are listed.
std::vector<QRect> CQorvDlg::FramesToKeepClear() const {
  std::vector<QRect> frames;
  if (isVisible()) frames.push_back(frameOf(this));
  if (inspector_ && inspector_->isVisible()) frames.push_back(frameOf(inspector_));
  return frames;
}

// Called by the FrameWatch when a frame has come or changed, or the dialog was moved back over the
// picture. The source's present corner is passed as the wanted one.
void CQorvDlg::PlaceAgain() {
  CRender* source = views_.Window(kKindSource);
  if (!source) return;
  // The picture stays where it was put; what its frame now covers moves.
  const QSize frame = Decoration(source);
  // While the source has no frame, the dialog's stands for it: a 352x288 picture with a frame
  // adding 8 and 31 counts as 360x319.
  const QSize sourceFrame = source->size() + (frame.isNull() ? Decoration(this) : frame);
  source->move(PlaceForSource(sourceFrame, frameOf(source).topLeft()));
  // After the dialog and the picture have moved, as the inspector's place is derived from both.
  if (inspector_->isVisible()) PlaceInspector();
  views_.PlaceWindows();
}

void CQorvDlg::WarnOfCutPicture(const PictureFile& file) {
  const std::string warning = TrailingBytesWarning(file);
  if (!warning.empty())
    prompter_->Message(this, QString::fromStdString(warning), QStringLiteral("Qorv"), MessageIcon::kWarning);
}

void CQorvDlg::CloseFile() {
  // Must come before the controls are disabled: Stop enables them again.
  if (playing_) Stop();
  // The windows go before the document whose picture they show.
  views_.OnSourceClosed();
  doc_.Close();
  EnableControls(false);
  for (QLineEdit* e : {path_, format_, resolution_, rate_, current_, lastIndex_}) e->clear();
  fileOpen_ = false;
  RefreshInspector();
}

// Replaces the reference file. The path is kept before the opening is tried, so the reopen key can
// try a failed file again, and it is also the one stored in the settings.
bool CQorvDlg::OpenOriginal(const QString& path) {
  originalPath_ = path;
  CloseOriginal();
  std::string message;
  if (!doc_.OpenOriginal(path.toStdString(), &message)) {
    if (!message.empty())
      prompter_->Message(this, QString::fromStdString(message), QStringLiteral("error"), MessageIcon::kError);
    return false;
  }
  views_.OnOriginalOpened();
  // Both files went back to their first frames.
  UpdateSlider();
  RefreshInspector();
  WarnOfCutPicture(doc_.Original());
  return true;
}

// Does nothing without a reference, so callers need not ask first.
void CQorvDlg::CloseOriginal() {
  if (!doc_.OriginalOpen()) return;
  views_.OnOriginalClosed();
  doc_.CloseOriginal();
  if (inspector_) inspector_->Compare()->Refresh();
}

// Reads and redraws only for another frame than the current one. Callers keep n between 0 and the
// last index. The slider is set in either case, which brings it back when it was moved without a
// new frame.
void CQorvDlg::SeekAndUpdate(int n) {
  if (doc_.IsOpen() && n != doc_.CurrentFrame()) {
    doc_.ReadFrame(n);
    views_.Redraw();
  }
  UpdateSlider();
}

void CQorvDlg::UpdateSlider() {
  // Setting the slider from the document must not look like a move by the user.
  const QSignalBlocker block(slider_);
  slider_->setValue(doc_.CurrentFrame());
  current_->setText(QString::number(doc_.CurrentFrame()));
}

// Starts playing or turns a running playback round. The direction is read anew at each timer step,
// so a turn needs no restart of the timer.
void CQorvDlg::Play(int direction) {
  const int rate = doc_.Source().Geometry().rate;
  // A file is never open with a rate below 1; without a file there is nothing to play.
  if (!doc_.IsOpen() || rate < 1) return;
  // Stepping, jumping, opening and closing are shut off by button while the timer moves the
  // frames; Stop opens them again.
  for (QWidget* w : std::initializer_list<QWidget*>{previous_, next_, first_, last_, open_, close_})
    w->setEnabled(false);
  // Only the button for the other direction stays usable.
  playForward_->setEnabled(direction == kBackward);
  playBackward_->setEnabled(direction == kForward);
  stop_->setEnabled(true);
  if (!playing_) {
    // Whole milliseconds between frames: a rate of 25 gives 40, a rate of 30 gives 33.
    timer_.start(1000 / rate);
    playing_ = true;
  }
  direction_ = direction;
  RefreshInspector();
}

// One timer tick moves one frame. Playing ends at the first or last frame and does not start over.
void CQorvDlg::PlayStep() {
  const int current = doc_.CurrentFrame();
  if (direction_ == kForward) {
    if (current < doc_.Source().LastFrameIndex()) SeekAndUpdate(current + 1);
    else Stop();
  } else {
    if (current > 0) SeekAndUpdate(current - 1);
    else Stop();
  }
}

void CQorvDlg::Stop() {
  // Lets the keys call Stop freely. It also keeps the controls disabled when no file is open,
  // since only a playback gets past this line.
  if (!playing_) return;
  timer_.stop();
  playing_ = false;
  EnableControls(true);
  open_->setEnabled(true);
  close_->setEnabled(true);
  RefreshInspector();
}

// One frame for each wheel event, however large the delta: turning down goes forward, turning up
// goes back. Playback is not stopped.
void CQorvDlg::WheelStep(int delta) {
  if (!doc_.IsOpen()) return;
  if (delta <= 0) {
    if (doc_.CurrentFrame() < doc_.Source().LastFrameIndex()) SeekAndUpdate(doc_.CurrentFrame() + 1);
  } else if (doc_.CurrentFrame() > 0) {
    SeekAndUpdate(doc_.CurrentFrame() - 1);
  }
  UpdateSlider();
}

void CQorvDlg::PlaceInspector() {
  if (!inspector_) return;
  // Against the dialog's top-right corner where that is on the screen and
  // clear of the picture.
  const CRender* source = views_.Window(kKindSource);
  // An empty rectangle tells the placement that there is no picture to avoid.
  const QRect place =
      PlaceInspectorWindow(ScreenArea(), frameOf(this), InspectorFrameSize(), source ? frameOf(source) : QRect());
  inspector_->move(place.topLeft());
}

void CQorvDlg::ToggleInspector() {
  if (inspector_->isVisible()) {
    inspector_->hide();
  } else {
    // The dialog may have moved meanwhile; a hidden inspector does not follow it.
    PlaceInspector();
    inspector_->show();
  }
  // Gives the dialog the activation again after the inspector was shown or hidden.
  activateWindow();
}

void CQorvDlg::RefreshInspector() {
  if (inspector_) inspector_->Refresh();
}

void CQorvDlg::moveEvent(QMoveEvent* event) {
  QDialog::moveEvent(event);
  // The inspector travels with the dialog.
  if (inspector_ && inspector_->isVisible()) PlaceInspector();
  if (frameWatch_) frameWatch_->Check();
}

void CQorvDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  if (frameWatch_) frameWatch_->Check();
}

void CQorvDlg::wheelEvent(QWheelEvent* event) {
  WheelStep(event->angleDelta().y());
  event->accept();
}

void CQorvDlg::keyPressEvent(QKeyEvent* event) {
  // Enter does not close the dialog.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
  QDialog::keyPressEvent(event);
}

void CQorvDlg::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  menu.addSeparator();
  QAction* settings = menu.addAction(QStringLiteral("Settings..."));
  QAction* about = menu.addAction(QStringLiteral("&About Frandor..."));
  // Waits for the choice. A dismissed menu returns null, which matches neither action.
  QAction* chosen = menu.exec(event->globalPos());
  if (chosen == settings) {
    CDlgSettings dialog(&doc_.statistics, this);
    dialog.exec();
  } else if (chosen == about) {
    CAboutDlg dialog(this);
    dialog.exec();
  }
}

// Gives the window its own set of actions, which belong to it and go with it. Each passes its
// window along, so that a command can depend on where the key was pressed.
void CQorvDlg::AttachAccelerators(QWidget* window) {
  for (const Accelerator& a : AcceleratorTable()) {
    auto* action = new QAction(window);
    action->setShortcut(a.key);
    // The key works only while its own window is active, so the same key on several windows does
    // not become ambiguous.
    action->setShortcutContext(Qt::WindowShortcut);
    const int command = a.command;
    connect(action, &QAction::triggered, this, [this, command, window] { OnAccelerator(command, window); });
    window->addAction(action);
  }
}

void CQorvDlg::OnAccelerator(int command, QWidget* from) {
  // Without an open file no key does anything, the inspector's included.
  if (!fileOpen_) return;
  auto refreshCommon = [this] {
    if (inspector_) inspector_->Common()->Refresh();
  };
  switch (command) {
    case kCmdVisualColour:
    case kCmdVisualY:
    case kCmdVisualU:
    case kCmdVisualV: {
      // Spelled out because the command numbers have a gap between Y (32772) and U (32774), so the
      // mode cannot be had by subtraction.
      const int mode = command == kCmdVisualColour ? kVisualColour
                       : command == kCmdVisualY    ? kVisualY
                       : command == kCmdVisualU    ? kVisualU
                                                   : kVisualV;
      views_.SetVisualMode(mode);
      refreshCommon();
      break;
    }
    case kCmdInspector: ToggleInspector(); break;
    case kCmdGrid:
      views_.ToggleGrid();
      refreshCommon();
      break;
    case kCmdPreviousFrame:
    case kCmdPreviousFramePad:
      // A step by key ends the playback first, or the timer would carry the frame on. The keys for
      // the first and last frame do the same.
      Stop();
      if (doc_.CurrentFrame() > 0) SeekAndUpdate(doc_.CurrentFrame() - 1);
      break;
    case kCmdNextFrame:
    case kCmdNextFramePad:
      Stop();
      if (doc_.CurrentFrame() < doc_.Source().LastFrameIndex()) SeekAndUpdate(doc_.CurrentFrame() + 1);
      break;
    case kCmdPlayForward:
    // No Stop here: Play turns a running playback round by itself.
    case kCmdPlayForwardPad: Play(kForward); break;
    case kCmdPlayBackward:
    case kCmdPlayBackwardPad: Play(kBackward); break;
    case kCmdStop: Stop(); break;
    case kCmdFirstFrame:
    case kCmdFirstFramePad:
      Stop();
      SeekAndUpdate(0);
      break;
    case kCmdLastFrame:
    case kCmdLastFramePad:
      Stop();
      SeekAndUpdate(doc_.Source().LastFrameIndex());
      break;
    case kCmdShowSource: views_.ActivateWindow(kKindSource); break;
    case kCmdShowOriginal: views_.ActivateWindow(kKindOriginal); break;
    case kCmdShowResult: views_.ActivateWindow(kKindResult); break;
    case kCmdArrangement: views_.ToggleRenderOrder(); break;
    case kCmdReopenOriginal:
      // Uses the remembered path, so it also brings back a reference that was closed.
      if (doc_.IsOpen() && OpenOriginal(originalPath_)) RefreshInspector();
      break;
    case kCmdNativeSize:
      // Only the picture windows have a native size.
      if (auto* window = dynamic_cast<CRender*>(from)) window->RestoreNativeSize();
      break;
    default: break;
  }
}

void CQorvDlg::OnPictureMouse(int x, int y, int kind, bool native) {
  if (inspector_) inspector_->Common()->MouseReport(x, y, kind, native);
}

void CQorvDlg::OnPictureClose(int kind) {
  // Closing the source picture ends the whole dialog; closing a window of another kind only ends
  // the comparison.
  if (kind == kKindSource) {
    reject();
  } else {
    CloseOriginal();
    RefreshInspector();
  }
}

// The one way out of the dialog: Esc, the close box and closing the source picture come here.
// State is collected while the windows and the document still hold it, then they are closed, and
// only then are the settings saved.
void CQorvDlg::reject() {
  // Closing the windows may lead here again; the flag makes sure the state is collected only once.
  if (ended_) return;
  ended_ = true;
  Stop();
  settings_.goldenEyeIndex = inspector_->PageIndex();
  // Has to be read before the inspector is hidden below, or it would be stored as hidden.
  settings_.goldenEyeVisible = inspector_->isVisible() ? 1 : 0;
  const GridState& grid = views_.Grid();
  settings_.gridEnabled = grid.enabled;
  settings_.gridSizeCx = grid.cx;
  settings_.gridSizeCy = grid.cy;
  settings_.compFileName = originalPath_.toStdString();
  settings_.renderOrder = views_.RenderOrder();
  settings_.diffPresentMode = doc_.diff.mode;
  settings_.statMode = doc_.statistics.Mode();
  settings_.statWriteDelimiter = doc_.statistics.delimiter;
  settings_.psnrType = doc_.statistics.PsnrType();
  // Closing the windows keeps their zoom positions in the settings.
  views_.OnSourceClosed();
  doc_.Close();
  SaveViewerSettings(settings_);
  inspector_->hide();
  // Emits finished, on which the program quits.
  QDialog::reject();
}
