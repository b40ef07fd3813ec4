// Key sequences typed into the time and offset edits: the text, the caret
// and the beeps they leave.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "mainprog/shell/find/offset_mask_edit.h"
#include "mainprog/shell/find/time_mask_edit.h"

namespace {

enum class Edit { kTime, kOffset };

// One key sequence typed into a freshly initialised edit, with the state it must leave. beeps
// counts the refused keys of the whole sequence.
struct KeyCase {
  const char* name;
  Edit edit;
  size_t caret;      // where the caret is put before typing
  const char* keys;  // '\b' is backspace
  const char* text;  // expected afterwards
  size_t caretAfter;
  int beeps;
};

// InitMask has to be called on the finished object: the constructors do not do it, and without it
// the model would insert freely instead of overwriting.
std::unique_ptr<MaskEditModel> MakeEdit(Edit edit) {
  std::unique_ptr<MaskEditModel> model;
  if (edit == Edit::kTime)
    model = std::make_unique<TimeMaskEdit>();
  else
    model = std::make_unique<OffsetMaskEdit>();
  model->InitMask();
  return model;
}

class MaskEditKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(MaskEditKeys, LeavesTextCaretAndBeeps) {
  const KeyCase& c = GetParam();
  auto model = MakeEdit(c.edit);
  int beeps = 0;
  model->SetBeep([&] { ++beeps; });
  model->Select(c.caret, c.caret);
  // The cast keeps a char above 0x7F from being sign-extended into a huge code point.
  for (const char* k = c.keys; *k; ++k) model->Char(static_cast<unsigned char>(*k));
  EXPECT_EQ(model->Text(), c.text);
  EXPECT_EQ(model->Caret(), c.caretAfter);
  // Whatever the keys did, a bare caret must remain, with no selection.
  EXPECT_EQ(model->SelectionStart(), model->SelectionEnd());
  EXPECT_EQ(beeps, c.beeps);
}

// Literals are stepped over at two moments: before a character, when the caret stands on one, and
// after it, when the caret arrives at one. So "12" from 0 ends at 3, behind the colon, and "a" in
// the offset edit passes "0" and "x" and ends at 3. Backspace does no stepping: after "123" the
// caret is at 4, and three backspaces take it to 3, 2 and 1, the second merely putting the colon
// back.
const KeyCase kKeyCases[] = {
    {"FirstDigitOverwritesAndCaretFollows", Edit::kTime, 0, "1", "10:00:00.000", 1, 0},
    {"SecondDigitStepsOverTheColon", Edit::kTime, 0, "12", "12:00:00.000", 3, 0},
    {"ThirdDigitLandsOnTheMinutes", Edit::kTime, 0, "123", "12:30:00.000", 4, 0},
    {"SixRefusedInTheTensOfMinutes", Edit::kTime, 3, "6", "00:00:00.000", 3, 1},
    {"SixAcceptedInTheUnitsOfMinutes", Edit::kTime, 4, "6", "00:06:00.000", 6, 0},
    {"SixRefusedInTheTensOfSeconds", Edit::kTime, 6, "6", "00:00:00.000", 6, 1},
    {"NineAcceptedInTheHours", Edit::kTime, 0, "99", "99:00:00.000", 3, 0},
    {"TypingOnALiteralStepsOverItFirst", Edit::kTime, 2, "5", "00:50:00.000", 4, 0},
    {"TheDotIsSteppedOverToo", Edit::kTime, 7, "12", "00:00:01.200", 10, 0},
    {"LetterRefusedInATime", Edit::kTime, 0, "a", "00:00:00.000", 0, 1},
    {"BlankRefused", Edit::kTime, 0, " ", "00:00:00.000", 0, 1},
    {"WholeTimeTyped", Edit::kTime, 0, "010203004", "01:02:03.004", 12, 0},
    {"NothingPastTheEnd", Edit::kTime, 11, "12", "00:00:00.001", 12, 1},
    {"BackspaceAfterTheThirdDigitRestoresIt", Edit::kTime, 0, "123\b", "12:00:00.000", 3, 0},
    {"BackspaceBehindAColonLeavesCaretOnIt", Edit::kTime, 0, "123\b\b", "12:00:00.000", 2, 0},
    {"BackspaceCrossesTheColon", Edit::kTime, 0, "123\b\b\b", "10:00:00.000", 1, 0},
    {"BackspaceAtTheStartBeeps", Edit::kTime, 0, "\b", "00:00:00.000", 0, 1},
    {"OffsetStepsOverBothPrefixLetters", Edit::kOffset, 0, "a", "0xa000000000000000", 3, 0},
    {"OffsetTakesLowerHex", Edit::kOffset, 2, "abcdef", "0xabcdef0000000000", 8, 0},
    {"OffsetTakesUpperHex", Edit::kOffset, 2, "ABCDEF", "0xABCDEF0000000000", 8, 0},
    {"OffsetRefusesG", Edit::kOffset, 2, "g", "0x0000000000000000", 2, 1},
    {"OffsetRefusesAMinus", Edit::kOffset, 2, "-", "0x0000000000000000", 2, 1},
    {"OffsetLastDigit", Edit::kOffset, 17, "f", "0x000000000000000f", 18, 0},
    {"OffsetFullThenRefused", Edit::kOffset, 17, "f1", "0x000000000000000f", 18, 1},
    {"OffsetBackspaceRestoresZero", Edit::kOffset, 2, "12\b", "0x1000000000000000", 3, 0},
};

// The case name becomes part of the test name, so names must be unique and free of blanks and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Table, MaskEditKeys, testing::ValuesIn(kKeyCases),
                         [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST(MaskEditModel, TypingReplacesOnlyTheFirstSelectedCharacter) {
  TimeMaskEdit edit;
  edit.InitMask();
  // Accepts collapses the selection to its start before the digit is written, so positions 1 to 4
  // keep their characters.
  edit.Select(0, 5);
  edit.Char('7');
  EXPECT_EQ(edit.Text(), "70:00:00.000");
  EXPECT_EQ(edit.Caret(), 1u);
}

TEST(MaskEditModel, BackspaceOverASelectionBeepsAndKeepsTheText) {
  TimeMaskEdit edit;
  edit.InitMask();
  int beeps = 0;
  edit.SetBeep([&] { ++beeps; });
  // The typed 1 makes the text differ from its default; otherwise a backspace that wrongly
  // restored something would go unnoticed.
  edit.Char('1');
  edit.Select(0, 4);
  edit.Char(MaskEditModel::kBackspace);
  EXPECT_EQ(edit.Text(), "10:00:00.000");
  EXPECT_EQ(beeps, 1);
}

TEST(MaskEditModel, BackspaceRestoresTheTextLastSetNotTheFirstOne) {
  TimeMaskEdit edit;
  edit.InitMask();
  // SetTime also replaces the defaults, so backspace must bring back this time and not the zeros
  // of InitMask.
  ASSERT_TRUE(edit.SetTime(37'230'040'000));  // 01:02:03.004
  edit.Select(1, 1);
  // The 9 lands on position 1 and the caret steps over the colon to 3. The first backspace goes to
  // 2 and rewrites the colon, the second goes to 1 and restores the digit there.
  edit.Char('9');
  ASSERT_EQ(edit.Text(), "09:02:03.004");
  edit.Char(MaskEditModel::kBackspace);  // the caret is past the colon
  edit.Char(MaskEditModel::kBackspace);
  EXPECT_EQ(edit.Text(), "01:02:03.004");
  EXPECT_EQ(edit.Caret(), 1u);
}

TEST(MaskEditModel, WithoutAMaskCharactersAreInsertedFreely) {
  TimeMaskEdit edit;  // InitMask not called
  edit.SetText("12");
  edit.Select(1, 1);
  // With no mask set, x goes in between the digits instead of replacing the 2, and the backspace
  // below removes it instead of restoring a default.
  edit.Char('x');
  EXPECT_EQ(edit.Text(), "1x2");
  edit.Char(MaskEditModel::kBackspace);
  EXPECT_EQ(edit.Text(), "12");
  EXPECT_EQ(edit.Caret(), 1u);
}

TEST(MaskEditModel, NonAsciiCharactersAreRefused) {
  OffsetMaskEdit edit;
  edit.InitMask();
  int beeps = 0;
  edit.SetBeep([&] { ++beeps; });
  edit.Select(2, 2);
  edit.Char(U'\u00e9');
  // One char32_t holds the whole character, so it is refused once and beeps once.
  edit.Char(U'\U0001F600');
  EXPECT_EQ(edit.Text(), "0x0000000000000000");
  EXPECT_EQ(beeps, 2);
}

TEST(MaskEditModel, InsertAndDeleteAreSwallowed) {
  EXPECT_TRUE(MaskEditModel::SwallowsKey(true, false));
  EXPECT_TRUE(MaskEditModel::SwallowsKey(false, true));
  EXPECT_FALSE(MaskEditModel::SwallowsKey(false, false));
}

TEST(MaskEditModel, ASelectionPastTheTextIsCutToIt) {
  TimeMaskEdit edit;
  edit.InitMask();
  // The bounds come in the wrong order: they are swapped first, then both are cut to the text
  // length of 12.
  edit.Select(40, 30);
  EXPECT_EQ(edit.SelectionStart(), 12u);
  EXPECT_EQ(edit.SelectionEnd(), 12u);
}

}  // namespace
