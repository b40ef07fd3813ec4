// The main dialog's commands: opening and closing sources, the transport
// buttons, the results file, the offsets, the graph views, the system menu
// and help. Each posts to the session and sets the controls the command
// leaves.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/gui/help_file.h"
#include "platform/gui/prompter.h"
#include "platform/gui/screen_placement.h"
#include "qualitycmp/core/crop_region.h"
#include "qualitycmp/core/sablemere_settings.h"
#include "qualitycmp/shell/maindlg/sablemere_dlg.h"
#include "qualitycmp/shell/maindlg/sablemere_icons.h"

namespace {

const QString kCaption = QStringLiteral("Sablemere");

std::string Std(const QString& text) { return text.toStdString(); }

}  // namespace

// Both open calls only hand the request to the session and get nothing back here. The controls
// change later, when ApplyState finds a new file name in the session's state.
void CSablemereDlg::OpenFirstSource(const QString& path, const QString& ext, bool quiet, bool isGraphFile) {
  session_->OpenFirstSource(Std(path), Std(ext), quiet, isGraphFile);
}

void CSablemereDlg::OpenSecondSource(const QString& path, const QString& ext, bool quiet, bool isGraphFile) {
  session_->OpenSecondSource(Std(path), Std(ext), quiet, isGraphFile);
}

void CSablemereDlg::CloseBothStreams() { session_->CloseBothStreams(); }

void CSablemereDlg::CloseSecondStream() { session_->CloseSecondStream(); }

// Reads the stored settings into the dialog first and then lets the session load its own, passing
// suppressDialog through.
void CSablemereDlg::LoadSettings(bool suppressDialog) {
  SablemereSettings stored;
  const bool keyExists = LoadSablemereSettings(&stored);
  // The first load puts the dialog where it was left, wholly on this
  // screen, unless the settings dialog comes up first.
  if (firstLoad_ && !FirstLoadShowsSettingsDialog(keyExists, stored)) PlaceOnScreen(this, {stored.left, stored.top});
  // Cleared after the first load, so a later load, such as the one after the settings dialog,
  // leaves the window where the user has moved it.
  firstLoad_ = false;
  indexingMpeg_ = stored.indexingMpeg;
  firstPathFolder_ = QString::fromStdString(stored.firstPathFolder);
  secondPathFolder_ = QString::fromStdString(stored.secondPathFolder);
  auto* visualisation = static_cast<QComboBox*>(Control(control_id::kVisualisation));
  // A stored mode outside the combo's items, negative or too large, leaves the current choice
  // alone.
  if (stored.visualisationMode >= 0 && stored.visualisationMode < visualisation->count()) {
    // The guard keeps the index change from running OnVisualisation while the settings are still
    // being read.
    updating_ = true;
    visualisation->setCurrentIndex(stored.visualisationMode);
    updating_ = false;
  }
  session_->LoadSettings(suppressDialog);
}

// Keeps the frame's corner, the visualisation mode and the two source paths. LoadSettings reads
// the same values back, so this must run before a reload that is meant to keep them.
void CSablemereDlg::SaveWindowState() {
  SablemereSettings state;
  state.top = frameGeometry().top();
  state.left = frameGeometry().left();
  state.visualisationMode = static_cast<QComboBox*>(Control(control_id::kVisualisation))->currentIndex();
  state.firstPathFolder = Std(firstPathFolder_);
  state.secondPathFolder = Std(secondPathFolder_);
  ::SaveWindowState(state);
}

// Combo 1020 is filled by ApplyState from the session's metric names, so the test sees the metrics
// as of the last applied state. When the list is empty the user is told and the caller has to give
// up.
bool CSablemereDlg::MetricsSelected() {
  if (static_cast<QComboBox*>(Control(1020))->count() > 0) return true;
  prompter_->Message(this, QStringLiteral("Not metrics selected! Select metric in settings."), kCaption,
                     MessageIcon::kWarning);
  return false;
}

void CSablemereDlg::OnLoadFirst() {
  if (!MetricsSelected()) return;
  const QString path = prompter_->AskOpenFileFrom(this, QStringLiteral(" Source 1 (*.*)"), firstPathFolder_);
  if (path.isEmpty()) return;
  OpenFirstSource(path, Extension(path), false);
  // Despite the name this holds the full path of the chosen file, which the next file prompt
  // starts from. A cancelled prompt returns earlier and keeps the old path.
  firstPathFolder_ = path;
}

void CSablemereDlg::OnLoadSecond() {
  if (!MetricsSelected()) return;
  const QString path = prompter_->AskOpenFileFrom(this, QStringLiteral(" Source 2 (*.*)"), secondPathFolder_);
  if (path.isEmpty()) return;
  OpenSecondSource(path, Extension(path), false);
  secondPathFolder_ = path;
}

// Shows the running state at once instead of waiting for the session. ApplyTransport also records
// it in controlsState_, which ApplyState later compares with the session's real state to correct
// the controls.
void CSablemereDlg::OnRun() {
  if (shown_.file1.empty() || shown_.file2.empty()) return;
  session_->Run();
  ApplyTransport(TransportState::kRunning);
  CropByMouseOff();
  raise();
}

void CSablemereDlg::OnPause() {
  session_->Pause();
  ApplyTransport(TransportState::kPaused);
  raise();
}

// Needs both sources open. A command that is not one of the four steps returns before any control
// changes or commandPending_ is set.
void CSablemereDlg::OnStep(TransportCommand command) {
  if (shown_.file1.empty() || shown_.file2.empty()) return;
  switch (command) {
    case TransportCommand::kStepFirst:
      session_->StepFirst();
      break;
    case TransportCommand::kStepSecond:
      session_->StepSecond();
      break;
    case TransportCommand::kStepBoth:
      session_->StepBoth();
      break;
    case TransportCommand::kStepBack:
      session_->StepBack();
      break;
    default:
      return;
  }
  ApplyCommand(command);
  // A step can end before ApplyState ever sees the session busy. This flag makes the next idle
  // state count as the end of the step, so the controls come back.
  commandPending_ = true;
  CropByMouseOff();
}

void CSablemereDlg::OnBackward() {
  if (shown_.file1.empty() || shown_.file2.empty()) return;
  session_->Backward();
  ApplyCommand(TransportCommand::kBackward);
  CropByMouseOff();
  // Sends the mode to the session again and, through OnChannel, the channel as well.
  OnVisualisation();
}

// The argument says which slider was released, 1 or 2, but both positions go to the session
// together with the state of box 1066, so the session has all it needs to move one source or both.
void CSablemereDlg::OnSliderReleased(int moved) {
  if (shown_.file1.empty() || shown_.file2.empty()) return;
  const int slider1 = static_cast<QSlider*>(Control(control_id::kSlider1))->value();
  const int slider2 = static_cast<QSlider*>(Control(control_id::kSlider2))->value();
  const bool bound = static_cast<QCheckBox*>(Control(1066))->isChecked();
  CropByMouseOff();
  session_->SeekSlider(moved, slider1, slider2, bound);
  ApplyCommand(TransportCommand::kSliderSeek);
  commandPending_ = true;
}

void CSablemereDlg::OnDump() {
  if (shown_.file1.empty() || shown_.file2.empty()) return;
  // Stopped, the button only shows the first pair.
  if (shown_.stopped) {
    OnStep(TransportCommand::kStepBoth);
    return;
  }
  const QString path = prompter_->AskSaveFile(this, QStringLiteral(" CSV File (*.csv)"), QStringLiteral("csv"));
  if (!path.isEmpty()) session_->StartCsvDump(Std(path));
}

void CSablemereDlg::OnStopDumping() { session_->StopDumping(); }

// Either spin box leads here and both values are read each time, so it does not matter which one
// changed. While updating_ is set, the values come from the program and are not sent back.
void CSablemereDlg::OnOffsetChanged(bool rows) {
  (void)rows;
  if (updating_ || shown_.file2.empty()) return;
  const int offsetV = static_cast<QSpinBox*>(Control(control_id::kOffsetRowsSpin))->value();
  const int offsetH = static_cast<QSpinBox*>(Control(control_id::kOffsetColumnsSpin))->value();
  // A pair of offsets out of range is dropped whole: the session keeps its old offsets and the
  // crop controls stay as they are.
  if (!OffsetInRange(offsetV, offsetH, shown_.width, shown_.height)) return;
  session_->SetOffsets(offsetV, offsetH);
  // The controls show at once what the session applies.
  const CropTexts texts = OffsetCropTexts(offsetV, offsetH, shown_.width, shown_.height);
  // Without the guard the new combo index would run OnCropCombo, which would send a separate crop
  // on top of the offsets just set.
  updating_ = true;
  // Any shift selects item 1 and no shift selects item 0: offsets 0 and 4 give 1, offsets 0 and 0
  // give 0.
  static_cast<QComboBox*>(Control(control_id::kCrop))->setCurrentIndex(offsetV != 0 || offsetH != 0 ? 1 : 0);
  static_cast<QLineEdit*>(Control(control_id::kCropX1))->setText(QString::fromStdString(texts.x1));
  static_cast<QLineEdit*>(Control(control_id::kCropY1))->setText(QString::fromStdString(texts.y1));
  static_cast<QLineEdit*>(Control(control_id::kCropX2))->setText(QString::fromStdString(texts.x2));
  static_cast<QLineEdit*>(Control(control_id::kCropY2))->setText(QString::fromStdString(texts.y2));
  updating_ = false;
  // Comes after the combo is set because Conditions reads the crop choice from it. A pair that was
  // running is shown as paused.
  ApplyTransport(shown_.stopped ? TransportState::kStopped : TransportState::kPaused);
}

// Stops the session before the view is asked for. The work of showing the view belongs to whoever
// receives the signal, and GraphViewClosed is the counterpart that enables the controls again.
void CSablemereDlg::OnGraphButton(int number) {
  const std::string& file = number == 1 ? shown_.file1 : shown_.file2;
  if (file.empty()) return;
  if (number == 2) windows_->Raise(SablemereWindows::kSecond);
  session_->Stop();
  // The controls wait for the view: its close (or its failure) gives them back.
  SetTransportAndDisplay(false);
  emit GraphViewRequested(number);
}

void CSablemereDlg::GraphViewShown() { SetTransportAndDisplay(false); }

// OnScale sets the size of every window again and ends in OnVisualisation, which settles which of
// them are visible.
void CSablemereDlg::WindowsChanged() {
  if (!shown_.file1.empty()) OnScale();
}

void CSablemereDlg::GraphViewClosed() {
  Control(control_id::kGraphFirst)->setEnabled(true);
  Control(control_id::kGraphSecond)->setEnabled(true);
  SetTransportAndDisplay(true);
  if (!shown_.file1.empty() && !shown_.file2.empty()) session_->Backward();
}

void CSablemereDlg::OnHelp() {
  const QString page = QStringLiteral("Sablemere.html");
  const QString path = HelpFilePath(programFolder_, page);
  // The checks run in order: the page must be a file, an opener must be set, and the opener must
  // report success. If one fails, the message below is shown.
  if (QFileInfo(path).isFile() && dialogs_.openUrl && dialogs_.openUrl(QUrl::fromLocalFile(path))) return;
  // Nothing showed: say where the page is, or should be.
  prompter_->Message(this, HelpNotShownText(programFolder_, page), kCaption, MessageIcon::kWarning);
}

// Number 4 means the dialog itself; other numbers are passed on to the picture windows.
void CSablemereDlg::RaiseWindow(int number) {
  if (number == 4) {
    raise();
    activateWindow();
    return;
  }
  windows_->Raise(number);
}

// Stacks the second window, and the result window if there is one, on the first window's corner.
// The first is raised last so that it ends up in front.
void CSablemereDlg::Align() {
  if (!windows_->Exists(SablemereWindows::kFirst) || !windows_->Exists(SablemereWindows::kSecond)) return;
  const QPoint corner = windows_->TopLeft(SablemereWindows::kFirst);
  windows_->MoveTo(SablemereWindows::kSecond, corner);
  if (windows_->Exists(SablemereWindows::kResult)) windows_->MoveTo(SablemereWindows::kResult, corner);
  windows_->Raise(SablemereWindows::kFirst);
}

void CSablemereDlg::RunSettings() {
  if (!dialogs_.settings) return;
  // OK: the window state is kept and the new settings read.
  if (dialogs_.settings(this)) {
    // Saving comes before loading because LoadSettings overwrites the source paths and the mode
    // with the stored ones. In the other order the user's current choices would be lost.
    SaveWindowState();
    LoadSettings(false);
  }
}

void CSablemereDlg::RunTaskList() {
  auto* visualisation = static_cast<QComboBox*>(Control(control_id::kVisualisation));
  const int userMode = visualisation->currentIndex();
  const bool userIndexing = indexingMpeg_;
  // Saved as the user left it: the list's own choices (no pictures, no
  // indexing, each task's metrics) hold for its run only.
  SaveWindowState();
  visualisation->setCurrentIndex(SablemereSession::kNoVisualisation);
  // The index change above triggers the handler only if the index really changes, so this call
  // covers a user who already had pictures switched off.
  OnVisualisation();
  indexingMpeg_ = false;
  if (dialogs_.taskList) dialogs_.taskList(this);
  // After the list the user's settings are back.
  indexingMpeg_ = userIndexing;
  // The index is restored under the guard and OnVisualisation is then called once by hand, so the
  // session hears the mode exactly once even if the index did not change.
  updating_ = true;
  visualisation->setCurrentIndex(userMode);
  updating_ = false;
  OnVisualisation();
  // Goes straight to the session, so the dialog's own paths, mode and indexing choice are not read
  // from the store again.
  session_->LoadSettings(true);
}

void CSablemereDlg::About() {
  // The dialog lives on the stack and owns its child widgets, so they are destroyed with it when
  // exec returns and the function ends.
  QDialog about(this);
  about.setObjectName(QStringLiteral("id_132"));
  about.setWindowTitle(QStringLiteral("About Veloran Video Sablemere"));
  auto* layout = new QVBoxLayout(&about);
  auto* icon = new QLabel(&about);
  icon->setPixmap(SablemereIcon(SablemereGlyph::kProgram).pixmap(32, 32));
  layout->addWidget(icon);
  layout->addWidget(new QLabel(QStringLiteral("Veloran Video Sablemere"), &about));
  layout->addWidget(new QLabel(QStringLiteral("Compares two video sources picture by picture with the metric "
                                              "plug-ins listed in Metrics.ini."),
                               &about));
  layout->addWidget(new QLabel(QStringLiteral("Part of the Veloran suite."), &about));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &about);
  connect(buttons, &QDialogButtonBox::accepted, &about, &QDialog::accept);
  layout->addWidget(buttons);
  about.exec();
}

void CSablemereDlg::SystemCommand(int id) {
  // The low four bits are dropped before the comparison, so 0x0123 is handled as 0x0120. A menu id
  // can match only if its own low four bits are zero.
  switch (id & 0xFFF0) {
    case kMenuAbout:
      About();
      break;
    case kMenuSettings:
      RunSettings();
      break;
    case kMenuAlign:
      Align();
      break;
    case kMenuTaskList:
      RunTaskList();
      break;
    case kMenuCloseBoth:
      CloseBothStreams();
      break;
    case kMenuCloseSecond:
      CloseSecondStream();
      break;
    default:
      break;
  }
}
