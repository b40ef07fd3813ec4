// The line edit over a mask model, driven with real key events.

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <gtest/gtest.h>

#include "mainprog/shell/find/mask_line_edit.h"
#include "mainprog/shell/find/time_mask_edit.h"

namespace {

// The set-up order matters: the mask comes first because the line edit shows the model's text when
// built, and the counter comes after because that constructor installs its own beep. The model is
// declared before the edit and so outlives it.
struct TimeLine {
  TimeLine() {
    model.InitMask();
    edit = std::make_unique<MaskLineEdit>(&model);
    model.SetBeep([this] { ++beeps; });
    edit->ShowModel();
    // This moves the widget's cursor; the model learns of it with the next typed key.
    edit->setCursorPosition(0);
  }
  TimeMaskEdit model;
  std::unique_ptr<MaskLineEdit> edit;
  int beeps = 0;
};

TEST(MaskLineEdit, TypedDigitsOverwriteAndStepOverLiterals) {
  TimeLine t;
  QTest::keyClicks(t.edit.get(), "0102");
  EXPECT_EQ(t.edit->text(), "01:02:00.000");
  EXPECT_EQ(t.edit->cursorPosition(), 6);
  QTest::keyClick(t.edit.get(), Qt::Key_6);  // tens of seconds
  EXPECT_EQ(t.beeps, 1);
  EXPECT_EQ(t.edit->text(), "01:02:00.000");
}

TEST(MaskLineEdit, InsertAndDeleteChangeNothing) {
  TimeLine t;
  QTest::keyClicks(t.edit.get(), "12");
  t.edit->setCursorPosition(1);
  // Delete and Insert with Shift can mean cut and paste, so they must be swallowed like the bare
  // keys.
  for (auto [key, modifiers] : {std::pair{Qt::Key_Delete, Qt::NoModifier}, std::pair{Qt::Key_Insert, Qt::NoModifier},
                                std::pair{Qt::Key_Delete, Qt::ShiftModifier},
                                std::pair{Qt::Key_Insert, Qt::ShiftModifier}}) {
    QTest::keyClick(t.edit.get(), key, modifiers);
    EXPECT_EQ(t.edit->text(), "12:00:00.000");
    EXPECT_EQ(t.edit->cursorPosition(), 1);
  }
}

TEST(MaskLineEdit, BackspaceRestoresTheDigitBeforeTheCaret) {
  TimeLine t;
  QTest::keyClicks(t.edit.get(), "123");
  QTest::keyClick(t.edit.get(), Qt::Key_Backspace);
  EXPECT_EQ(t.edit->text(), "12:00:00.000");
  EXPECT_EQ(t.edit->cursorPosition(), 3);
  // Widget and model are compared separately, since either could be changed without the other.
  EXPECT_EQ(t.model.Text(), "12:00:00.000");
}

TEST(MaskLineEdit, ArrowKeysMoveWhereTheNextDigitGoes) {
  TimeLine t;
  // End puts the cursor at 12 and two steps left at 10, the middle digit of the milliseconds.
  QTest::keyClick(t.edit.get(), Qt::Key_End);
  QTest::keyClick(t.edit.get(), Qt::Key_Left);
  QTest::keyClick(t.edit.get(), Qt::Key_Left);
  QTest::keyClicks(t.edit.get(), "9");
  EXPECT_EQ(t.edit->text(), "00:00:00.090");
}

TEST(MaskLineEdit, EditingShortcutsAreTurnedBack) {
  TimeLine t;
  QTest::keyClicks(t.edit.get(), "12");
  QApplication::clipboard()->setText("abc");
  for (auto [key, modifiers] : {std::pair{Qt::Key_V, Qt::ControlModifier}, std::pair{Qt::Key_Z, Qt::ControlModifier},
                                std::pair{Qt::Key_Backspace, Qt::ControlModifier},
                                std::pair{Qt::Key_X, Qt::ControlModifier}}) {
    // Selecting everything gives the paste something to replace and the cut something to remove.
    // QLineEdit may carry out the change, but the model's text must be back once the key is
    // handled.
    t.edit->selectAll();
    QTest::keyClick(t.edit.get(), key, modifiers);
    EXPECT_EQ(t.edit->text(), "12:00:00.000");
  }
  QTest::keyClicks(t.edit.get(), "5");  // the typed text still goes to the model
  EXPECT_EQ(t.model.Text(), t.edit->text().toStdString());
}

}  // namespace
