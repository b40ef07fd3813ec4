/*
 * Holds the two inspector pages in tabs and passes input on to the main dialog, which owns the
 * state and the inspector's visibility. Refresh updates both pages, whichever is on show.
 */
#include "rawplayer/shell/golden_eye.h"

#include <QKeyEvent>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "platform/gui/control_id.h"
#include "rawplayer/shell/common_page.h"
#include "rawplayer/shell/compare_page.h"
#include "rawplayer/shell/main_dlg.h"

CGoldenEye::CGoldenEye(CQorvDlg* main) : QDialog(main), main_(main) {
  gui::Named(this, 134);
  setWindowTitle(QStringLiteral("golden eye..."));
  setAttribute(Qt::WA_ShowWithoutActivating);
  tabs_ = gui::Named(new QTabWidget(this), 1023);
  common_ = new CDlgCommon(main, tabs_);
  compare_ = new CDlgCompare(main, tabs_);
  tabs_->addTab(common_, QStringLiteral("common"));
  tabs_->addTab(compare_, QStringLiteral("compare"));
  // Connected after the tabs are added, since adding the first one already changes the current
  // index.
  connect(tabs_, &QTabWidget::currentChanged, this, [this] { Refresh(); });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tabs_);
  // The keys work while this window is active as they do in the main dialog.
  main->AttachAccelerators(this);
}

void CGoldenEye::Refresh() {
  common_->Refresh();
  compare_->Refresh();
}

// An index from the stored settings may be anything; all but 1 select the first page.
void CGoldenEye::SelectPage(int index) { tabs_->setCurrentIndex(index == 1 ? 1 : 0); }
int CGoldenEye::PageIndex() const { return tabs_->currentIndex(); }

void CGoldenEye::keyPressEvent(QKeyEvent* event) {
  // Enter does not close the inspector.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
  QDialog::keyPressEvent(event);
}

void CGoldenEye::wheelEvent(QWheelEvent* event) {
  // A wheel turn here steps the frame, as over the main dialog.
  main_->WheelStep(event->angleDelta().y());
  event->accept();
}

// Esc and the close box hide the inspector, as its button on the main dialog does.
void CGoldenEye::reject() { main_->ToggleInspector(); }
