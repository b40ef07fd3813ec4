#include "mainprog/shell/maindlg/temp_index.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(TempIndex, AVlxFileInAPrivateFolderThatStaysUntilRemoved) {
  test_support::TempDir dir;
  TempIndexFile index;
  ASSERT_EQ(index.Create(dir.Path()), S_OK);
  EXPECT_EQ(fs::path(index.Folder()).parent_path(), fs::path(dir.Path()));
  EXPECT_EQ(ModeOf(index.Folder()), 0700u);
  const std::string name = fs::path(index.Path()).filename().string();
  EXPECT_EQ(name.substr(0, 3), "vlx");
  EXPECT_EQ(name.size(), 9u);
  EXPECT_TRUE(fs::is_regular_file(index.Path()));
  EXPECT_EQ(ModeOf(index.Path()) & 0077, 0u);

  const std::string path = index.Path(), folder = index.Folder();
  index.Remove();
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(index.Path().empty());
}

TEST(TempIndex, ANewIndexReplacesTheLastAndFiftyCyclesLeaveNothing) {
  test_support::TempDir dir;
  {
    TempIndexFile index;
    for (int i = 0; i < 50; ++i) {
      ASSERT_EQ(index.Create(dir.Path()), S_OK);
      EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
    }
  }
  EXPECT_TRUE(fs::is_empty(dir.Path()));
}

TEST(TempIndex, WithoutADirectoryTheSystemsTemporaryOneIsUsed) {
  TempIndexFile index;
  ASSERT_EQ(index.Create(""), S_OK);
  EXPECT_EQ(fs::path(index.Folder()).parent_path(), fs::temp_directory_path());
}

TEST(TempIndex, AnUnusableDirectoryFailsAndLeavesNothing) {
  test_support::TempDir dir;
  TempIndexFile index;
  EXPECT_TRUE(FAILED(index.Create(dir.File("missing"))));
  EXPECT_TRUE(index.Path().empty());
  if (geteuid() != 0) {  // root writes anywhere
    fs::permissions(dir.Path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_TRUE(FAILED(index.Create(dir.Path())));
    fs::permissions(dir.Path(), fs::perms::owner_all);
  }
  EXPECT_TRUE(fs::is_empty(dir.Path()));
}

}  // namespace
