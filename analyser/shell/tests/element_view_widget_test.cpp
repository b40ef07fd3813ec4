/*
 * Checks how the element view draws itself and how it answers the mouse. The drawing tests fill
 * the store, open rows if needed, render the widget to an image and compare single pixels with
 * positions worked out from the row layout. The input tests show the window, send mouse or wheel
 * events and then read the view's state, the store or recorded signals. The view works on the
 * store it is given by pointer, so elements appended to the store are what the view draws.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <optional>

#include "analyser/shell/element_view.h"
#include "analyser/shell/element_view_painter.h"
#include "analyser/shell/kind_pictures.h"
#include "analyser/shell/menu_resources.h"
#include "analyser/shell/owner_draw_menu.h"
#include "analyser/shell/tests/test_elements.h"
#include "platform/gui/qt_color.h"

namespace {

using namespace element_view;
using shell_test::AppendElements;
using shell_test::AppendMany;
using shell_test::TestElement;

QColor Pixel(const QImage& image, int x, int y) { return image.pixelColor(x, y); }
QColor Colour(COLORREF c) { return ToQColor(c); }
// Dark and Light leave a gap between them: a channel value of 100 is neither, so blended glyph
// edges cannot pass for a clear result in the chevron test.
bool Dark(const QColor& c) { return c.red() < 80 && c.green() < 80 && c.blue() < 80; }
bool Light(const QColor& c) { return c.red() > 150 && c.green() > 150 && c.blue() > 150; }

// An 800 x 600 view; rows lie at x 20..779 (right edge 780), closed rows 17
// pixels apart from y = 10.
class ElementViewWidgetTest : public testing::Test {
 protected:
  void SetUp() override { view.resize(800, 600); }

  // Renders without needing a shown window. The scroll to the current first row comes first, so
  // that the rows stand at the fixed positions the pixel checks count on. grab() works in device
  // pixels, so the coordinates hold for a device pixel ratio of 1.
  QImage Grab() {
    view.ScrollTo(view.FirstIndex(), true);
    return view.grab().toImage();
  }
  // Mouse tests need an exposed window, hence the wait. A failed ASSERT here leaves only this
  // helper, and the calling test runs on.
  void Show() {
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.ScrollTo(0, true);
  }

  // The first x beyond the rows: 800 less a margin of 20. The right border itself is at kRight - 1
  // = 779.
  static constexpr int kRight = 780;
  // Declared before the view, so it is built first and destroyed last; the view holds a pointer to
  // it.
  CElementStore store;
  CElementView view{&store};
};

TEST_F(ElementViewWidgetTest, EmptyViewIsWhiteWithLavenderStripesFadingOut) {
  // Taller than the fixture's 600 pixels, because the check below the last stripe reads y = 2 + 3
  // * 200 = 602.
  view.resize(800, 700);
  QImage image = Grab();
  EXPECT_EQ(Pixel(image, 1, 2), QColor(205, 205, 235));
  EXPECT_EQ(Pixel(image, 798, 2), QColor(205, 205, 235));
  EXPECT_EQ(Pixel(image, 0, 2), QColor(Qt::white)) << "stripes leave one pixel at each side";
  EXPECT_EQ(Pixel(image, 799, 2), QColor(Qt::white));
  EXPECT_EQ(Pixel(image, 400, 3), QColor(Qt::white)) << "one stripe every three pixels";
  // Stripe i lies at y = 2 + 3 * i, so stripe 100 is at 302, halfway through the fade.
  EXPECT_EQ(Pixel(image, 400, 2 + 3 * 100), Colour(StripeColour(100)));
  EXPECT_EQ(Colour(StripeColour(100)), QColor(230, 230, 245));
  // The last stripe, at y = 599, is one level short of white, so the exact comparison still tells
  // it from the background.
  EXPECT_EQ(Pixel(image, 400, 2 + 3 * 199), QColor(254, 254, 254));
  EXPECT_EQ(Pixel(image, 400, 2 + 3 * 200), QColor(Qt::white)) << "200 stripes only";
}

TEST_F(ElementViewWidgetTest, EachHeaderIsAGreyFramedBoxEndingInItsKindPicture) {
  const int32_t kinds[] = {kKindTSPacket,  kKindPSPesPacket,    kKindAESFrame,
                           kKindH264Slice, kKindH264PictParSet, kKindH264SeqParSet,
                           kKindSysHeader, kKindVESPictureHdr,  kKindMPEG4VidObjPlane};
  // One element per kind, appended in order, so row k shows kinds[k]. All rows stay closed, which
  // gives the fixed pitch of 17.
  for (int32_t kind : kinds) AppendElements(store, {1}, kind);
  QImage image = Grab();
  for (int k = 0; k < 9; ++k) {
    SCOPED_TRACE(kinds[k]);
    const int top = 10 + 17 * k;
    EXPECT_EQ(Pixel(image, 20, top + 8), QColor(200, 200, 200)) << "left border";
    EXPECT_EQ(Pixel(image, kRight - 1, top + 8), QColor(200, 200, 200)) << "right border";
    EXPECT_EQ(Pixel(image, 300, top), QColor(200, 200, 200)) << "top border";
    EXPECT_EQ(Pixel(image, 22, top + 8), QColor(Qt::white)) << "inside, left of the text";
    // The picture ends one pixel inside the box and is 100 pixels wide.
    COLORREF colour = KindPictureColour(kinds[k]);
    // The picture covers x 679 to 778. Its last column, next to the border, has the full colour of
    // the kind.
    EXPECT_EQ(Pixel(image, kRight - 2, top + 8), Colour(colour));
    // The picture fades from white at column 0 to the full colour at column 99, and this is the
    // value at column 50. Integer division cuts towards zero: for a channel of 155, -100 * 50 / 99
    // is -50, which gives 205.
    auto mid = [](int c) { return 255 + (c - 255) * 50 / 99; };
    EXPECT_EQ(Pixel(image, kRight - 101 + 50, top + 8),
              QColor(mid(GetRValue(colour)), mid(GetGValue(colour)), mid(GetBValue(colour))));
  }
  // y = 163, where a tenth row would have its top border: neighbouring boxes meet on one line.
  EXPECT_EQ(Pixel(image, 300, 10 + 17 * 9), QColor(200, 200, 200)) << "bottom border of the last row";
}

TEST_F(ElementViewWidgetTest, ChevronsPointDownOnClosedAndUpOnOpenRowsThatOpen) {
  AppendElements(store, {3, 3, 1});
  // Opens the row at once; the image is taken with no wait, unlike after a click on a header.
  view.OpenElement(1);
  QImage image = Grab();
  // The column of the chevron tips. Each state is checked for dark tips at its own heights and for
  // a light pixel where the other state would have a tip.
  const int x = kRight - 15;
  EXPECT_TRUE(Dark(Pixel(image, x, 10 + 9)) && Dark(Pixel(image, x, 10 + 14))) << "closed: tips at 9 and 14";
  EXPECT_TRUE(Light(Pixel(image, x, 10 + 5)));
  EXPECT_TRUE(Dark(Pixel(image, x, 27 + 5)) && Dark(Pixel(image, x, 27 + 10))) << "open: tips at 5 and 10";
  EXPECT_TRUE(Light(Pixel(image, x, 27 + 14)));
  // The open row starts at 27 and is 56 pixels high with its three lines, so the third row starts
  // at 83.
  const int oneLineTop = 27 + 56;
  for (int y = oneLineTop + 4; y < oneLineTop + 16; ++y)
    for (int cx = kRight - 20; cx <= kRight - 10; ++cx) ASSERT_FALSE(Dark(Pixel(image, cx, y))) << "no chevrons";
}

TEST_F(ElementViewWidgetTest, AnOpenRowHasAFramedDescriptionBoxIndentedFifteenPixels) {
  // The box starts 15 pixels right of the row's left edge at 20. Its right and bottom edges are
  // exclusive, so the bottom border is at y = 65.
  AppendElements(store, {3, 3});
  view.OpenElement(0);
  QImage image = Grab();  // row 0: 10..66, description box (35, 28) to (780, 66)
  EXPECT_EQ(Pixel(image, 35, 45), QColor(200, 200, 200));
  EXPECT_EQ(Pixel(image, 36, 45), QColor(Qt::white));
  EXPECT_EQ(Pixel(image, 400, 65), QColor(200, 200, 200));
  EXPECT_EQ(Pixel(image, 34, 45), QColor(Qt::white)) << "left of the box: the background";
}

// An element whose field lines carry one pure-red run at indent 20.
class IndentedRunElement : public TestElement {
 public:
  using TestElement::TestElement;
  // Ignores the line number, so any field line asked for gives the same run and the test need not
  // care which one it measures.
  CTextLine Field(int) const override { return CTextLine(CTextRun("MMMM", RGB(255, 0, 0), 20)); }
};

// Scans column by column, so the first hit has the smallest x whichever row it is in. The range of
// rows excludes bottom; nullopt means no red was found.
std::optional<int> LeftmostRed(const QImage& image, int top, int bottom) {
  for (int x = 0; x < image.width(); ++x)
    for (int y = top; y < bottom; ++y) {
      QColor c = image.pixelColor(x, y);
      // Loose limits rather than pure red, so that glyph edges blended with the white ground still
      // count.
      if (c.red() > 150 && c.green() < 100 && c.blue() < 100) return x;
    }
  return std::nullopt;
}

TEST_F(ElementViewWidgetTest, ARunStartsAtItsIndentColumn) {
  store.Append(0, std::make_unique<IndentedRunElement>(0, 2));
  view.OpenElement(0);
  QImage image = Grab();
  const int column = ColumnWidth(view.font());
  // The row's top at 10, 5 pixels of padding and the 16-pixel header line: the first field line
  // starts at y = 31.
  const int lineTop = 10 + 5 + 16;
  std::optional<int> x = LeftmostRed(image, lineTop, lineTop + 16);
  ASSERT_TRUE(x);
  // Text starts 10 pixels inside the row, and the indent counts cells of the view's font. With
  // cells of 8 pixels this would be 30 + 160 = 190. The glyph may begin a little inside its cell,
  // so anything within one cell passes.
  const int expected = 20 + 10 + 20 * column;
  EXPECT_GE(*x, expected);
  EXPECT_LT(*x, expected + column);
}

TEST(RunColumns, RunsFollowWithOneBlankCellAndIndentsActAsTabStops) {
  CTextLine line;
  line.AddRun(CTextRun("aaaaaaaaaa", 0, 0));  // 10 cells of 10 pixels
  line.AddRun(CTextRun("bbb", 0, 0));
  line.AddRun(CTextRun("c", 0, 20));
  line.AddRun(CTextRun("d", 0, 7));  // already past column 7
  // Widths stop 3 pixels short of a cell edge, so part-filled cells must count as used. The first
  // run is 97 pixels wide and the second starts at column 10. That one ends before column 20, so
  // the third jumps to its indent. The third fills one cell, and the last follows at 21 because
  // its indent of 7 is already passed.
  auto width = [](const std::string& s) { return static_cast<int>(s.size()) * 10 - 3; };
  EXPECT_EQ(RunColumns(line, 10, width), (std::vector<int>{0, 10, 20, 21}));
}

TEST_F(ElementViewWidgetTest, AHighlightedLineIsDrawnOnLightGrey) {
  AppendElements(store, {3});
  view.OpenElement(0);
  view.Paint();
  view.ClickLine(400, 10 + 5 + 16 + 4);
  ASSERT_EQ(view.Row(0).highlightLine, 1);
  // Grabs directly instead of through Grab(), so no scroll comes between the click and the
  // picture.
  QImage image = view.grab().toImage();
  // One pixel of exactly this grey in the 16-pixel band is enough. The frame, at 200, cannot match
  // it.
  auto greyIn = [&](int top) {
    for (int y = top; y < top + 16; ++y)
      for (int x = 30; x < 400; ++x)
        if (image.pixelColor(x, y) == QColor(230, 230, 230)) return true;
    return false;
  };
  EXPECT_TRUE(greyIn(10 + 5 + 16));
  EXPECT_FALSE(greyIn(10 + 5 + 32));
}

TEST_F(ElementViewWidgetTest, WhiteTextIsDrawnGreySoThatItShowsOnTheWhiteBox) {
  store.Append(0, std::make_unique<TestElement>(0, 1, kKindH264Slice, "WWWWWWWW", RGB(255, 255, 255)));
  QImage image = Grab();
  bool grey = false;
  // The area stays inside the borders at y = 10 and 27 and ends before the kind picture, which
  // starts at x = 679, so a neutral grey darker than the frame can only come from the text.
  for (int x = 200; x < 600 && !grey; ++x)
    for (int y = 11; y < 27 && !grey; ++y) {
      QColor c = image.pixelColor(x, y);
      grey = c.red() < 200 && c.red() == c.green() && c.green() == c.blue() && c != QColor(200, 200, 200);
    }
  EXPECT_TRUE(grey);
}

TEST_F(ElementViewWidgetTest, HandCursorShowsOnlyOverHeadersThatOpen) {
  // The second element has a single line, its header, so it has nothing to open and keeps the
  // arrow. Its row covers y 27 to 43, which is where the second move points.
  AppendElements(store, {3, 1});
  Show();
  QTest::mouseMove(&view, QPoint(400, 15));
  EXPECT_EQ(view.cursor().shape(), Qt::PointingHandCursor);
  QTest::mouseMove(&view, QPoint(400, 32));
  EXPECT_EQ(view.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(ElementViewWidgetTest, LeftClickOnAHeaderAnimatesTheRowOpen) {
  AppendElements(store, {20, 3});
  Show();
  // Created after Show(), whose scroll is then not counted among the signals of the animation.
  QSignalSpy moved(&view, &CElementView::positionChanged);
  QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(400, 15));
  // qWaitFor keeps the event loop running, which the animation needs to advance; a plain loop
  // would never see it end.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !view.IsAnimating(); }, 5000));
  EXPECT_TRUE(store.IsOpen(0));
  EXPECT_EQ(view.Row(0).visibleHeight, OpenHeight(20));
  EXPECT_GE(moved.count(), 2) << "every tick asks for a scroll-bar update";
}

TEST_F(ElementViewWidgetTest, RightClickOnAHeaderOffersMenu160ForThatElement) {
  AppendMany(store, 5, 3);
  Show();
  QSignalSpy chosen(&view, &CElementView::menuCommand);
  // y = 49 lies in the third closed row, which starts at 44, so the command must report element
  // index 2.
  QTest::mouseClick(&view, Qt::RightButton, {}, QPoint(400, 10 + 2 * 17 + 5));
  COwnerDrawMenu* menu = view.PopupMenu();
  ASSERT_TRUE(menu->isVisible());
  EXPECT_EQ(menu->objectName(), "id_160");
  EXPECT_EQ(view.PopupPoint(), QPoint(400, 10 + 2 * 17 + 5));
  menu->findChild<QAction*>("id_32780")->trigger();
  // trigger() runs the action but does not close the popup. Without this the menu would still be
  // open when the next right click comes.
  menu->hide();
  ASSERT_EQ(chosen.count(), 1);
  EXPECT_EQ(chosen[0][0].toInt(), kCmdTextViewer);
  EXPECT_EQ(chosen[0][1].toLongLong(), 2);

  // The five closed rows end near y = 95, so this point is over empty background.
  QTest::mouseClick(&view, Qt::RightButton, {}, QPoint(400, 400));
  EXPECT_FALSE(menu->isVisible()) << "no header under the point";
}

TEST_F(ElementViewWidgetTest, WheelScrollsOneLinePerMessage) {
  AppendMany(store, 100, 3);
  view.ScrollTo(0, true);
  QSignalSpy moved(&view, &CElementView::positionChanged);
  // -360 is three notches of a standard wheel, yet the view must move by just one row of 17
  // pixels. The offset is negative because the content moves up.
  QWheelEvent down(QPointF(400, 300), QPointF(400, 300), QPoint(), QPoint(0, -360), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(&view, &down);
  EXPECT_EQ(view.ScrollOffset(), -17) << "one line whatever the delta";
  EXPECT_EQ(moved.count(), 1);
}

}  // namespace
