/*
 * Checks the page rules of InfoPages on their own, then the real window over a fake main dialog
 * whose settings and call records the tests read back. Widgets are found by their object names.
 * The later tests follow a text from SetPageText through RefreshPages to its edit, a header
 * snapshot into the tree model, and the tab and size into the settings.
 */
#include "mainprog/shell/info/info_dlg.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include "mainprog/shell/tests/fake_main_dialog_port.h"
#include "mainprog/shell/treelist/tree_list_ctrl.h"
#include "mainprog/shell/treelist/tree_list_model.h"
#include "mainprog/views/tree/header_tree_target.h"

namespace {

struct WantsCase {
  int current;
  InfoPage page;
  bool force;
  bool wanted;
};

TEST(InfoPages, PagesAreWantedWhenShownOrForced) {
  const WantsCase cases[] = {
      {kInfoFile, kInfoFile, false, true},         {kInfoFile, kInfoPicture, false, false},
      {kInfoFile, kInfoHeaders, false, false},     {kInfoFile, kInfoMb, false, false},
      {kInfoFile, kInfoMb, true, true},            {kInfoMb, kInfoMb, false, true},
      {kInfoHeaders, kInfoHeaders, false, true},   {kInfoHeaders, kInfoFile, true, true},
      {kInfoPicture, kInfoPicture, false, true},   {kInfoPicture, kInfoHeaders, true, true},
  };
  for (const auto& c : cases) {
    InfoPages pages;
    // Set for each case, so that the Headers rows depend on the shown tab and `force` alone.
    pages.SetHeadersReady();
    pages.SetCurrent(c.current);
    EXPECT_EQ(pages.WantsPage(c.page, c.force), c.wanted) << c.current << " " << c.page << " " << c.force;
  }
}

TEST(InfoPages, HeadersAreNotWantedBeforeTheirTreeExists) {
  InfoPages pages;
  pages.SetCurrent(kInfoHeaders);
  EXPECT_FALSE(pages.WantsPage(kInfoHeaders, true));
  // 7 lies past the last page, 3, and `force` does not lift the range check. The enum has int as
  // its underlying type, so the cast itself is well defined.
  EXPECT_FALSE(pages.WantsPage(static_cast<InfoPage>(7), true));
}

TEST(InfoPages, AStoredTabOutOfRangeShowsTheFilePage) {
  InfoPages pages;
  pages.SetCurrent(9);
  EXPECT_EQ(pages.Current(), kInfoFile);
  pages.SetCurrent(-1);
  EXPECT_EQ(pages.Current(), kInfoFile);
}

// `port` must stay declared before `dlg`: members are built in that order, and the dialog's
// constructor already reads the settings through the port.
struct Info {
  Info() : dlg(&port) {}
  FakeMainDialogPort port;
  CDlgInfo dlg;
  QTabWidget* Tabs() { return dlg.findChild<QTabWidget*>("id_1045"); }
};

TEST(CDlgInfo, HasFourNamedPagesInTabOrder) {
  Info info;
  EXPECT_EQ(info.dlg.windowTitle(), "Info...");
  QTabWidget* tabs = info.Tabs();
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->count(), 4);
  const char* titles[] = {"File", "Picture", "Headers", "MB"};
  const char* ids[] = {"id_1046", "id_1073", "id_1049", "id_1048"};
  // `i` is also the InfoPage value, so this loop ties the tab order to the enum.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(tabs->tabText(i), titles[i]);
    EXPECT_EQ(tabs->widget(i)->objectName(), ids[i]);
  }
  for (InfoPage page : {kInfoFile, kInfoPicture, kInfoMb}) {
    QPlainTextEdit* edit = info.dlg.PageEdit(page);
    EXPECT_TRUE(edit->isReadOnly());
    // 12 pixels times 1.16 is 13.92, which comes out as a cell of 14. The check depends on the
    // named font being installed.
    EXPECT_EQ(QFontMetrics(edit->font()).height(), 14);
    EXPECT_EQ(edit->font().family(), "DejaVu Sans Mono");
  }
  QHeaderView* header = info.dlg.HeadersTree()->Tree()->header();
  EXPECT_EQ(header->sectionSize(0), 290);
  EXPECT_EQ(header->sectionSize(1), 220);
  EXPECT_EQ(info.dlg.HeadersTree()->Model()->headerData(0, Qt::Horizontal).toString(), "element");
}

TEST(CDlgInfo, OpensOnTheStoredTabAndStoresEachChange) {
  FakeMainDialogPort port;
  port.settings.m_nDlgInfoPage = kInfoHeaders;
  CDlgInfo dlg(&port);
  EXPECT_EQ(dlg.Pages().Current(), kInfoHeaders);
  EXPECT_TRUE(dlg.WantsPage(kInfoHeaders, false));
  dlg.findChild<QTabWidget*>("id_1045")->setCurrentIndex(kInfoMb);
  EXPECT_EQ(port.settings.m_nDlgInfoPage, kInfoMb);
  EXPECT_TRUE(dlg.WantsPage(kInfoMb, false));
  EXPECT_FALSE(dlg.WantsPage(kInfoHeaders, false));
  // A single entry shows that the tab change asked for one unforced update and that opening on the
  // stored tab asked for none.
  EXPECT_EQ(port.infoUpdates, std::vector<bool>{false});
}

TEST(CDlgInfo, TextsAreShownAtRefreshAndClearingKeepsThePicturePage) {
  Info info;
  info.dlg.SetPageText(kInfoFile, "file text");
  info.dlg.SetPageText(kInfoPicture, "picture text");
  info.dlg.SetPageText(kInfoMb, "mb text");
  // Still empty, because SetPageText stores the text without touching the edit.
  EXPECT_EQ(info.dlg.PageEdit(kInfoFile)->toPlainText(), "");
  info.dlg.RefreshPages();
  EXPECT_EQ(info.dlg.PageEdit(kInfoFile)->toPlainText(), "file text");
  EXPECT_EQ(info.dlg.PageEdit(kInfoMb)->toPlainText(), "mb text");
  info.dlg.ClearPages();
  EXPECT_EQ(info.dlg.PageEdit(kInfoFile)->toPlainText(), "");
  EXPECT_EQ(info.dlg.PageEdit(kInfoMb)->toPlainText(), "");
  EXPECT_EQ(info.dlg.PageEdit(kInfoPicture)->toPlainText(), "picture text");
}

TEST(CDlgInfo, CloseBoxHidesAndUnchecksInfoAndShowingRestoresThePlace) {
  Info info;
  info.port.settings.m_bDlgInfoVisible = 1;
  info.dlg.setGeometry(120, 80, 500, 600);
  info.dlg.show();
  // Waits until the window is really on screen, so that the geometry taken next is the settled
  // one.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&info.dlg));
  const QRect before = info.dlg.geometry();
  info.dlg.close();
  EXPECT_TRUE(info.dlg.isHidden());
  EXPECT_EQ(info.port.hiddenCalls, 1);
  EXPECT_EQ(info.port.settings.m_bDlgInfoVisible, 0);
  info.dlg.show();
  EXPECT_EQ(info.dlg.geometry(), before);
  QTest::keyClick(&info.dlg, Qt::Key_Escape);
  EXPECT_TRUE(info.dlg.isHidden());
  // The count goes from 1 to 2, so Escape reported the hiding once, like the close box before it.
  EXPECT_EQ(info.port.hiddenCalls, 2);
}

TEST(CDlgInfo, CannotBeMadeSmallerThanItsMinimum) {
  FakeMainDialogPort port;
  port.settings.m_dlgInfoSize = {100, 50};  // a stored size below the minimum
  CDlgInfo dlg(&port);
  // Both stored values are below the minimum, so the constructor raises both.
  EXPECT_EQ(dlg.size(), QSize(401, 473));
  dlg.resize(200, 200);
  // Here it is the widget's minimum size that holds, not the constructor's std::max.
  EXPECT_GE(dlg.width(), 401);
  EXPECT_GE(dlg.height(), 473);
  dlg.resize(700, 800);
  dlg.SavePlacement();
  EXPECT_EQ(port.settings.m_dlgInfoSize, (SettingsSize{700, 800}));
}

TEST(CDlgInfo, ShowsAFiveThousandLineHeaderSnapshot) {
  Info info;
  HeaderTreeTarget tree(RGB(0, 0, 0), RGB(128, 128, 128));
  const TreeHandle block = tree.InsertNodeItem("slice_header() {", kTreeRoot, true);
  // The block and its 4999 children make the 5000 lines. Each value is the child's own number, so
  // a row shown in the wrong place would be noticed.
  for (int i = 0; i < 4999; ++i) tree.SetValue(tree.InsertNodeItem("element_" + std::to_string(i), block, false), std::to_string(i), 0);
  info.dlg.SetHeaders(tree.Snapshot());
  info.dlg.SetHeaders(nullptr);  // an empty hand-over changes nothing
  TreeListModel* model = info.dlg.HeadersTree()->Model();
  ASSERT_EQ(model->rowCount(), 1);
  const QModelIndex top = model->index(0, 0);
  EXPECT_EQ(model->rowCount(top), 4999);
  // Rows count from 0, so 4998 is the last child; column 1 is the value column.
  EXPECT_EQ(model->index(4998, 1, top).data().toString(), "4998");
}

}  // namespace
