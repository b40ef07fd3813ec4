// Each page of the information window in a real window, saved for review.

#include <gtest/gtest.h>

#include <QTabWidget>

#include "mainprog/shell/info/info_dlg.h"
#include "mainprog/shell/tests/fake_main_dialog_port.h"
#include "mainprog/shell/tests/screenshot.h"
#include "mainprog/views/tree/header_tree_target.h"

namespace {

// Fills the pages first, then turns through the tabs and saves a picture of each.
TEST(InfoShot, EachPageOnScreen) {
  FakeMainDialogPort port;
  port.settings.m_dlgInfoPos = {40, 40};
  CDlgInfo info(&port);
  info.SetPageText(kInfoFile,
                   "File name          : /videos/sample.264\r\nFile size          : 1 234 567\r\n"
                   "Video stream type  : H.264\r\nResolution         : 1920x1080\r\n");
  info.SetPageText(kInfoPicture, "Picture number     : 17\r\nType               : P\r\nSize               : 15 871\r\n");
  info.SetPageText(kInfoMb, "MB address     : 1234\r\nMB type        : P_L0_16x16\r\nQP             : 28\r\n");
  // The texts are merely stored until this call; without it the edits would still be empty in the
  // pictures.
  info.RefreshPages();
  HeaderTreeTarget tree(RGB(0, 0, 0), RGB(128, 128, 128));
  const TreeHandle sps = tree.InsertNodeItem("seq_parameter_set_rbsp() {", kTreeRoot, true);
  tree.SetValue(tree.InsertNodeItem("profile_idc", sps, false), "100 (High)", RGB(0, 0, 0));
  tree.SetValue(tree.InsertNodeItem("level_idc", sps, false), "40", RGB(0, 0, 0));
  // This node is a child of `sps` and a parent itself, which gives the picture a second level.
  // Each closing brace is inserted under the block it ends, so it belongs to that block's
  // children.
  const TreeHandle cond = tree.InsertNodeItem("if (profile_idc == 100 || ...) {", sps, true);
  tree.SetValue(tree.InsertNodeItem("chroma_format_idc", cond, false), "1", RGB(0, 0, 0));
  tree.SetValue(tree.InsertNodeItem("separate_colour_plane_flag", cond, false), "na", RGB(128, 128, 128));
  tree.InsertNodeItem("}", cond, true);
  tree.InsertNodeItem("}", sps, true);
  info.SetHeaders(tree.Snapshot());

  auto* tabs = info.findChild<QTabWidget*>("id_1045");
  // In InfoPage order, since `page` picks both the tab and the name.
  const char* names[] = {"pelisk_info_file", "pelisk_info_picture", "pelisk_info_headers", "pelisk_info_mb"};
  for (int page = 0; page < kInfoPageCount; ++page) {
    tabs->setCurrentIndex(page);
    const QImage shot = SaveWindowShot(info, names[page]);
    // Stops at the first page that gave no image and names it, before its size is checked.
    ASSERT_FALSE(shot.isNull()) << names[page];
    // A lower bound, because the window opens at its stored size when that is larger than the
    // minimum.
    EXPECT_GE(shot.width(), 401);
    EXPECT_GE(shot.height(), 473);
  }
}

}  // namespace
