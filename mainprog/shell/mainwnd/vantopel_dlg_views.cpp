// Pelisk's main dialog: what the engine and the video window report, moving
// through the stream, and keeping the chart, fields and info window current.
#include "mainprog/shell/mainwnd/vantopel_dlg.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>

#include "mainprog/backend/qt/engine_bridge.h"
#include "mainprog/backend/video/video_window_model.h"
#include "mainprog/shell/chart/chart_bar_ctrl.h"
#include "mainprog/shell/chart/navigator_chart_source.h"
#include "mainprog/shell/chart/scaled_scroll_bar.h"
#include "mainprog/shell/find/find_frame_dlg.h"
#include "mainprog/shell/maindlg/command_tables.h"
#include "mainprog/shell/maindlg/frame_info.h"
#include "mainprog/shell/mainwnd/pictures.h"
#include "platform/gui/qt_string.h"

// ---- engine messages ----------------------------------------------------

void CVantopelDlg::OnEngineMessage(int message) {
  switch (static_cast<EngineMessage>(message)) {
    case EngineMessage::kPictureShown:
      // Nothing is redrawn for a picture that arrives while the dialog is minimized; the chart and
      // the fields then keep what they last showed.
      if (isMinimized()) return;
      chart_->Model().Refresh(true, false);
      UpdateFrameInfo();
      return;
    case EngineMessage::kEndOfStream:
      // The player is paused by the time anything reads it again: the
      // controls come back now, not at a later tick of the state timer.
      bridge_->PauseAndWait(10);
      ExpectPlayerState(kPlayerPaused);
      UpdateControls();
      return;
    case EngineMessage::kFirstPicture:
      // The second argument is kept until the move is answered, so OnPositioned refreshes the
      // chart without asking it to bring frame 0 into view.
      GoToFrame(0, false, false);
      return;
  }
}

void CVantopelDlg::OnWindowMessage(int message) {
  switch (static_cast<VideoWindowMessage>(message)) {
    case VideoWindowMessage::kSelectionMoved:
      // A new selection changes the macroblock text but not the headers, so just that text is
      // asked for, and then only while its page is the one in front.
      if (info_ && files_->FileOpen() && info_->Pages().Current() == kInfoMb) bridge_->RequestInfoPages(false, true);
      return;
    case VideoWindowMessage::kClosed:
      CloseMediaFile();
      return;
    case VideoWindowMessage::kPictureSizeChanged:
      bridge_->UpdateVideoWindowSize();
      return;
    case VideoWindowMessage::kNext:
      if (files_->FileOpen()) Step(true);
      return;
    case VideoWindowMessage::kPrevious:
      if (files_->FileOpen()) Step(false);
      return;
  }
}

// Ends a move begun by GoToFrame, Step or GoToEnd. The wait cursor goes and the controls are
// updated whether or not the move succeeded, while the chart follows only a success. The flag goes
// back to true here, so a GoToFrame that asked not to scroll the chart affects one arrival.
void CVantopelDlg::OnPositioned(qint32 result, qint32) {
  PositionWait(false);
  if (SUCCEEDED(result)) chart_->Model().Refresh(ensureVisibleOnArrival_, false);
  ensureVisibleOnArrival_ = true;
  UpdateControls();
  // The call does not depend on the result, so an open find window is also told of a move that
  // failed.
  if (find_ && find_->isVisible()) find_->FrameReached();
}

// ---- navigation -------------------------------------------------------

void CVantopelDlg::GoToFrame(int32_t index, bool ensureVisible, bool force) {
  if (!files_->FileOpen()) return;
  // The cursor and the flag are set before the bridge gets the request, so OnPositioned finds them
  // in place however soon it is called.
  PositionWait(true);
  ensureVisibleOnArrival_ = ensureVisible;
  bridge_->GoToFrame(index, force);
}

// Gives an empty optional both without an open file and when the navigator has no current frame,
// so callers need one test for the two cases.
std::optional<FrameRecord> CVantopelDlg::CurrentFrame() const {
  if (!files_->FileOpen()) return std::nullopt;
  return bridge_->Navigator().GetCurrentFrame();
}

// Leaves ensureVisibleOnArrival_ as it stands; OnPositioned has set it to true after the last
// answered move.
void CVantopelDlg::Step(bool forward) {
  if (!files_->FileOpen()) return;
  PositionWait(true);
  bridge_->Step(forward);
}

void CVantopelDlg::GoToEnd(bool last) {
  if (!files_->FileOpen()) return;
  PositionWait(true);
  // Set here because a GoToFrame still waiting for its answer may have left the flag false, and
  // the answer that comes will be for this move.
  ensureVisibleOnArrival_ = true;
  bridge_->GoToEnd(last);
}

void CVantopelDlg::PlayPause() {
  if (!files_->FileOpen()) return;
  bridge_->PlayPause();
  // The result of the toggle is not predicted: the last known state is passed back in, so the call
  // serves to ask for a fresh reading and to pass over one tick.
  ExpectPlayerState(lastPlayerState_);
}

void CVantopelDlg::ExpectPlayerState(int state) {
  // The state is read on the engine thread after the command; the reading
  // the next tick would see may still be from before it.
  bridge_->RefreshPlayerState();
  // This value stands in for the real state until a later reading replaces it; State() and
  // UpdateInfoWindow() both go by it.
  lastPlayerState_ = state;
  skipStateTick_ = true;
}

void CVantopelDlg::ApplyChartMaximum() {
  QString text = chartMaximum_->text();
  // Spaces are removed before the conversion, so "12 500" gives 12500. Text that is not a number
  // converts to 0, and the chart source is handed that 0.
  text.remove(QLatin1Char(' '));
  chartSource_->SetChartMaximum(static_cast<uint32_t>(text.toLong()));
  chart_->Model().Refresh(false, false);
  // The focus has to leave the field before UpdateControls() runs, because UpdateFrameInfo() does
  // not rewrite the maximum while its field has the focus.
  buttons_[1035]->setFocus();
  UpdateControls();
}

// ---- state --------------------------------------------------------------

ShellState CVantopelDlg::State() const {
  // Collects what the command tables need. The H.264 view and the playing state count only with a
  // file open, so a value left from a closed file has no effect. The settings go in by pointer, so
  // the result must not outlive the dialog.
  ShellState state;
  state.fileOpen = files_->FileOpen();
  state.streamKind = files_->StreamKind();
  state.h264View = state.fileOpen && h264View_;
  state.playing = state.fileOpen && lastPlayerState_ == kPlayerRunning;
  state.settings = &settings_;
  return state;
}

// Returns null for an id without an action; UpdateMenuAndToolbar() skips such rows.
QAction* CVantopelDlg::Action(int id) const {
  auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

void CVantopelDlg::UpdateMenuAndToolbar() {
  const ShellState state = State();
  for (const CommandState& row : UpdateMenuState(state)) {
    if (QAction* action = Action(row.id)) {
      action->setEnabled(row.enabled);
      action->setChecked(row.checked);
    }
  }
  // This pass comes second, so an id listed in both tables ends up with the enabled state of its
  // toolbar row.
  for (const CommandState& row : UpdateToolbarState(state)) {
    QAction* action = Action(row.id);
    if (!action) continue;
    action->setEnabled(row.enabled);
    if (action->isCheckable()) action->setChecked(row.checked);
  }
}

void CVantopelDlg::UpdateControls() {
  UpdateMenuAndToolbar();
  UpdateFrameInfo();
  // The leading :: is needed: inside the class the plain name means this method, which takes no
  // state.
  const ControlsState controls = ::UpdateControls(State());
  for (int id : {1077, 1012, 1013, 1076, 1025}) buttons_[id]->setEnabled(controls.navigationEnabled);
  mode_->setEnabled(controls.navigationEnabled);
  buttons_[1035]->setEnabled(controls.playEnabled);
  buttons_[1035]->setIcon(ButtonIcon(controls.showPauseIcon ? 149 : 148));
  if (info_) {
    if (controls.clearInfoPages) info_->ClearPages();
    // The information window's visibility is left alone while the dialog is minimized, so an
    // update cannot bring it up on its own.
    if (!isMinimized()) info_->setVisible(controls.infoWindowShown);
  }
}

void CVantopelDlg::UpdateChartLabels() {
  if (!files_->FileOpen()) return;
  firstShown_->setText(QString::number(chart_->Model().First()));
  // The label names the last frame in view, one below the visible end: an end of 60 is shown as
  // 59.
  lastShown_->setText(QString::number(chart_->Model().GetVisibleEnd() - 1));
}

void CVantopelDlg::UpdateFrameInfo() {
  const bool open = files_->FileOpen();
  for (QWidget* w : {static_cast<QWidget*>(scroll_), static_cast<QWidget*>(zoom_),
                     static_cast<QWidget*>(firstShown_), static_cast<QWidget*>(lastShown_),
                     static_cast<QWidget*>(chartMaximum_)})
    w->setEnabled(open);
  for (auto& [id, edit] : fields_) edit->setEnabled(open);
  // Without a file everything goes back to blank, and the return keeps the code below from asking
  // the navigator for anything.
  if (!open) {
    setWindowTitle(QStringLiteral("Pelisk"));
    for (QLabel* label : {firstShown_, lastShown_, scaleLabels_[0], scaleLabels_[1], scaleLabels_[2]})
      label->clear();
    for (auto& [id, edit] : fields_) edit->clear();
    chartMaximum_->clear();
    typePicture_->setPixmap(FrameTypePicture(134, settings_.m_chartBarColors));
    typePicture_->setProperty("picture", 134);
    return;
  }
  UpdateChartLabels();
  const std::optional<FrameRecord> frame = bridge_->Navigator().GetCurrentFrame();
  // When there is no current frame the title, the fields and the type picture keep their contents,
  // but the scale labels and the information window are still brought up to date.
  if (frame) {
    const FrameInfoTexts texts = FrameInfoOf(frame, bridge_->Navigator().Duration());
    const QFontMetrics metrics(font());
    // FitPathToWidth() measures text through this callback, which uses the dialog's own font.
    const auto advance = [&metrics](const std::string& s) { return metrics.horizontalAdvance(ToQString(s)); };
    setWindowTitle(
        ToQString(FitPathToWidth(files_->MediaPath(), 16, "Pelisk - ", texts.captionSuffix, width(), advance)));
    fields_[1006]->setText(ToQString(texts.displayNumber));
    fields_[1007]->setText(ToQString(texts.streamNumber));
    fields_[1011]->setText(ToQString(texts.gop));
    fields_[1009]->setText(ToQString(texts.size));
    fields_[1008]->setText(ToQString(texts.time));
    fields_[1010]->setText(ToQString(texts.offset));
    // The types from kFrameI to kFrameB take the picture numbered 131 plus their value, so the
    // enum and the picture numbers must stay in step. An unknown type takes 135, and what is left
    // shares 134 with the state without a file.
    const int picture = texts.type >= kFrameI && texts.type <= kFrameB ? 131 + texts.type
                        : texts.type == kFrameUnknown                 ? 135
                                                                      : 134;
    typePicture_->setPixmap(FrameTypePicture(picture, settings_.m_chartBarColors));
    // The number is stored on the label as well, so the picture shown can be told without
    // comparing pixels.
    typePicture_->setProperty("picture", picture);
  }
  const ChartLabels labels = ChartLabelsOf(static_cast<int32_t>(chartSource_->ChartMaximum()));
  scaleLabels_[0]->setText(ToQString(labels.quarter));
  scaleLabels_[1]->setText(ToQString(labels.half));
  scaleLabels_[2]->setText(ToQString(labels.threeQuarters));
  // A maximum the user is typing is not overwritten, although this method runs for each picture
  // shown.
  if (focusWidget() != chartMaximum_) chartMaximum_->setText(ToQString(labels.maximum));
  UpdateInfoWindow(false);
}

// InfoPagesToFill() picks the pages worth filling from the page in front, the playing state and
// the options. The picture and file texts are fetched at once, and a failed query leaves the
// page's old text.
void CVantopelDlg::UpdateInfoWindow(bool force) {
  if (!info_ || !files_->FileOpen()) return;
  const CMNavigator& navigator = bridge_->Navigator();
  const InfoPageFill fill =
      InfoPagesToFill(force, info_->Pages().Current(), lastPlayerState_ == kPlayerRunning, InternalMode(),
                      updateStatWhenPlay_);
  std::string text;
  if (fill.picture && SUCCEEDED(navigator.GetPictureStatisticsText(&text)))
    info_->SetPageText(kInfoPicture, ToQString(text));
  if (fill.file && SUCCEEDED(navigator.GetFileInfoText(&text))) info_->SetPageText(kInfoFile, ToQString(text));
  // The tree and the macroblock text come from the codec view, on the
  // engine thread; their answers refresh the pages when they arrive.
  if (fill.headers || fill.mb) bridge_->RequestInfoPages(fill.headers, fill.mb);
  // Shows the texts set above without waiting for those asked of the engine thread.
  info_->RefreshPages();
}

void CVantopelDlg::InfoWindowHidden() {
  // The setting is cleared first because State() points at settings_, so the menu and toolbar
  // update on the next line already sees the new value.
  settings_.m_bDlgInfoVisible = 0;
  UpdateMenuAndToolbar();
}

void CVantopelDlg::PublishSettings(bool redrawPicture) {
  store_->Publish(settings_);
  // The forced move goes to the position already current, which redraws the picture with the
  // settings published just before. It goes straight to the bridge, so neither the wait cursor nor
  // ensureVisibleOnArrival_ is touched.
  if (redrawPicture && files_->FileOpen()) bridge_->GoToFrame(bridge_->Navigator().CurrentPosition(), true);
  chart_->update();
  UpdateMenuAndToolbar();
}

// A move given while another waits replaces it and only the last is
// answered, so the moves share one wait cursor rather than one each.
void CVantopelDlg::PositionWait(bool waiting) {
  // Two steps given before an answer raise the cursor once, and the first OnPositioned() takes it
  // down; the second answer finds nothing to do.
  if (waiting == positionWaiting_) return;
  positionWaiting_ = waiting;
  WaitCursor(waiting);
}

// Qt stacks override cursors, so each one set needs one restore. The count covers those set here,
// and a surplus call with false does nothing instead of removing a cursor set elsewhere.
void CVantopelDlg::WaitCursor(bool shown) {
  if (shown) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ++waitCursors_;
  } else if (waitCursors_ > 0) {
    QApplication::restoreOverrideCursor();
    --waitCursors_;
  }
}
