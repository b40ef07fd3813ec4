#pragma once
// MaskLineEdit: a line edit that shows a MaskEditModel. Typed characters and
// backspace go to the model; Insert and Delete (with any modifier, so also
// cut and paste by key) are swallowed; moving keys and copying keep the line
// edit's own handling. Anything else that would change the text (a paste,
// an undo, a word deletion) is turned back, so the text stays the model's.

#include <QLineEdit>

class MaskEditModel;

class MaskLineEdit : public QLineEdit {
  Q_OBJECT

 public:
  // The model is not owned and outlives the edit. Refused keys beep.
  MaskLineEdit(MaskEditModel* model, QWidget* parent = nullptr);

  // Shows the model's text and caret after the model was changed directly.
  void ShowModel();
  MaskEditModel* Model() const { return model_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Tells the model where the user put the caret or the selection.
  void TakeSelection();

  MaskEditModel* model_;
};
