// The HEX viewer window: paging by keys, wheel and scroll bar, Navigate,
// Find, the caption read-out and what Enter does.

#include "analyser/shell/hex_dlg.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analyser/shell/tests/fake_prompter.h"
#include "tests/support/temp_dir.h"

namespace {

using shell_test::FakePrompter;

// A 1000-byte file whose byte i is i mod 251 (so FF FF occurs nowhere).
class HexDlgTest : public testing::Test {
 protected:
  void SetUp() override {
    path = dir.File("bytes.bin");
    std::vector<char> bytes(1000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the dialog opens it.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    Create(path);
  }
  // Also used by tests to replace the dialog with one for another file; the assignment destroys
  // the earlier dialog. The wait for activation matters because the tests set focus and send keys.
  // A failed ASSERT leaves only this helper.
  void Create(const std::string& file) {
    dlg = std::make_unique<CHexDlg>(QString::fromStdString(file), &prompter, nullptr);
    dlg->show();
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
  }

  template <class W>
  W* Control(int id) {
    // Controls are found by object name, such as id_1034 for the scroll bar. A missing one is
    // recorded as a failure, but the null pointer is still returned and the caller would
    // dereference it.
    W* widget = dlg->findChild<W*>(QStringLiteral("id_%1").arg(id));
    EXPECT_NE(widget, nullptr) << id;
    return widget;
  }
  QWidget* Page() { return dlg->findChild<QWidget*>(QStringLiteral("hexPage")); }
  // Sends the key to the dialog itself, not to the control that has the focus.
  void Key(int key) { QTest::keyClick(dlg.get(), static_cast<Qt::Key>(key)); }
  // Types text into an edit and presses Enter there.
  void Enter(int editId, const QString& text) {
    QLineEdit* edit = Control<QLineEdit>(editId);
    edit->setFocus();
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return);
  }
  void MovePointer(QPoint point) {
    // The event goes straight to the page in page coordinates, so the real pointer stays where it
    // is and cannot disturb the result.
    QMouseEvent move(QEvent::MouseMove, point, Page()->mapToGlobal(point), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Page(), &move);
  }
  void Click(QPoint point) {
    // Only a press, with no release: the page must act on the press alone.
    QMouseEvent press(QEvent::MouseButtonPress, point, Page()->mapToGlobal(point), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(Page(), &press);
  }
  // A point inside the cell of page byte `cell`.
  static QPoint CellPoint(int cell) {
    // Five pixels inside the cell on both axes, clear of its edges. Cell 40 is column 8 of row 2.
    return QPoint(hex_page::ColumnX(cell % 16) + 5, cell / 16 * hex_page::kRowHeight + hex_page::kTextTop + 5);
  }

  test_support::TempDir dir;
  std::string path;
  // Declared before dlg, so it outlives the dialog that holds a pointer to it.
  FakePrompter prompter;
  std::unique_ptr<CHexDlg> dlg;
};

TEST_F(HexDlgTest, KeysPageByRowsAndPagesWithinTheFile) {
  QScrollBar* bar = Control<QScrollBar>(1034);
  EXPECT_EQ(dlg->PagePosition(), 0);
  Key(Qt::Key_PageDown);
  // A page is 12 rows of 16 bytes, 192 in all; the arrow keys move by one row of 16.
  EXPECT_EQ(dlg->PagePosition(), 192);
  EXPECT_EQ(bar->value(), 192);
  Key(Qt::Key_Down);
  EXPECT_EQ(dlg->PagePosition(), 208);
  Key(Qt::Key_Up);
  Key(Qt::Key_PageUp);
  EXPECT_EQ(dlg->PagePosition(), 0);
  Key(Qt::Key_Up);
  EXPECT_EQ(dlg->PagePosition(), 0) << "not below the start";
  Key(Qt::Key_End);
  EXPECT_EQ(dlg->PagePosition(), 1000 - 192);
  // End puts the bar at its maximum of 1000 although the page starts at 808. After the wheel or a
  // drag the bar would show 808 for the same page.
  EXPECT_EQ(bar->value(), 1000);
  Key(Qt::Key_PageDown);
  EXPECT_EQ(dlg->PagePosition(), 1000 - 192) << "not past the last page";
  Key(Qt::Key_Home);
  EXPECT_EQ(dlg->PagePosition(), 0);
  EXPECT_EQ(bar->value(), 0);
}

TEST_F(HexDlgTest, WheelAndScrollBarMoveThePage) {
  // One standard notch of 120 moves the page by one row of 16 bytes.
  QWheelEvent down(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(Page(), &down);
  EXPECT_EQ(dlg->PagePosition(), 16);
  QWheelEvent up(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                 Qt::NoScrollPhase, false);
  // The first notch up is sent to the Navigate edit, the second to the page. Together they ask for
  // 16 - 32 = -16, which must end at 0.
  QCoreApplication::sendEvent(Control<QLineEdit>(1036), &up);
  QCoreApplication::sendEvent(Page(), &up);
  EXPECT_EQ(dlg->PagePosition(), 0) << "not below the start";

  QScrollBar* bar = Control<QScrollBar>(1034);
  // The bar counts in thousandths of the file. With 1000 bytes one step is one byte, so 500 leads
  // to byte 500.
  bar->setSliderPosition(500);  // a drag of the thumb
  EXPECT_EQ(dlg->PagePosition(), 500);
  bar->setSliderPosition(900);
  // Byte 900 is inside the last page, so the page is held at 1000 - 192 = 808 and the bar is moved
  // back to match.
  EXPECT_EQ(dlg->PagePosition(), 808);
  EXPECT_EQ(bar->value(), 808);
}

TEST_F(HexDlgTest, NavigateTakesHexOrDecimalAndShowsTheLastFullPageNearTheEnd) {
  // The hex box starts out checked, so 0x100 is read as 256. It has to be unchecked before 300 can
  // be read as decimal.
  Enter(1036, "0x100");
  EXPECT_EQ(dlg->PagePosition(), 256);
  EXPECT_TRUE(dlg->isVisible()) << "Enter never closes the viewer";
  Control<QCheckBox>(1027)->setChecked(false);
  Enter(1036, "300");
  EXPECT_EQ(dlg->PagePosition(), 300);
  Enter(1036, "990");
  EXPECT_EQ(dlg->PagePosition(), 808);
  // A negative offset is not an error: it is held at 0 and gives no message, unlike the inputs in
  // BadNavigateTest.
  Enter(1036, "-4");
  EXPECT_EQ(dlg->PagePosition(), 0);
  EXPECT_TRUE(prompter.messages.empty());
}

struct BadNavigateCase {
  const char* name;
  bool hex;
  const char* text;
};

class BadNavigateTest : public HexDlgTest, public testing::WithParamInterface<BadNavigateCase> {};

TEST_P(BadNavigateTest, IsRefusedAndNothingMoves) {
  // Moves away from 0 first, so that a refused request that reset the page would show. It must
  // pass without a message, as the count below allows only one.
  Enter(1036, "0x10");
  Control<QCheckBox>(1027)->setChecked(GetParam().hex);
  Enter(1036, GetParam().text);
  ASSERT_EQ(prompter.messages.size(), 1u);
  EXPECT_EQ(prompter.messages[0].first, "Request not valid!");
  EXPECT_EQ(prompter.messages[0].second, "Search...");
  EXPECT_EQ(dlg->PagePosition(), 16);
}

// The hex value is 2^64, the first that needs more than 64 bits. The decimal one is just under
// 10^20, while 2^64 is about 1.8 * 10^19.
INSTANTIATE_TEST_SUITE_P(Table, BadNavigateTest,
                         testing::Values(BadNavigateCase{"HexLetterBeyondF", true, "1G"},
                                         BadNavigateCase{"HexBeyond64Bits", true, "10000000000000000"},
                                         BadNavigateCase{"DecimalBeyond64Bits", false, "99999999999999999999"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HexDlgTest, FindStartsAfterThePagePositionAndSaysWhenNothingFollows) {
  // 00 01 occurs at 0, 251, 502 and 753. The page stands at 0, so a search that included the page
  // position would stay there and seem to do nothing.
  Enter(1037, "00 01");
  EXPECT_EQ(dlg->PagePosition(), 251) << "the bytes at the page position itself are skipped";
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_TRUE(Control<QPushButton>(1029)->isEnabled());
  Enter(1037, "0x00");  // x counts as 0: the bytes 00 00 occur nowhere
  ASSERT_EQ(prompter.messages.size(), 1u);
  EXPECT_EQ(prompter.messages[0].first, "Search is complete!");
  EXPECT_EQ(prompter.messages[0].second, "Search");
  EXPECT_EQ(dlg->PagePosition(), 251);
  // Cleared so that the count of one below belongs to the next request alone.
  prompter.messages.clear();
  Enter(1037, "ZZ");
  ASSERT_EQ(prompter.messages.size(), 1u);
  EXPECT_EQ(prompter.messages[0].first, "Request not valid!");
}

TEST_F(HexDlgTest, EnterAnywhereElseNeitherClosesNorMoves) {
  Control<QCheckBox>(1027)->setFocus();
  // Return on a control would normally reach the dialog and press its default button. The main
  // Return and the keypad Enter are separate key codes, so both are tried.
  QTest::keyClick(Control<QCheckBox>(1027), Qt::Key_Return);
  QTest::keyClick(dlg.get(), Qt::Key_Enter);
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(dlg->PagePosition(), 0);
  EXPECT_FALSE(Control<QPushButton>(1038)->isVisible()) << "the GO buttons are hidden";
  EXPECT_FALSE(Control<QPushButton>(1029)->isVisible());
}

TEST_F(HexDlgTest, PointingAtAByteReadsItOutInTheCaptionAndAClickFreezesIt) {
  Enter(1036, "0x10");
  MovePointer(CellPoint(3));
  // The page starts at 16, so cell 3 is offset 19, or 0x13. The file's bytes equal their offsets
  // here, so the value is 19 as well, in binary 00010011.
  EXPECT_EQ(dlg->windowTitle(), "Hex Viewer: Current Position - 0x00000013  (19 - 00010011)");
  EXPECT_EQ(dlg->PointedCell(), 3);
  Click(CellPoint(3));
  MovePointer(CellPoint(40));
  EXPECT_EQ(dlg->PointedCell(), 3) << "frozen";
  // The second click releases the read-out wherever it lands. The caption is checked only after
  // another move, with cell 40 now at offset 16 + 40 = 56.
  Click(CellPoint(40));
  MovePointer(CellPoint(40));
  EXPECT_EQ(dlg->windowTitle(), "Hex Viewer: Current Position - 0x00000038  (56 - 00111000)");
  // Above and to the left of the byte columns, so no cell is hit and the caption loses its
  // read-out.
  MovePointer(QPoint(5, 5));
  EXPECT_EQ(dlg->windowTitle(), "Hex Viewer");
  MovePointer(CellPoint(40));
  Key(Qt::Key_Down);
  EXPECT_EQ(dlg->windowTitle(), "Hex Viewer") << "paging forgets the pointed cell";
}

TEST_F(HexDlgTest, ThePageFramesThePointedCell) {
  MovePointer(CellPoint(0));
  const QImage image = Page()->grab().toImage();
  const hex_page::CellFrame frame = hex_page::FrameOf(0);
  EXPECT_EQ(image.pixelColor(frame.left, frame.top + 8), QColor(Qt::black));
  // The right edge of the frame is exclusive: for cell 0 the line is drawn at x = 131, and 132 is
  // already white.
  EXPECT_EQ(image.pixelColor(frame.right - 1, frame.top + 8), QColor(Qt::black));
  EXPECT_EQ(image.pixelColor(frame.right, frame.top + 8), QColor(Qt::white));
  EXPECT_EQ(image.pixelColor(hex_page::kSeparatorX, 100), QColor(Qt::black)) << "the separator";
  EXPECT_EQ(image.pixelColor(5, 100), QColor(Qt::white));
}

// Whether the page carries any dark pixel (text or lines) on its white ground.
bool PageHasInk(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y).lightness() < 128) return true;
  return false;
}

TEST_F(HexDlgTest, AFileThatCannotBeOpenedSaysWhyOnThePage) {
  const std::string missing = dir.File("missing.bin");
  Create(missing);
  // Three lines: the headline, the path and the system's reason.
  EXPECT_EQ(dlg->OpenFailure(), "Can`t open file!\n" + QString::fromStdString(missing) + "\nNo such file or directory");
  const QImage image = Page()->grab().toImage();
  EXPECT_EQ(image.size(), QSize(hex_page::kWidth, hex_page::kHeight));
  EXPECT_TRUE(PageHasInk(image)) << "not a blank page";
  // A valid pattern, so the input cannot be refused. With no file to read, a message that the
  // search is complete would be false, and none may appear.
  Enter(1037, "47");
  EXPECT_TRUE(prompter.messages.empty()) << "a search that cannot read is not complete";
}

TEST_F(HexDlgTest, AFileDeletedWhileTheViewerWasHiddenIsReportedWhenItShowsAgain) {
  EXPECT_TRUE(dlg->OpenFailure().isEmpty());
  dlg->hide();
  // Removed while the dialog is hidden, so only a fresh open in the second show() can notice it.
  std::filesystem::remove(path);
  dlg->show();
  EXPECT_TRUE(dlg->OpenFailure().endsWith("\nNo such file or directory")) << dlg->OpenFailure().toStdString();
  EXPECT_TRUE(PageHasInk(Page()->grab().toImage()));
  EXPECT_EQ(dlg->FileSize(), 0);
}

TEST_F(HexDlgTest, ShowingAgainReadsTheFileAsItIsNow) {
  Key(Qt::Key_End);
  dlg->hide();
  // Both the stream and the string live until the end of this statement, so the 500 bytes are on
  // disk before show() reads the new size.
  std::ofstream(path, std::ios::binary | std::ios::app).write(std::string(500, 'A').data(), 500);
  dlg->show();
  EXPECT_EQ(dlg->FileSize(), 1500);
  Key(Qt::Key_End);
  EXPECT_EQ(dlg->PagePosition(), 1500 - 192);
}

}  // namespace
