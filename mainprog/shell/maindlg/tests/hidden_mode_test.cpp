/*
 * Checks the typed code word that switches the hidden mode on and the menu items that belong to
 * that mode. Letters go one at a time into HiddenModeLetters, which compares its last five with
 * the word and is told whether the mode is already on.
 */
#include "mainprog/shell/maindlg/hidden_mode.h"

#include <gtest/gtest.h>

namespace {

// How many times typing `letters` (mode off until the code word) switches it on.
int Switches(const std::string& letters) {
  HiddenModeLetters buffer;
  bool on = false;
  int switches = 0;
  for (char letter : letters)
    if (buffer.Feed(letter, on)) {
      // From here Feed is told that the mode is on, so the second word in QIQIDQIQID does not
      // count again.
      on = true;
      ++switches;
    }
  return switches;
}

TEST(HiddenMode, OnlyTheLastFiveLettersCountAndTheModeSwitchesOnOnce) {
  struct Case {
    const char* letters;
    int switches;
  } cases[] = {
      {"QIQID", 1},       {"DDIQQQIQID", 1}, {"QIQIDQIQID", 1}, {"QIQI", 0},
      {"QIQIQ", 0},       {"IQIQID", 1},     {"QIQDD", 0},      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Switches(c.letters), c.switches) << c.letters;
}

TEST(HiddenMode, TheBufferKeepsFiveLetters) {
  HiddenModeLetters buffer;
  // Seven letters go in, so the first two, DD, drop out at the front.
  for (char letter : std::string("DDIQQQI")) buffer.Feed(letter, false);
  EXPECT_EQ(buffer.Letters(), "IQQQI");
}

TEST(HiddenMode, TheFourMenuItemsCarryTheirFlags) {
  // The three arguments become the check marks of items 1, 2 and 3 in that order; item 0 is a
  // plain command without one.
  const std::vector<HiddenMenuItem> items = HiddenSystemMenuItems(true, false, true);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(std::string(items[0].text), "Show DSGraph...");
  EXPECT_EQ(items[0].id, 4096);
  EXPECT_FALSE(items[0].checkable);
  EXPECT_EQ(std::string(items[1].text), "Update stat when play");
  EXPECT_TRUE(items[1].checked);
  EXPECT_EQ(std::string(items[2].text), "Use Clock");
  EXPECT_FALSE(items[2].checked);
  EXPECT_EQ(items[2].id, 32768);
  EXPECT_EQ(std::string(items[3].text), "Add Audio Decoding");
  EXPECT_TRUE(items[3].checked);
  EXPECT_EQ(items[3].id, 32800);
}

}  // namespace
