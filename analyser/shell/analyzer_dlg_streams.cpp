// The main window's commands on the streams of the open file: the stream
// tree's check boxes, Show All and Hide All, the element-type commands of
// the list's popup menu, and the Save, Report and Times Dynamics dialogs.

#include <QFile>
#include <QToolButton>
#include <optional>
#include <utility>

#include "analyser/shell/analyzer_dlg.h"
#include "analyser/shell/element_view.h"
#include "analyser/shell/interliving_dlg.h"
#include "analyser/shell/menu_resources.h"
#include "analyser/shell/report_dlg.h"
#include "analyser/shell/save_dlg.h"
#include "analyser/shell/stream_filter.h"
#include "analyser/shell/stream_info.h"
#include "analyser/shell/stream_tree.h"
#include "analyser/shell/transport_checks.h"

void CAnalyzerDlg::ApplyTreeChecks() {
  if (!session_ || store_.Count() == 0 || !streamTree_->IsBuilt()) return;
  ApplyStreamChecks(store_, streamTree_->Table(), streamTree_->TakeChecks());
  ReanchorView();
  UpdateScrollBar();
}

void CAnalyzerDlg::OnShowAll() { SetAllVisible(true); }

void CAnalyzerDlg::OnHideAll() { SetAllVisible(false); }

void CAnalyzerDlg::SetAllVisible(bool visible) {
  store_.ForEach([visible](int64_t, CSyntaxElement& element) {
    element.SetVisible(visible);
    element.SetMarked(true);
  });
  streamTree_->SetAllChecks(visible);
  view_->ScrollTo(visible ? view_->FirstIndex() : 0, true);
  if (view_->PaintedRows() == 0) ReanchorFromScrollBar();
  UpdateScrollBar();
}

void CAnalyzerDlg::OnTypeCommand(int command, qint64 element) {
  std::optional<ElementTypeMatch> match;
  if (!store_.Peek(element, [&](const CSyntaxElement& clicked) { match.emplace(clicked); })) return;
  TypeCommand type = TypeCommand::kShowOnly;
  switch (command) {
    case kCmdShowType: type = TypeCommand::kShow; break;
    case kCmdHideType: type = TypeCommand::kHide; break;
    case kCmdOpenType: type = TypeCommand::kOpen; break;
    case kCmdCloseType: type = TypeCommand::kClose; break;
    default: break;
  }
  ApplyTypeCommand(store_, *match, type);
  ReanchorView();
  UpdateScrollBar();
}

void CAnalyzerDlg::OnSave() {
  if (filePath_.isEmpty() || !session_) return;
  const QString path = prompter_->AskSaveFile(this, QStringLiteral("Text file (*.txt)"), QStringLiteral("txt"));
  if (path.isEmpty()) return;

  SaveContents contents;
  contents.information = "FileName:  \t" + filePath_.toStdString() + "\n" +
                         StreamInfoText(fileSize_, session_->GetStreamTypeName(), overhead_, store_.Count());
  contents.tree = streamTree_->Text();
  // The report of the streams listed now, made only if it is written.
  const bool transport = session_->GetStreamKind() == CAnalysisSession::kStreamTransport;
  contents.report = [store = &store_, transport, pids = streamTree_->Table().Keys(),
                     bytes = BytesOfFile(QFile::encodeName(filePath_).toStdString())] {
    return ReportText(*store, transport, pids, bytes);
  };
  auto* dialog = new CSaveDlg(path, std::move(contents), &store_, prompter_.get(), this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The elements are written as they are when OK is pressed: the parse
  // waits meanwhile and goes on where it was once the file is written.
  connect(dialog, &CSaveDlg::writingStarted, this, [this] {
    if (IsParsing()) parseHeldForSave_ = worker_.Stop();
  });
  connect(dialog, &CSaveDlg::writingEnded, this, [this] {
    if (std::exchange(parseHeldForSave_, false)) StartParsing();
  });
  dialog->open();
}

void CAnalyzerDlg::OnReport() {
  if (filePath_.isEmpty() || !session_) return;
  // The button hides a shown report; otherwise a new one runs its first
  // check over the elements as they are now.
  const bool shown = reportDlg_ && reportDlg_->isVisible();
  if (reportDlg_) {
    reportDlg_->hide();
    reportDlg_->deleteLater();
    reportDlg_ = nullptr;
  }
  if (shown) return;
  reportDlg_ = new CReportDlg(&store_, session_->GetStreamKind(), &streamTree_->Table(),
                              BytesOfFile(QFile::encodeName(filePath_).toStdString()), this);
  connect(reportDlg_, &CReportDlg::reportElementChosen, this, &CAnalyzerDlg::OnGotoReportElement,
          Qt::QueuedConnection);
  reportDlg_->show();
}

void CAnalyzerDlg::OnTimes() {
  if (filePath_.isEmpty() || !session_ || streamTree_->Table().entries.empty()) return;
  if (!timesDlg_) {
    timesDlg_ = new CInterlivingDlg(&store_, session_->GetStreamKind(), &streamTree_->Table(), this);
    connect(timesDlg_, &CInterlivingDlg::timesElementsChosen, this, &CAnalyzerDlg::OnGotoTimesElement,
            Qt::QueuedConnection);
  }
  timesDlg_->Toggle();
}
