// The main dialog's display controls (channel, visualisation, scale, crop)
// and how the controls follow the session's state.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>

#include "qualitycmp/shell/maindlg/sablemere_dlg.h"

namespace {

// Transport and display controls: what opening and closing a source
// enables or disables together.
constexpr int kTransportAndDisplay[] = {
    control_id::kRun,     control_id::kPause,    control_id::kBackward,      control_id::kStepFirst,
    control_id::kStepSecond, control_id::kStepBoth, control_id::kStepBack,   control_id::kReset,
    control_id::kSlider1, control_id::kSlider2,  control_id::kChannel,       control_id::kVisualisation,
    control_id::kScale,   control_id::kCrop,     control_id::kCropByMouse,   control_id::kCropX1,
    control_id::kCropY1,  control_id::kCropX2,   control_id::kCropY2,        control_id::kOffsetRows,
    control_id::kOffsetColumns, control_id::kOffsetRowsSpin, control_id::kOffsetColumnsSpin, control_id::kDump,
    1066};

// Indexed by the scale combo's current item; the range check in OnScale must be kept in step with
// the number of entries.
constexpr double kScales[] = {0.25, 0.5, 1.0, 2.0};

// Stopped is tested first, so a session that is both stopped and held counts as stopped.
TransportState StateOf(const SessionState& s) {
  if (s.stopped) return TransportState::kStopped;
  return s.held ? TransportState::kPaused : TransportState::kRunning;
}

}  // namespace

// Must run once, after the controls exist: a second call would connect every handler again and
// each change would be handled twice.
void CSablemereDlg::WireDisplayControls() {
  auto combo = [this](int id) { return static_cast<QComboBox*>(Control(id)); };
  // Combos wired through this helper also signal when the program sets their index, so the handler
  // is skipped while updating_ is set.
  auto onChange = [this, combo](int id, void (CSablemereDlg::*handler)()) {
    connect(combo(id), &QComboBox::currentIndexChanged, this, [this, handler] {
      if (!updating_) (this->*handler)();
    });
  };
  onChange(control_id::kChannel, &CSablemereDlg::OnChannel);
  onChange(control_id::kVisualisation, &CSablemereDlg::OnVisualisation);
  onChange(control_id::kScale, &CSablemereDlg::OnScale);
  onChange(control_id::kCrop, &CSablemereDlg::OnCropCombo);
  // This signal comes only from a choice made by the user, so refilling the list in ApplyState
  // selects no metric and no guard is needed.
  connect(combo(1020), &QComboBox::activated, this, [this](int item) { session_->SelectMetric(item); });
  // The signal used here follows typing only, not setText. Corners written by the mouse crop or by
  // ApplyState therefore do not come back through OnCropEdit.
  for (int id : {control_id::kCropX1, control_id::kCropY1, control_id::kCropX2, control_id::kCropY2})
    connect(static_cast<QLineEdit*>(Control(id)), &QLineEdit::textEdited, this, [this] { OnCropEdit(); });
  connect(static_cast<QCheckBox*>(Control(control_id::kCropByMouse)), &QCheckBox::toggled, this, [this](bool on) {
    if (!updating_) OnCropByMouse(on);
  });
  // A spin box signals for values set by the program too; the guard against that sits in
  // OnOffsetChanged.
  connect(static_cast<QSpinBox*>(Control(control_id::kOffsetRowsSpin)), &QSpinBox::valueChanged, this,
          [this] { OnOffsetChanged(true); });
  connect(static_cast<QSpinBox*>(Control(control_id::kOffsetColumnsSpin)), &QSpinBox::valueChanged, this,
          [this] { OnOffsetChanged(false); });
  // Acting on release means one seek for a whole drag instead of one for each position passed on
  // the way.
  connect(static_cast<QSlider*>(Control(control_id::kSlider1)), &QSlider::sliderReleased, this,
          [this] { OnSliderReleased(1); });
  connect(static_cast<QSlider*>(Control(control_id::kSlider2)), &QSlider::sliderReleased, this,
          [this] { OnSliderReleased(2); });
}

int CSablemereDlg::Visualisation() const {
  return static_cast<QComboBox*>(Control(control_id::kVisualisation))->currentIndex();
}

void CSablemereDlg::OnChannel() {
  session_->SetChannel(static_cast<QComboBox*>(Control(control_id::kChannel))->currentIndex());
  CropByMouseOff();
}

// The session always hears the mode, but windows are shown or hidden only once all three exist. It
// ends in OnChannel, so changing the mode also sends the channel and ends cropping by mouse.
void CSablemereDlg::OnVisualisation() {
  const int mode = Visualisation();
  session_->SetVisualisation(mode);
  using W = SablemereWindows;
  if (windows_->Exists(W::kFirst) && windows_->Exists(W::kSecond) && windows_->Exists(W::kResult)) {
    // The mode constants are ordered: kComparison and the modes above it show the result window.
    // The first two windows are hidden only for kNoVisualisation.
    windows_->SetShown(W::kResult, mode >= SablemereSession::kComparison);
    windows_->SetShown(W::kFirst, mode != SablemereSession::kNoVisualisation);
    windows_->SetShown(W::kSecond, mode != SablemereSession::kNoVisualisation);
    Control(control_id::kScale)->setEnabled(mode != SablemereSession::kNoVisualisation);
    Control(control_id::kChannel)->setEnabled(mode != SablemereSession::kNoVisualisation);
    if (mode >= SablemereSession::kComparison) raise();
  }
  OnChannel();
}

void CSablemereDlg::OnScale() {
  const int index = static_cast<QComboBox*>(Control(control_id::kScale))->currentIndex();
  // An empty combo has index -1, which would read outside kScales.
  if (index < 0 || index > 3) return;
  const bool result = Visualisation() >= SablemereSession::kComparison;
  for (int number : {SablemereWindows::kFirst, SablemereWindows::kSecond, SablemereWindows::kResult}) {
    const bool shows = number != SablemereWindows::kResult || result;
    // A window is hidden while its size changes. The result window is scaled even when the mode
    // does not show it, so it has the right size when it appears.
    if (shows) windows_->SetShown(number, false);
    windows_->Scale(number, kScales[index]);
    if (shows) windows_->SetShown(number, true);
  }
  // The loop shows the first two windows whatever the mode, so this call is needed to hide them
  // again for kNoVisualisation.
  OnVisualisation();
  raise();
}

void CSablemereDlg::OnCropCombo() {
  ShowCropControls();
  SendCrop();
}

// Item 0 means no crop. The mouse box and the four edits are then disabled, and mouse cropping is
// ended so that it cannot go on behind a disabled box.
void CSablemereDlg::ShowCropControls() {
  const bool used = static_cast<QComboBox*>(Control(control_id::kCrop))->currentIndex() != 0;
  Control(control_id::kCropByMouse)->setEnabled(used);
  for (int id : {control_id::kCropX1, control_id::kCropY1, control_id::kCropX2, control_id::kCropY2})
    Control(id)->setEnabled(used);
  if (!used) CropByMouseOff();
}

// Typing in a corner sends the new crop and also ends a running results file; a change of the crop
// combo or a mouse crop does not go through this stop.
void CSablemereDlg::OnCropEdit() {
  SendCrop();
  session_->StopDumping();
}

// The texts are sent as typed, empty ones included; nothing is checked or converted to numbers
// here.
void CSablemereDlg::SendCrop() {
  auto text = [this](int id) { return static_cast<QLineEdit*>(Control(id))->text().toStdString(); };
  CropTexts texts;
  texts.x1 = text(control_id::kCropX1);
  texts.y1 = text(control_id::kCropY1);
  texts.x2 = text(control_id::kCropX2);
  texts.y2 = text(control_id::kCropY2);
  session_->SetCrop(static_cast<QComboBox*>(Control(control_id::kCrop))->currentIndex(), texts);
}

// Only the result window takes the mouse for cropping. The first two are switched off in both
// cases.
void CSablemereDlg::OnCropByMouse(bool on) {
  cropByMouse_ = on;
  windows_->SetCropMode(SablemereWindows::kFirst, false);
  windows_->SetCropMode(SablemereWindows::kSecond, false);
  windows_->SetCropMode(SablemereWindows::kResult, on);
  // The crop is drawn over the whole picture: a chroma channel alone
  // becomes all three.
  auto* channel = static_cast<QComboBox*>(Control(control_id::kChannel));
  // Item 3, for example, is changed to 0, while items 0 and 1 are left alone.
  if (on && channel->currentIndex() >= 2) {
    // Unguarded, the change would run OnChannel, whose CropByMouseOff would cancel the crop mode
    // just switched on. That is why the channel is sent directly below.
    updating_ = true;
    channel->setCurrentIndex(0);
    updating_ = false;
    session_->SetChannel(0);
  }
}

// Unchecks the box under the guard so that OnCropByMouse does not run in turn. It leaves updating_
// false whatever it was before, so it must not be called from a stretch of code that still relies
// on the guard.
void CSablemereDlg::CropByMouseOff() {
  cropByMouse_ = false;
  for (int number : {SablemereWindows::kFirst, SablemereWindows::kSecond, SablemereWindows::kResult})
    windows_->SetCropMode(number, false);
  updating_ = true;
  static_cast<QCheckBox*>(Control(control_id::kCropByMouse))->setChecked(false);
  updating_ = false;
}

namespace {

// The point of the last window in the order first, second, "Result" that
// has one.
QPoint LatestPoint(const SablemereWindows& windows, QPoint (SablemereWindows::*point)(int) const) {
  QPoint found(-1, -1);
  // A later window overrides an earlier one: if the first gives (10, 10) and the result window
  // (40, 25), the answer is (40, 25). A window giving (-1, -1) is passed over, and if all do, that
  // is also the answer.
  for (int number : {SablemereWindows::kFirst, SablemereWindows::kSecond, SablemereWindows::kResult}) {
    const QPoint p = (windows.*point)(number);
    if (p.x() != -1 || p.y() != -1) found = p;
  }
  return found;
}

}  // namespace

// Puts both corners on the starting point, so the rectangle has no extent yet and nothing is sent.
// CropMoved then moves the second corner and sends the crop.
void CSablemereDlg::CropStarted() {
  const QPoint start = LatestPoint(*windows_, &SablemereWindows::CropStart);
  // Gives up only when both coordinates are negative, so a point such as (-3, 12) is still used.
  if (start.x() < 0 && start.y() < 0) return;
  for (int id : {control_id::kCropX1, control_id::kCropX2})
    static_cast<QLineEdit*>(Control(id))->setText(QString::number(start.x()));
  for (int id : {control_id::kCropY1, control_id::kCropY2})
    static_cast<QLineEdit*>(Control(id))->setText(QString::number(start.y()));
}

void CSablemereDlg::CropMoved() {
  const QPoint end = LatestPoint(*windows_, &SablemereWindows::CropEnd);
  if (end.x() < 0 && end.y() < 0) return;
  static_cast<QLineEdit*>(Control(control_id::kCropX2))->setText(QString::number(end.x()));
  static_cast<QLineEdit*>(Control(control_id::kCropY2))->setText(QString::number(end.y()));
  SendCrop();
}

// Collects what the control tables depend on, partly from shown_ and partly from the crop and
// visualisation combos. Both must be up to date before a caller applies a table.
ControlConditions CSablemereDlg::Conditions() const {
  ControlConditions c;
  c.raw1 = !shown_.positionable1;
  c.raw2 = !shown_.positionable2;
  c.cropNotUsed = static_cast<QComboBox*>(Control(control_id::kCrop))->currentIndex() == 0;
  c.visualisation = Visualisation();
  c.indexing = shown_.indexing;
  return c;
}

void CSablemereDlg::Apply(const std::vector<ControlSetting>& settings) {
  for (const ControlSetting& s : settings) {
    if (s.menu) {
      // A menu id without an entry in menuItems_ is skipped, just as a missing control is below.
      if (auto found = menuItems_.find(s.id); found != menuItems_.end()) found->second->setEnabled(s.enabled);
      continue;
    }
    QWidget* control = Control(s.id);
    if (!control) continue;
    control->setEnabled(s.enabled);
    // Hidden or shown only where the state says so (Run and Pause).
    if (!s.shown)
      control->hide();
    else if (s.id == control_id::kRun || s.id == control_id::kPause)
      control->show();
  }
}

// Without a pair neither the controls nor controlsState_ change. With one, controlsState_ records
// what the controls now show, which ApplyState uses to tell whether they lag behind the session.
void CSablemereDlg::ApplyTransport(TransportState state) {
  if (shown_.file1.empty() || shown_.file2.empty()) return;
  controlsState_ = state;
  Apply(ControlsOfState(state, Conditions()));
}

// Leaves controlsState_ alone, so after a step the state may look unchanged to ApplyState;
// commandPending_ is what brings the controls back then.
void CSablemereDlg::ApplyCommand(TransportCommand command) { Apply(ControlsOfCommand(command, Conditions())); }

// Treats the whole group alike, without regard to crop, mode or transport state. Where those
// matter, a finer table has to be applied afterwards, or it would be overwritten.
void CSablemereDlg::SetTransportAndDisplay(bool enabled) {
  for (int id : kTransportAndDisplay) Control(id)->setEnabled(enabled);
}

// With one source there is nothing to compare, so the transport and display group is switched off
// here until SecondSourceOpened enables it.
void CSablemereDlg::FirstSourceOpened() {
  Control(1003)->setEnabled(true);
  Control(control_id::kGraphFirst)->setEnabled(true);
  SetTransportAndDisplay(false);
  raise();
  OnScale();
  OnVisualisation();
}

void CSablemereDlg::SecondSourceOpened() {
  // The result window must exist before OnScale below, because OnVisualisation arranges the
  // windows only when all three are there.
  windows_->CreateResult(shown_.width, shown_.height);
  Control(control_id::kGraphSecond)->setEnabled(true);
  SetTransportAndDisplay(true);
  // Narrowing a range can change a spin box's value, and setting it to 0 can too. The guard keeps
  // these from being sent to the session as offsets.
  updating_ = true;
  auto* rows = static_cast<QSpinBox*>(Control(control_id::kOffsetRowsSpin));
  auto* columns = static_cast<QSpinBox*>(Control(control_id::kOffsetColumnsSpin));
  // Allows a shift of up to half the picture either way: a height of 1080 gives -540 to 540, and
  // an odd height of 5 gives -2 to 2.
  rows->setRange(-shown_.height / 2, shown_.height / 2);
  columns->setRange(-shown_.width / 2, shown_.width / 2);
  rows->setValue(0);
  columns->setValue(0);
  // The controls show the session's crop as it is now: it opened the
  // source without one, and a crop sent from here would be older than any
  // command given since the state was read (and would measure the pair on
  // show again).
  const bool knownMode = shown_.cropMode >= 0 && shown_.cropMode <= 2;
  static_cast<QComboBox*>(Control(control_id::kCrop))->setCurrentIndex(knownMode ? shown_.cropMode : 0);
  updating_ = false;
  // Called by hand because the guarded index change did not run OnCropCombo, and without SendCrop
  // so that the session's crop stays untouched. It must follow the end of the guard, which it may
  // clear itself.
  ShowCropControls();
  OnScale();
  // Comes last so that the table for the present state replaces the blanket enabling above.
  ApplyTransport(StateOf(shown_));
}

// Also runs when only the second source has closed. ApplyState afterwards sets the graph buttons
// and control 1003 according to what is still open.
void CSablemereDlg::SourcesClosed() {
  windows_->DestroyResult();
  SetTransportAndDisplay(false);
  Apply(ControlsWithoutPair());
}

// Compares the session's new state with the one last shown. The plain fields are filled in first
// under the guard, then opened and closed sources are handled, then the transport controls, and at
// the end a new result picture. Later steps override earlier ones, so their order matters.
void CSablemereDlg::ApplyState() {
  statePending_ = false;
  const SessionState before = shown_;
  // Replaced before any handler runs, because the handlers called below read sizes, names and
  // modes from shown_.
  shown_ = session_->State();
  const SessionState& s = shown_;

  updating_ = true;
  static_cast<QLineEdit*>(Control(1002))->setText(QString::fromStdString(s.file1));
  static_cast<QLineEdit*>(Control(1017))->setText(QString::fromStdString(s.file2));
  auto* metrics = static_cast<QComboBox*>(Control(1020));
  // The list is rebuilt only when it differs, so the metric the user picked stays selected through
  // ordinary updates. After a rebuild the first item is selected.
  if (s.metricNames != before.metricNames || metrics->count() != static_cast<int>(s.metricNames.size())) {
    metrics->clear();
    for (const auto& name : s.metricNames) metrics->addItem(QString::fromStdString(name));
    if (metrics->count() > 0) metrics->setCurrentIndex(0);
  }
  // The order matches the session's values one to one: the fourth value goes to label 1044 and the
  // eighth to 1045.
  const int valueIds[] = {1048, 1049, 1050, 1044, 1051, 1052, 1053, 1045};
  for (size_t k = 0; k < 8; ++k)
    static_cast<QLabel*>(Control(valueIds[k]))->setText(QString::fromStdString(s.values[k]));
  static_cast<QLabel*>(Control(1046))
      ->setText(s.file1.empty() ? QString() : QStringLiteral("%1 x %2").arg(s.width).arg(s.height));
  // The planes' order, as the dialogs name the formats.
  static_cast<QLabel*>(Control(1055))->setText(QString::fromStdString(s.formatShown));
  // The label is blank only when both numbers are negative. With -1 and 4 both are still shown.
  static_cast<QLabel*>(Control(1054))
      ->setText(s.shownNumber1 < 0 && s.shownNumber2 < 0
                    ? QString()
                    : QStringLiteral("%1  %2").arg(s.shownNumber1).arg(s.shownNumber2));
  static_cast<QLineEdit*>(Control(1021))->setText(QString::fromStdString(s.csvPath));
  Control(1043)->setEnabled(!s.csvPath.empty());
  for (auto [id, position] : {std::pair{control_id::kSlider1, s.position1}, {control_id::kSlider2, s.position2}}) {
    auto* slider = static_cast<QSlider*>(Control(id));
    // A slider the user is holding is not moved from under the mouse. Setting the value of the
    // other does not count as a release, so no seek follows.
    if (!slider->isSliderDown()) slider->setValue(position);
  }
  // The crop as the session applies it; an edit being typed in keeps its text.
  auto* crop = static_cast<QComboBox*>(Control(control_id::kCrop));
  // Crop modes outside 0 to 2 have no item here and leave the combo as it is.
  if (s.cropMode != crop->currentIndex() && s.cropMode >= 0 && s.cropMode <= 2) crop->setCurrentIndex(s.cropMode);
  const std::pair<int, const std::string*> edits[] = {{control_id::kCropX1, &s.cropTexts.x1},
                                                      {control_id::kCropY1, &s.cropTexts.y1},
                                                      {control_id::kCropX2, &s.cropTexts.x2},
                                                      {control_id::kCropY2, &s.cropTexts.y2}};
  for (const auto& [id, text] : edits) {
    auto* edit = static_cast<QLineEdit*>(Control(id));
    if (!edit->hasFocus() && edit->text() != QString::fromStdString(*text))
      edit->setText(QString::fromStdString(*text));
  }
  updating_ = false;

  // The first source is handled before the second. If both arrive in one state, FirstSourceOpened
  // disables the transport group and SecondSourceOpened then enables it; the other way round it
  // would stay disabled.
  if (s.file1 != before.file1) {
    if (s.file1.empty())
      SourcesClosed();
    else
      FirstSourceOpened();
  }
  if (s.file2 != before.file2) {
    if (!s.file2.empty() && !s.file1.empty()) {
      SecondSourceOpened();
    } else {
      SourcesClosed();
    }
  }
  // The graph buttons follow the sources and the indexing here; the
  // transport commands set them otherwise.
  if (s.file1 != before.file1 || s.indexing != before.indexing)
    Control(control_id::kGraphFirst)->setEnabled(!s.file1.empty() && !s.indexing);
  if (s.file2 != before.file2 || s.indexing != before.indexing)
    Control(control_id::kGraphSecond)->setEnabled(!s.file2.empty() && !s.indexing);
  if (s.file1.empty()) Control(1003)->setEnabled(false);

  const bool bothOpen = !s.file1.empty() && !s.file2.empty();
  // True when the session has just become idle, or is idle after a step or seek whose busy time
  // was never seen. For example, busy false before and now with commandPending_ set still counts
  // as done.
  const bool pairDone = !s.busy && (before.busy || commandPending_);
  // Cleared only after pairDone has used it, and kept while the session is busy so that the end of
  // the command is still noticed.
  if (!s.busy) commandPending_ = false;
  // Comes after the handlers for opened sources, so the controls they enabled are disabled again
  // for as long as the indexing lasts.
  if (s.indexing) {
    SetTransportAndDisplay(false);
    Control(1001)->setEnabled(false);
    Control(1003)->setEnabled(false);
  } else if (bothOpen && before.indexing) {
    // The second source's index is done (or failed): every control comes
    // back, and the session rewound the pair.
    SetTransportAndDisplay(true);
    ApplyTransport(StateOf(s));
    ApplyCommand(TransportCommand::kBackward);
  } else if (bothOpen && (StateOf(s) != controlsState_ || pairDone)) {
    // Compared with what the controls show: a run or a step that ended
    // before its busy state was seen still gives the controls back.
    ApplyTransport(StateOf(s));
  } else if (!bothOpen && before.indexing) {
    // Indexing ended without a pair: 1001 is available again, but 1003 only if the first source is
    // open.
    Control(1001)->setEnabled(true);
    Control(1003)->setEnabled(!s.file1.empty());
  }

  // The picture is fetched only when the published mark has changed and the mode shows the result
  // window. Standing last, the test also finds a window that SecondSourceOpened created in this
  // same call.
  if (bothOpen && s.resultsPublished != before.resultsPublished && windows_->Exists(SablemereWindows::kResult) &&
      Visualisation() >= SablemereSession::kComparison)
    windows_->ShowResult(session_->PublishedResult());
}
