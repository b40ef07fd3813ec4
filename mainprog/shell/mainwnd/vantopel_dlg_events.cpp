// Pelisk's main dialog: keys, closing, dropped files, the wheel, window
// state and the player-state timer.
#include "mainprog/shell/mainwnd/vantopel_dlg.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTimerEvent>
#include <QUrl>
#include <QWheelEvent>
#include <utility>

#include "mainprog/backend/qt/engine_bridge.h"
#include "mainprog/shell/chart/chart_bar_ctrl.h"

// ---- window events ----------------------------------------------------------

void CVantopelDlg::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // Enter in the chart maximum field must be caught first, or the next test would close the dialog
  // instead of applying the value.
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && focusWidget() == chartMaximum_) {
    ApplyChartMaximum();
    return;
  }
  // These keys go to EndDialog rather than to QDialog's own handling, so that leaving by keyboard
  // also saves the settings and closes the file.
  if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
    EndDialog();
    return;
  }
  QDialog::keyPressEvent(event);
}

void CVantopelDlg::closeEvent(QCloseEvent* event) {
  EndDialog();
  QDialog::closeEvent(event);
}

void CVantopelDlg::EndDialog() {
  // The order matters: the timer stops first so that no tick meets a half-closed dialog, the
  // position and the chart zoom go into settings_ before Save, and the file is closed only after
  // the zoom has been read.
  if (timerId_) killTimer(timerId_);
  timerId_ = 0;
  settings_.m_dlgMainPos = {x(), y()};
  if (info_) info_->SavePlacement();
  settings_.m_eScaleMode = chart_->Model().Zoom();
  settings_.Save();
  files_->CloseMediaFile();
  if (info_) info_->hide();
  done(QDialog::Accepted);
}

void CVantopelDlg::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CVantopelDlg::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  // dragEnterEvent accepts any URL, so the test for a local file is made here. Only the first of
  // several dropped files is opened.
  if (urls.isEmpty() || !urls.first().isLocalFile()) return;
  OpenMediaFile(urls.first().toLocalFile().toStdString());
  event->acceptProposedAction();
}

void CVantopelDlg::wheelEvent(QWheelEvent* event) {
  Step(event->angleDelta().y() > 0);
  QDialog::wheelEvent(event);
}

void CVantopelDlg::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  const bool open = files_->FileOpen();
  if (isMinimized()) {
    if (info_) info_->hide();
    if (open) bridge_->ShowVideoWindow(false);
    return;
  }
  // On the way back info_ appears only if the user had it switched on and a file is open.
  if (settings_.m_bDlgInfoVisible && info_ && open) info_->show();
  if (open) bridge_->ShowVideoWindow(true);
  UpdateFrameInfo();
}

void CVantopelDlg::contextMenuEvent(QContextMenuEvent* event) { contextMenu_->exec(event->globalPos()); }

void CVantopelDlg::timerEvent(QTimerEvent* event) {
  if (event->timerId() != timerId_ || !files_->FileOpen()) return;
  // The state is read before the refresh is asked for, so what this refresh brings in is acted on
  // at a later tick.
  const int state = bridge_->PlayerState();
  bridge_->RefreshPlayerState();
  // The flag skips one comparison and clears itself. lastPlayerState_ stays as it was, so a real
  // change is still noticed at the next tick.
  if (std::exchange(skipStateTick_, false)) return;
  if (state != lastPlayerState_) {
    lastPlayerState_ = state;
    UpdateControls();
  }
}
