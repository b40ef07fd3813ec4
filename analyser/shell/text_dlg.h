#pragma once
// "Text Viewer": one element's description as plain, selectable text in a
// window of its own, sized to the text. Any number may be open; each one
// deletes itself when closed.

#include <QDialog>
#include <QSize>
#include <cstdint>

#include "analyser/model/text_block.h"

class CElementStore;
class QPlainTextEdit;

// The viewer's size for a description whose widest line (runs and their
// blanks) has `widestLine` characters: 6 pixels a character plus 20 wide,
// 14 pixels a line plus 50 high, and 1000 high for anything past 999.
QSize TextViewerSize(int widestLine, int lines);

class CTextDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CTextDlg(QWidget* parent = nullptr);

  // Shows the block's text and sizes the window to it.
  void SetDescription(const CTextBlock& block);
  QString Text() const;

  // The popup command: a new viewer, shown, with the opened description of
  // the element (its own open state is left as it was).
  static CTextDlg* ShowElement(QWidget* parent, const CElementStore& store, int64_t index);

 private:
  QPlainTextEdit* edit_;
};
