/*
 * Checks the file names that the save dialogs propose and the extension added to the name the user
 * picks.
 */
#include "mainprog/shell/maindlg/save_names.h"

#include <gtest/gtest.h>

namespace {

// An extension counts only with its dot, so /s/csv still becomes /s/csv.csv. A different extension
// is kept and the wanted one goes after it, as in stats.txt.csv.
TEST(SaveNames, TheExtensionIsAddedUnlessTheNameEndsInIt) {
  struct Case {
    const char* path;
    const char* extension;
    const char* expected;
  } cases[] = {
      {"/s/stats", "csv", "/s/stats.csv"},
      {"/s/stats.csv", "csv", "/s/stats.csv"},
      {"/s/stats.txt", "csv", "/s/stats.txt.csv"},
      {"/s/csv", "csv", "/s/csv.csv"},
      {"/p/frame.bmp", "bmp", "/p/frame.bmp"},
      {"/p/frame", "bmp", "/p/frame.bmp"},
  };
  for (const Case& c : cases) EXPECT_EQ(WithExtension(c.path, c.extension), c.expected) << c.path;
}

TEST(SaveNames, InitialNamesComeFromTheMediaPath) {
  // The media file's own extension stays, and the frame number is padded with zeros to six digits:
  // 42 becomes 000042.
  EXPECT_EQ(SavePictureDialog("/v/clip.m2v", 42).initialName, "/v/clip.m2v_000042.bmp");
  EXPECT_EQ(SavePictureDialog("/v/clip.m2v", 42).title, "Save picture");
  EXPECT_EQ(SaveIndexDialog("/v/clip.m2v").initialName, "/v/clip.m2v.vlmix");
  EXPECT_EQ(SaveIndexDialog("/v/clip.m2v").defaultSuffix, "vlmix");
}

TEST(SaveNames, EverySaveDialogPromptsBeforeOverwritingAndTakesANewFile) {
  for (const SaveDialogRequest& dialog : {SaveIndexDialog("/m"), SaveStatisticsDialog(), SavePictureDialog("/m", 0)}) {
    // The filter is printed on failure to tell which of the three dialogs is wrong.
    EXPECT_TRUE(dialog.overwritePrompt) << dialog.filter;
    EXPECT_FALSE(dialog.fileMustExist) << dialog.filter;
  }
}

}  // namespace
