/*
 * Builds a read-only viewer window for one element: ShowElement creates and shows it, has the
 * store describe the element into a local block, and passes that to SetDescription, which fills
 * the edit and fits the window.
 */
#include "analyser/shell/text_dlg.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <algorithm>

#include "analyser/model/element_store.h"

// The width has no upper limit, the height does: 67 lines give 988 pixels, 68 would give 1002 and
// get 1000.
QSize TextViewerSize(int widestLine, int lines) {
  int height = lines * 14 + 50;
  return QSize(widestLine * 6 + 20, height > 999 ? 1000 : height);
}

CTextDlg::CTextDlg(QWidget* parent) : QDialog(parent), edit_(new QPlainTextEdit(this)) {
  setObjectName(QStringLiteral("id_161"));
  setWindowTitle(QStringLiteral("Text Viewer"));
  // Closing destroys the dialog, so it must live on the heap, and a pointer kept from ShowElement
  // dangles afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
  edit_->setObjectName(QStringLiteral("id_1036"));
  edit_->setReadOnly(true);
  edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(edit_);
}

void CTextDlg::SetDescription(const CTextBlock& block) {
  int widest = 0;
  for (const CTextLine& line : block.Lines())
    widest = std::max(widest, line.CharCount() + static_cast<int>(line.Runs().size()));
  // Each run is followed by a blank and each line by a line break.
  edit_->setPlainText(QString::fromStdString(TextBlockToString(block)));
  resize(TextViewerSize(widest, static_cast<int>(block.LineCount())));
}

QString CTextDlg::Text() const { return edit_->toPlainText(); }

CTextDlg* CTextDlg::ShowElement(QWidget* parent, const CElementStore& store, int64_t index) {
  auto* dialog = new CTextDlg(parent);
  dialog->show();
  CTextBlock block;
  store.DescribeOpen(index, &block);
  dialog->SetDescription(block);
  return dialog;
}
