/*
 * Checks the text viewer from its size rule up to its life as a window. The size is computed from
 * the widest line and the number of lines, and setting a description applies both the text and
 * that size. The last test goes through a store, where the viewer shows an element opened without
 * opening it there.
 */
#include "analyser/shell/text_dlg.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPointer>

#include "analyser/shell/tests/test_elements.h"

namespace {

struct SizeCase {
  const char* name;
  int widest, lines;
  QSize expected;
};

class TextViewerSizeTest : public testing::TestWithParam<SizeCase> {};

TEST_P(TextViewerSizeTest, FollowsTheTextAndCapsTheHeightAt1000) {
  EXPECT_EQ(TextViewerSize(GetParam().widest, GetParam().lines), GetParam().expected);
}

// The values fit 6 per character plus 20, and 14 per line plus 50: 67 lines give 988, while 68
// would give 1002 and are held at 1000.
INSTANTIATE_TEST_SUITE_P(Table, TextViewerSizeTest,
                         testing::Values(SizeCase{"OneLineOf30", 30, 1, QSize(200, 64)},
                                         SizeCase{"LargestUncapped", 10, 67, QSize(80, 988)},
                                         SizeCase{"JustOver999", 10, 68, QSize(80, 1000)},
                                         SizeCase{"HundredLines", 10, 100, QSize(80, 1000)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextViewer, ShowsEachRunFollowedByABlankAndEachLineBroken) {
  CTextDlg dialog;
  CTextBlock block;
  CTextLine first(CTextRun("0x00000000", 0, 0));
  first.AddRun(CTextRun("abcdefghijklmnopqr", 0xC80000, 0));  // with the blanks: 30 characters
  block.AddLine(first);
  dialog.SetDescription(block);
  EXPECT_EQ(dialog.Text(), "0x00000000 abcdefghijklmnopqr \n");
  EXPECT_EQ(dialog.size(), QSize(200, 64));

  block.AddLine("horizontal_size_value = 720", 0xC80000, 7);
  // A second description replaces the first text; the first line does not appear twice.
  dialog.SetDescription(block);
  EXPECT_EQ(dialog.Text(), "0x00000000 abcdefghijklmnopqr \nhorizontal_size_value = 720 \n");
}

TEST(TextViewer, IsAReadOnlyUnwrappedTextWindowCalledTextViewer) {
  CTextDlg dialog;
  EXPECT_EQ(dialog.objectName(), "id_161");
  EXPECT_EQ(dialog.windowTitle(), "Text Viewer");
  auto* edit = dialog.findChild<QPlainTextEdit*>("id_1036");
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(edit->isReadOnly());
  EXPECT_EQ(edit->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_FALSE(dialog.isVisible());
}

TEST(TextViewer, ShowsAClosedElementOpenedAndDeletesItselfWhenClosed) {
  CElementStore store;
  shell_test::AppendElements(store, {3});
  QPointer<CTextDlg> dialog = CTextDlg::ShowElement(nullptr, store, 0);
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->Text(), "0x00000000 Test Element \nfield_1 = 1 \nfield_2 = 2 \n");
  EXPECT_FALSE(store.IsOpen(0)) << "the element's own state is kept";
  dialog->close();
  // Deletion on close is only posted as an event, and no event loop runs here to deliver it. The
  // QPointer turns null once the dialog is gone.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(dialog.isNull());
}

}  // namespace
