/*
 * Builds the tabbed window and carries texts and header trees from the producers to its widgets.
 * Texts take two steps: SetPageText stores them in pages_ and RefreshPages copies them to the
 * edits, while a header snapshot goes straight to the tree. A tab change is stored in the settings
 * before the owner is asked for an update. Tab indexes are used as InfoPage values, so the addTab
 * order must match that enum.
 */
#include "mainprog/shell/info/info_dlg.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "mainprog/shell/treelist/tree_list_ctrl.h"
#include "platform/gui/control_id.h"

CDlgInfo::CDlgInfo(MainDialogPort* owner, QWidget* parent) : QWidget(parent, Qt::Tool), owner_(owner) {
  setWindowTitle(QStringLiteral("Info..."));
  setMinimumSize(kMinimumWidth, kMinimumHeight);

  tabs_ = gui::Named(new QTabWidget(this), 1045);
  file_ = MakeTextPage(1046);
  picture_ = MakeTextPage(1073);
  tree_ = gui::Named(new CTreeListCtrl, 1049);
  tree_->InsertColumns(QStringLiteral("element"), 0, 290, QStringLiteral("value"), 0, 220);
  // From here WantsPage may accept the Headers page, as its tree and columns exist.
  pages_.SetHeadersReady();
  mb_ = MakeTextPage(1048);
  tabs_->addTab(file_, QStringLiteral("File"));
  tabs_->addTab(picture_, QStringLiteral("Picture"));
  tabs_->addTab(tree_, QStringLiteral("Headers"));
  tabs_->addTab(mb_, QStringLiteral("MB"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addWidget(tabs_);

  const AppSettings& s = owner_->Settings();
  move(s.m_dlgInfoPos.x, s.m_dlgInfoPos.y);
  // A stored size of 100 by 50 opens as 401 by 473.
  resize(std::max(kMinimumWidth, s.m_dlgInfoSize.cx), std::max(kMinimumHeight, s.m_dlgInfoSize.cy));
  pages_.SetCurrent(s.m_nDlgInfoPage);
  tabs_->setCurrentIndex(pages_.Current());
  // Connected last, so that choosing the stored tab above does not call back into the owner during
  // construction.
  connect(tabs_, &QTabWidget::currentChanged, this, &CDlgInfo::ShowCurrentPage);
}

QPlainTextEdit* CDlgInfo::MakeTextPage(int id) {
  auto* edit = gui::Named(new QPlainTextEdit, id);
  edit->setReadOnly(true);
  edit->setLineWrapMode(QPlainTextEdit::NoWrap);
  // A character cell 14 pixels high, as the pages were laid out for: the
  // pixel size is the em, and this face's cell is 1.16 em. So the widest
  // lines (about 50 characters) fit the window's smallest width.
  QFont font(QStringLiteral("DejaVu Sans Mono"));
  font.setPixelSize(12);
  font.setStyleHint(QFont::Monospace);
  edit->setFont(font);
  return edit;
}

QPlainTextEdit* CDlgInfo::PageEdit(InfoPage page) const {
  switch (page) {
    case kInfoFile: return file_;
    case kInfoPicture: return picture_;
    case kInfoMb: return mb_;
    default: return nullptr;
  }
}

void CDlgInfo::ShowCurrentPage(int index) {
  pages_.SetCurrent(index);
  // Current() is stored rather than `index`, so the settings get the range-checked value.
  owner_->Settings().m_nDlgInfoPage = pages_.Current();
  owner_->UpdateInfoWindow(false);
}

void CDlgInfo::SetPageText(int page, const QString& text) {
  pages_.SetText(static_cast<InfoPage>(page), text.toStdString());
}

void CDlgInfo::SetHeaders(const TreeSnapshotPtr& snapshot) {
  if (snapshot) tree_->ApplySnapshot(snapshot);
}

void CDlgInfo::RefreshPages() {
  for (InfoPage page : {kInfoFile, kInfoMb, kInfoPicture}) {
    const QString text = QString::fromStdString(pages_.Text(page));
    QPlainTextEdit* edit = PageEdit(page);
    if (edit->toPlainText() != text) edit->setPlainText(text);
  }
}

void CDlgInfo::ClearPages() {
  pages_.Clear();
  RefreshPages();
}

void CDlgInfo::SavePlacement() const {
  AppSettings& s = owner_->Settings();
  // x() and y() count the frame as move() does, and width() and height() leave it out as resize()
  // does, so the constructor can restore these values directly.
  s.m_dlgInfoPos = {x(), y()};
  s.m_dlgInfoSize = {width(), height()};
}

void CDlgInfo::closeEvent(QCloseEvent* event) {
  // The close box only hides the window; the main dialog unchecks "Info".
  event->ignore();
  owner_->InfoWindowHidden();
  hide();
}

void CDlgInfo::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // close() leads to closeEvent, so Escape tells the owner just as the close box does.
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}
