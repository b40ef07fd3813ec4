/*
 * Checks the list of recently opened files and the menu items made from it. RecentFilesPopup is
 * built from the stored entries, and Add updates both those entries and its own items, so the
 * tests compare the two after a change. The newest path comes first and at most five are kept.
 */
#include "mainprog/shell/maindlg/recent_files.h"

#include <gtest/gtest.h>

namespace {

using Entries = RecentFilesPopup::Entries;

// Empty slots in the entries give no item, so the result may be shorter than the list.
std::vector<std::string> Texts(const RecentFilesPopup& popup) {
  std::vector<std::string> texts;
  for (const RecentFileItem& item : popup.Items()) texts.push_back(item.text);
  return texts;
}

TEST(RecentFiles, AnEmptyListGrowsWithEachOpenAndTheSixthPushesOutTheOldest) {
  Entries entries;
  RecentFilesPopup popup(entries);
  EXPECT_TRUE(popup.Items().empty());
  for (const char* path : {"/a", "/b", "/c", "/d", "/e", "/f"}) popup.Add(entries, path);
  EXPECT_EQ(entries, (Entries{"/f", "/e", "/d", "/c", "/b"}));
  EXPECT_EQ(Texts(popup), (std::vector<std::string>{"/f", "/e", "/d", "/c", "/b"}));
  // Ids follow the position and not the path: the five items have 32778 to 32782 from the top
  // down.
  for (size_t i = 0; i < popup.Items().size(); ++i) EXPECT_EQ(popup.Items()[i].id, 32778 + static_cast<int>(i));
}

TEST(RecentFiles, ReopeningAnEntryMovesItToTheTop) {
  struct Case {
    const char* path;
    Entries expected;
  } cases[] = {
      {"/d", {"/d", "/a", "/b", "/c", "/e"}},  // position 3
      {"/e", {"/e", "/a", "/b", "/c", "/d"}},  // the last
      {"/a", {"/a", "/b", "/c", "/d", "/e"}},  // already first: unchanged
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh list, since Add changes it in place.
    Entries entries{"/a", "/b", "/c", "/d", "/e"};
    RecentFilesPopup popup(entries);
    popup.Add(entries, c.path);
    EXPECT_EQ(entries, c.expected) << c.path;
    EXPECT_EQ(Texts(popup), std::vector<std::string>(c.expected.begin(), c.expected.end())) << c.path;
  }
}

TEST(RecentFiles, AnEmptyPathChangesNothing) {
  Entries entries{"/a"};
  RecentFilesPopup popup(entries);
  popup.Add(entries, "");
  EXPECT_EQ(entries, (Entries{"/a"}));
  EXPECT_EQ(Texts(popup), std::vector<std::string>{"/a"});
}

}  // namespace
