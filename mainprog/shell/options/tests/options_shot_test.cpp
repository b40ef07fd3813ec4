// Both pages of "Options..." in a real window, saved for review.

#include <gtest/gtest.h>

#include <QTreeWidget>

#include "mainprog/shell/options/options_dlg.h"
#include "mainprog/shell/tests/screenshot.h"
#include "platform/gui/prompter.h"

namespace {

TEST(OptionsShot, BothPagesOnScreen) {
  QtPrompter prompter;
  AppSettings settings;
  CDlgOptions dlg(settings, &prompter);
  auto* tree = dlg.findChild<QTreeWidget*>("id_1036");
  ASSERT_FALSE(SaveWindowShot(dlg, "pelisk_options_interface").isNull());
  tree->setCurrentItem(tree->topLevelItem(1));
  ASSERT_FALSE(SaveWindowShot(dlg, "pelisk_options_statistics").isNull());
}

}  // namespace
