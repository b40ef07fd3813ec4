/*
 * Drives a CTreeListCtrl with snapshots built by a HeaderTreeTarget and checks what the user would
 * see: scroll bar, column layout, expansion and painted pixels. Layout and painting happen through
 * the event loop, so the tests that depend on them process events before they look. The painting
 * test grabs the viewport and counts pixels near a given colour inside a cell.
 */
#include "mainprog/shell/treelist/tree_list_ctrl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QTreeView>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "mainprog/shell/treelist/tree_list_model.h"
#include "mainprog/views/tree/header_tree_target.h"

namespace {

// Processes events until `done` or two seconds have passed.
bool Eventually(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 2000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  // Asked once more after the loop, so a condition that came true during the last round of events
  // still counts.
  return done();
}

// One root line with a value line and a closing brace under it, the least that has something to
// expand.
TreeSnapshotPtr SmallTree() {
  HeaderTreeTarget tree(RGB(0, 0, 0), RGB(128, 128, 128));
  const TreeHandle block = tree.InsertNodeItem("seq_parameter_set_rbsp() {", kTreeRoot, true);
  tree.SetValue(tree.InsertNodeItem("profile_idc", block, false), "High", RGB(0, 0, 0));
  tree.InsertNodeItem("}", block, true);
  return tree.Snapshot();
}

// The columns first need 290 + 220 = 510 pixels in a control 243 wide, so the bar must come; at
// 100 + 100 = 200 they fit and it must go again.
TEST(CTreeListCtrl, HorizontalBarShowsOnlyWhileTheColumnsAreWiderThanThePage) {
  CTreeListCtrl ctrl;
  ctrl.resize(243, 300);
  ctrl.InsertColumns("element", 0, 290, "value", 0, 220);
  ctrl.ApplySnapshot(SmallTree());
  ctrl.show();
  EXPECT_TRUE(Eventually([&] { return ctrl.Tree()->horizontalScrollBar()->isVisible(); }));
  ctrl.InsertColumns("element", 0, 100, "value", 0, 100);
  EXPECT_TRUE(Eventually([&] { return !ctrl.Tree()->horizontalScrollBar()->isVisible(); }));
}

TEST(CTreeListCtrl, ColumnsTakeTheirFormatsAndWidths) {
  CTreeListCtrl ctrl;
  // Read before InsertColumns, because a width of -1 has to leave the section at exactly this
  // size.
  const int defaultWidth = ctrl.Tree()->header()->defaultSectionSize();
  ctrl.InsertColumns("element", 0, -1, "value", 1, 220);
  QHeaderView* header = ctrl.Tree()->header();
  EXPECT_EQ(header->sectionSize(0), defaultWidth);
  EXPECT_EQ(header->sectionSize(1), 220);
  const auto alignment = [&](int column) {
    // The model adds vertical centring to the alignment it reports, so the mask leaves just the
    // horizontal part to compare.
    return ctrl.Model()->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask;
  };
  EXPECT_EQ(alignment(0), Qt::AlignLeft);
  EXPECT_EQ(alignment(1), Qt::AlignRight);
  // A second call replaces the first one's formats; 7 is no known format and falls back to left.
  ctrl.InsertColumns("element", 2, 50, "value", 7, 60);
  EXPECT_EQ(alignment(0), Qt::AlignHCenter);
  EXPECT_EQ(alignment(1), Qt::AlignLeft);
  EXPECT_EQ(header->objectName(), "id_337");
  EXPECT_EQ(ctrl.Tree()->objectName(), "id_373");
  EXPECT_FALSE(header->sectionsClickable());
}

TEST(CTreeListCtrl, NewLinesAreShownExpanded) {
  CTreeListCtrl ctrl;
  ctrl.ApplySnapshot(SmallTree());
  // The first snapshot reaches the view as a model reset, so this covers the expandAll path and
  // not the one for inserted rows.
  EXPECT_TRUE(ctrl.Tree()->isExpanded(ctrl.Model()->index(0, 0)));
}

// Pixels of `rect` in `image` within a few steps of the colour `c` (the
// style may tint the highlight it draws under the row).
int PixelsOf(const QImage& image, const QRect& rect, QColor c) {
  int n = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x) {
      const QColor p = image.pixelColor(x, y);
      // Each channel may differ by up to 4 either way; anti-aliased edges of glyphs mostly fall
      // outside that and are not counted.
      if (std::abs(p.red() - c.red()) <= 4 && std::abs(p.green() - c.green()) <= 4 && std::abs(p.blue() - c.blue()) <= 4)
        ++n;
    }
  return n;
}

TEST(CTreeListCtrl, SelectedRowIsHighlightedAcrossBothColumnsAndConstructLinesAreBold) {
  HeaderTreeTarget tree(RGB(0, 0, 0), RGB(128, 128, 128));
  // Both rows carry the same text, so any difference in ink between their names comes from the
  // font weight.
  const TreeHandle bold = tree.InsertNodeItem("WWWWWW", kTreeRoot, true);
  const TreeHandle plain = tree.InsertNodeItem("WWWWWW", kTreeRoot, false);
  tree.SetValue(bold, "1 (true)", RGB(0, 0, 0));
  tree.SetValue(plain, "1 (true)", RGB(0, 0, 0));
  CTreeListCtrl ctrl;
  ctrl.resize(400, 200);
  ctrl.InsertColumns("element", 0, 180, "value", 0, 180);
  ctrl.ApplySnapshot(tree.Snapshot());
  ctrl.show();
  ctrl.Tree()->setCurrentIndex(ctrl.Model()->IndexOf(bold));
  QApplication::processEvents();

  QTreeView* view = ctrl.Tree();
  const QImage image = view->viewport()->grab().toImage();
  const QRect valueCell = view->visualRect(ctrl.Model()->IndexOf(bold, 1));
  // The highlight colour can differ between active and inactive windows, and a test window does
  // not always get the focus.
  const QColor highlight = view->palette().color(view->isActiveWindow() ? QPalette::Active : QPalette::Inactive,
                                                 QPalette::Highlight);
  // The value's text covers part of the cell, so more than half the area is asked for and not the
  // whole of it.
  EXPECT_GT(PixelsOf(image, valueCell, highlight), valueCell.width() * valueCell.height() / 2);
  const QRect plainValue = view->visualRect(ctrl.Model()->IndexOf(plain, 1));
  EXPECT_EQ(PixelsOf(image, plainValue, highlight), 0);

  // Unselected, the bold line's name has more ink than the same name plain.
  view->clearSelection();
  // With no row selected, both names are drawn in their own black instead of the highlighted-text
  // colour, which makes their ink comparable.
  view->setCurrentIndex({});
  QApplication::processEvents();
  const QImage unselected = view->viewport()->grab().toImage();
  const int boldInk = PixelsOf(unselected, view->visualRect(ctrl.Model()->IndexOf(bold)), Qt::black);
  const int plainInk = PixelsOf(unselected, view->visualRect(ctrl.Model()->IndexOf(plain)), Qt::black);
  EXPECT_GT(plainInk, 0);
  EXPECT_GT(boldInk, plainInk);
}

}  // namespace
