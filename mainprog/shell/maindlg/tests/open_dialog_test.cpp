#include "mainprog/shell/maindlg/open_dialog.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace {

// The extensions of the first filter, "Name (*.a *.b)".
std::set<std::string> FirstFilterExtensions(const std::string& filter) {
  const std::string first = filter.substr(0, filter.find(";;"));
  const size_t open = first.find('('), close = first.find(')');
  std::istringstream patterns(first.substr(open + 1, close - open - 1));
  std::set<std::string> extensions;
  for (std::string pattern; patterns >> pattern;)
    if (pattern.rfind("*.", 0) == 0) extensions.insert(pattern.substr(2));
  return extensions;
}

TEST(OpenDialog, HasItsCaptionAndProposesMpg) {
  const OpenDialogRequest dialog = OpenMediaDialog();
  EXPECT_EQ(dialog.title, "Open...");
  EXPECT_EQ(dialog.defaultSuffix, "mpg");
}

// Files of every kind the program opens, named as the committed streams
// and the usual tools name them: the first filter shows each one.
TEST(OpenDialog, TheShownFilterListsEveryKindOfFileTheProgramOpens) {
  const std::set<std::string> shown = FirstFilterExtensions(OpenMediaDialog().filter);
  for (const char* extension : {"mpg", "mpeg", "m1v", "m2v", "vob", "m2p", "dat", "ts", "m2ts", "m2t", "trt", "264",
                                "h264", "26l", "m4v", "263", "vc1", "mp4", "mov", "qt", "3gp", "3g2", "avi",
                                "vlmix"})
    EXPECT_TRUE(shown.count(extension)) << "*." << extension << " hidden";
}

}  // namespace
