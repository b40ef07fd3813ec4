// Pelisk's main dialog: opening and saving files, and what the file handling
// asks of the dialog.
#include "mainprog/shell/mainwnd/vantopel_dlg.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMenu>

#include "mainprog/backend/qt/engine_bridge.h"
#include "mainprog/shell/chart/chart_bar_ctrl.h"
#include "mainprog/shell/chart/navigator_chart_source.h"
#include "mainprog/shell/maindlg/save_names.h"
#include "mainprog/shell/maindlg/temp_index.h"
#include "platform/gui/prompter.h"
#include "platform/gui/qt_string.h"

// Opens media files and saves what can be taken from them, and answers the calls that files_ makes
// back to the dialog. Opening is passed straight to files_. Each save builds a dialog request,
// asks for a name through AskSaveFile and stops when the answer is empty; the index is then copied
// here, while statistics and pictures are left to bridge_. The remaining methods let files_ show
// messages, set the wait cursor, reset the chart, rebuild the recent files menu and bring the
// windows forward.
HRESULT CVantopelDlg::OpenMediaFile(const std::string& path) { return files_->OpenMediaFile(path); }

// ---- files ---------------------------------------------------------------

QString CVantopelDlg::AskSaveFile(const SaveDialogRequest& dialog) {
  return prompter_->AskSaveFile(this, ToQString(dialog.filter), ToQString(dialog.defaultSuffix),
                                ToQString(dialog.initialName), ToQString(dialog.title));
}

void CVantopelDlg::SaveIndex() {
  const SaveDialogRequest dialog = SaveIndexDialog(files_->MediaPath());
  const QString chosen = AskSaveFile(dialog);
  if (chosen.isEmpty()) return;
  // Saving over the open index itself would delete it before the copy.
  const QString index = ToQString(files_->IndexPath());
  // Canonical paths resolve links and relative parts, so the open index is recognised under
  // another spelling too. A chosen file that does not exist yet gives an empty path, which differs
  // from that of an existing index.
  if (QFileInfo(chosen).canonicalFilePath() == QFileInfo(index).canonicalFilePath()) return;
  QFile::remove(chosen);  // the dialog asked before overwriting
  if (!CopyIndexFile(files_->IndexPath(), chosen.toStdString()))
    ShowMessage("Cannot copy the file.", "Error", MessageIcon::kError);
}

void CVantopelDlg::SaveStatistics() {
  const SaveDialogRequest dialog = SaveStatisticsDialog();
  const QString chosen = AskSaveFile(dialog);
  if (chosen.isEmpty()) return;
  bridge_->SaveStatistics(WithExtension(chosen.toStdString(), "csv"));
}

void CVantopelDlg::SavePicture() {
  const std::optional<FrameRecord> frame = CurrentFrame();
  // The frame index goes into the dialog request; 0 stands in when there is no current frame.
  const SaveDialogRequest dialog = SavePictureDialog(files_->MediaPath(), frame ? frame->index : 0);
  const QString chosen = AskSaveFile(dialog);
  if (chosen.isEmpty()) return;
  bridge_->SavePicture(WithExtension(chosen.toStdString(), "bmp"));
}

// ---- ShellSurface -------------------------------------------------------

void CVantopelDlg::ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) {
  prompter_->Message(this, ToQString(text), ToQString(caption), icon);
}

void CVantopelDlg::SetBusy(bool busy) { WaitCursor(busy); }

void CVantopelDlg::ResetChart() {
  chartSource_->ResetChartMaximum();
  chart_->Model().Reset();
}

void CVantopelDlg::RecentFilesChanged() {
  // clear deletes the actions the menu owns. That is why the new ones are not entered in actions_,
  // where their pointers would go stale at the next rebuild.
  recentMenu_->clear();
  for (const RecentFileItem& item : files_->RecentFiles().Items()) {
    QAction* action = recentMenu_->addAction(ToQString(item.text));
    action->setObjectName(QStringLiteral("cmd_%1").arg(item.id));
    const int id = item.id;
    connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
  }
}

void CVantopelDlg::ActivateWindows() {
  activateWindow();
  // info_ is activated last, so it ends up as the active window when it is visible.
  if (info_ && info_->isVisible()) info_->activateWindow();
}
