/*
 * Checks the popup menu that is loaded by resource id, from its list of commands down to single
 * painted pixels. The size and paint tests bypass the menu: they call MeasureMenuItem directly,
 * and DrawMenuItem through DrawItem, which paints one item into an image to be compared with the
 * colour constants. The last test joins both halves by loading a real menu and grabbing it, so it
 * fails if the menu is no longer painted in those colours. Each test builds its own menu or image,
 * so the tests can run in any order.
 */
#include "analyser/shell/owner_draw_menu.h"

#include <gtest/gtest.h>

#include <QImage>

#include "analyser/shell/menu_resources.h"
#include "platform/gui/qt_color.h"

namespace {

using namespace owner_draw_menu;

TEST(ElementMenu, HoldsTheTypeCommandsInOrderWithSeparators) {
  COwnerDrawMenu menu;
  ASSERT_TRUE(menu.LoadPopup(kElementMenu, nullptr, 0));
  struct Expected {
    int id;
    const char* text;
  };
  const Expected expected[] = {
      {32787, "Show elements of this type only"},
      {32784, "Show all elements of this type"},
      {32776, "Hide all elements of this type"},
      {0, ""},
      {32786, "Show all elements"},
      {0, ""},
      {32783, "Open all elements of this type"},
      {32782, "Close all elements of this type"},
      {0, ""},
      {32785, "View in HEX mode"},
      {32780, "Present information in text viewer"},
  };
  const QList<QAction*> actions = menu.actions();
  // Fatal on a mismatch, because the loop below indexes the actions by the length of the expected
  // table.
  ASSERT_EQ(actions.size(), static_cast<qsizetype>(std::size(expected)));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    QAction* action = actions[static_cast<qsizetype>(i)];
    EXPECT_EQ(action->isSeparator(), expected[i].id == 0);
    // Checked for separators too: a separator must report command id 0, which is how the table
    // marks one.
    EXPECT_EQ(COwnerDrawMenu::CommandId(action), expected[i].id);
    if (expected[i].id == 0) continue;
    EXPECT_EQ(action->text(), QString::fromUtf8(expected[i].text));
    EXPECT_EQ(action->objectName(), QStringLiteral("id_%1").arg(expected[i].id));
  }
  // Both ways to miss must return false: a menu id that is not there, and position 1 of a menu
  // where position 0 loads.
  EXPECT_FALSE(menu.LoadPopup(161, nullptr, 0));
  EXPECT_FALSE(menu.LoadPopup(kElementMenu, nullptr, 1));
}

TEST(OwnerDrawnItem, MeasuresStripInsetAndTextWithAMinimumHeight) {
  EXPECT_EQ(MeasureMenuItem(QSize(100, 13), false), QSize(125, 20)) << "13 + 6 is below the minimum";
  // Here 16 + 6 = 22 clears the minimum of 20, so the padding itself shows. The width is the
  // text's 100 plus 25 in both cases.
  EXPECT_EQ(MeasureMenuItem(QSize(100, 16), false), QSize(125, 22));
  // A separator is 7 high whatever the text height passed in; the 13 must not count.
  EXPECT_EQ(MeasureMenuItem(QSize(0, 13), true).height(), 7);
}

QImage DrawItem(const MenuItemLook& look, QSize size = QSize(200, 20)) {
  QImage image(size, QImage::Format_RGB32);
  // A new QImage has undefined pixels. With this fill, a spot the painting leaves out stays
  // magenta instead of matching by chance.
  image.fill(Qt::magenta);
  QPainter painter(&image);
  QPalette palette;
  // An unlikely colour, so the separator test can tell that its line comes from the palette's Mid
  // role.
  palette.setColor(QPalette::Mid, QColor(1, 2, 3));
  DrawMenuItem(painter, QRect(QPoint(0, 0), size), QString(), look, palette);
  return image;
}

TEST(OwnerDrawnItem, PaintsAGradientStripBesideALightItem) {
  QImage image = DrawItem({});
  EXPECT_EQ(image.pixelColor(0, 10), ToQColor(kStripStart));
  // Column 19: start + 19 x (end - start) / 20, truncated.
  EXPECT_EQ(image.pixelColor(19, 10), QColor(214, 210, 203));
  EXPECT_EQ(image.pixelColor(20, 10), ToQColor(kItemBack));
  EXPECT_EQ(image.pixelColor(199, 0), ToQColor(kItemBack));
}

TEST(OwnerDrawnItem, PaintsTheSelectionFramedAcrossTheWholeItem) {
  QImage image = DrawItem({.selected = true});
  EXPECT_EQ(image.pixelColor(0, 0), ToQColor(kSelectedFrame));
  // The last pixel of a 200 x 20 item: the frame must lie inside the rectangle, not one pixel
  // beyond it.
  EXPECT_EQ(image.pixelColor(199, 19), ToQColor(kSelectedFrame));
  EXPECT_EQ(image.pixelColor(1, 1), ToQColor(kSelectedBack));
  EXPECT_EQ(image.pixelColor(100, 10), ToQColor(kSelectedBack));
  QImage grayed = DrawItem({.selected = true, .grayed = true});
  EXPECT_EQ(grayed.pixelColor(100, 10), ToQColor(kItemBack)) << "a grayed item is never shown selected";
}

TEST(OwnerDrawnItem, DrawsSeparatorsAsAMidLineRightOfTheStrip) {
  QImage image = DrawItem({.separator = true}, QSize(200, 7));
  // In a 7 pixel high item the middle row is 3. The line starts at column 25, so column 24 must
  // still be background.
  EXPECT_EQ(image.pixelColor(25, 3), QColor(1, 2, 3));
  EXPECT_EQ(image.pixelColor(199, 3), QColor(1, 2, 3));
  EXPECT_EQ(image.pixelColor(24, 3), ToQColor(kItemBack));
  EXPECT_EQ(image.pixelColor(100, 2), ToQColor(kItemBack));
}

TEST(OwnerDrawnItem, ChecksAreDrawnInsideTheStrip) {
  QImage plain = DrawItem({});
  QImage checked = DrawItem({.checked = true});
  int changed = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 200; ++x)
      if (plain.pixel(x, y) != checked.pixel(x, y)) {
        ++changed;
        EXPECT_LT(x, kStripWidth);
      }
  // Without this the test would also pass if no check mark were drawn at all.
  EXPECT_GT(changed, 0);
}

TEST(OwnerDrawnItem, ARealMenuIsDrawnInThatLook) {
  COwnerDrawMenu menu;
  menu.LoadPopup(kElementMenu, nullptr, 0);
  QImage image = menu.grab().toImage();
  ASSERT_FALSE(image.isNull());
  // The grabbed menu's size depends on font and style, so the colours are looked for anywhere in
  // the image, not at fixed points.
  bool strip = false, back = false;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      strip |= image.pixelColor(x, y) == ToQColor(kStripStart);
      back |= image.pixelColor(x, y) == ToQColor(kItemBack);
    }
  EXPECT_TRUE(strip && back);
}

}  // namespace
