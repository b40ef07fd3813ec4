/*
 * Puts a mask model behind a Qt line edit. A typed character or a backspace first copies the
 * widget's caret or selection into the model, then lets the model apply it, then shows the model's
 * text and caret again. Other keys run through QLineEdit, and a change of text afterwards decides
 * whether the model is shown again or takes over the new caret.
 */
#include "mainprog/shell/find/mask_line_edit.h"

#include <QApplication>
#include <QKeyEvent>

#include "mainprog/shell/find/mask_edit_model.h"

MaskLineEdit::MaskLineEdit(MaskEditModel* model, QWidget* parent) : QLineEdit(parent), model_(model) {
  // This replaces a beep set on the model earlier, so a caller with its own must set it after
  // construction.
  model_->SetBeep([] { QApplication::beep(); });
  // Text dropped or pasted from a menu would bypass the mask.
  setContextMenuPolicy(Qt::NoContextMenu);
  setAcceptDrops(false);
  ShowModel();
}

void MaskLineEdit::ShowModel() {
  // Laying the text out again is the costly part of a keystroke.
  const QString shown = QString::fromStdString(model_->Text());
  if (shown != text()) setText(shown);
  // setText moves the cursor to the end, so the caret is placed after it.
  const auto start = static_cast<int>(model_->SelectionStart()), end = static_cast<int>(model_->SelectionEnd());
  if (start != end)
    setSelection(start, end - start);
  else
    setCursorPosition(end);
}

void MaskLineEdit::TakeSelection() {
  if (hasSelectedText()) {
    const int start = selectionStart();
    model_->Select(static_cast<size_t>(start), static_cast<size_t>(start + selectedText().size()));
  } else {
    model_->Select(static_cast<size_t>(cursorPosition()), static_cast<size_t>(cursorPosition()));
  }
}

void MaskLineEdit::keyPressEvent(QKeyEvent* event) {
  if (MaskEditModel::SwallowsKey(event->key() == Qt::Key_Insert, event->key() == Qt::Key_Delete)) {
    event->accept();
    return;
  }
  // Shift is not part of the chord, so capital letters still count as typing.
  const Qt::KeyboardModifiers chord = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  const QString typed = event->text();
  char32_t ch = 0;
  if (event->key() == Qt::Key_Backspace && !chord) {
    ch = MaskEditModel::kBackspace;
  } else if (!chord && typed.size() == 1 && typed[0].isPrint()) {
    ch = typed[0].unicode();
  } else if (!chord && typed.size() == 2 && typed[0].isHighSurrogate()) {
    ch = QChar::surrogateToUcs4(typed[0], typed[1]);
  }
  if (ch != 0) {
    TakeSelection();
    model_->Char(ch);
    ShowModel();
    event->accept();
    return;
  }
  const QString before = text();
  QLineEdit::keyPressEvent(event);
  if (text() != before) {
    ShowModel();
  } else {
    TakeSelection();
  }
}
