/*
 * Checks the life of a temporary index on a real file system: its private folder, its removal and
 * the clean-up of folders that other processes left. TempIndexFile makes one folder per index and
 * deletes it on Remove, on the next Create or when it is destroyed. A killed process does none of
 * these, so RemoveStaleTempIndexFolders looks for such folders later and must spare those still in
 * use.
 */
#include "mainprog/shell/maindlg/temp_index.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  // Keeps the permission bits and drops the file type, so the result can be compared with 0700.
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
  // Three letters of prefix and six more that vary make nine.
  EXPECT_EQ(name.size(), 9u);
  EXPECT_TRUE(fs::is_regular_file(index.Path()));
  // Group and others must have no rights to the file either, whatever the owner has.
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
    // The inner scope destroys the object before the last check, because the fiftieth folder goes
    // only with it.
    TempIndexFile index;
    for (int i = 0; i < 50; ++i) {
      ASSERT_EQ(index.Create(dir.Path()), S_OK);
      // Create on an object that already has an index removes the old folder, so there is one
      // entry on each lap and not i + 1.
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
    // Without the write permission no folder can be created inside. The permission is given back
    // below so that the TempDir can be deleted.
    fs::permissions(dir.Path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_TRUE(FAILED(index.Create(dir.Path())));
    fs::permissions(dir.Path(), fs::perms::owner_all);
  }
  EXPECT_TRUE(fs::is_empty(dir.Path()));
}

// The folder a child process makes before it is killed.
std::string FolderOfAKilledProcess(const std::string& directory) {
  int pipeEnds[2];
  // An empty result tells the caller that no folder was made, and its ASSERT stops the test there.
  if (pipe(pipeEnds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    TempIndexFile index;
    if (index.Create(directory) == S_OK) {
      const std::string folder = index.Folder();
      (void)!write(pipeEnds[1], folder.data(), folder.size());
    }
    close(pipeEnds[1]);
    raise(SIGKILL);  // no destructor runs
  }
  // The parent must close its own copy of the write end, or the read below would never see the end
  // of the data and would wait forever.
  close(pipeEnds[1]);
  std::string folder;
  char buffer[512];
  for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) folder.append(buffer, size_t(got));
  close(pipeEnds[0]);
  int status = 0;
  // Once this returns the child is gone, and with it any lock it held on the folder, so the caller
  // can expect the folder to count as abandoned.
  waitpid(child, &status, 0);
  return folder;
}

TEST(TempIndex, FoldersLeftByKilledProcessesGoAtStartAndFoldersInUseStay) {
  test_support::TempDir dir;
  const std::string killed = FolderOfAKilledProcess(dir.Path());
  ASSERT_FALSE(killed.empty());
  ASSERT_TRUE(fs::exists(killed));
  TempIndexFile inUse;
  ASSERT_EQ(inUse.Create(dir.Path()), S_OK);
  // Made before folders were locked: stale once nothing changed it for long.
  const std::string oldUnlocked = dir.File("pelisk-a1B2c3"), newUnlocked = dir.File("pelisk-d4E5f6");
  fs::create_directory(oldUnlocked);
  std::ofstream(oldUnlocked + "/vlxabcdef") << "index";
  // Two hours back. The time is set after the file is written, because adding a file to a folder
  // renews the folder's modification time.
  const utimbuf longAgo{time(nullptr) - 7200, time(nullptr) - 7200};
  ASSERT_EQ(utime(oldUnlocked.c_str(), &longAgo), 0);
  fs::create_directory(newUnlocked);
  // Not ours by name.
  const std::string other = dir.File("pelisk-data"), plain = dir.File("other-a1B2c3");
  fs::create_directory(other);
  fs::create_directory(plain);
  // Both are made as old as the stale folder, so only their names can save them.
  ASSERT_EQ(utime(other.c_str(), &longAgo), 0);
  ASSERT_EQ(utime(plain.c_str(), &longAgo), 0);

  // The two are the killed process's folder, though it is new, and the old unlocked one.
  EXPECT_EQ(RemoveStaleTempIndexFolders(dir.Path()), 2);
  EXPECT_FALSE(fs::exists(killed));
  EXPECT_FALSE(fs::exists(oldUnlocked));
  for (const std::string& kept : {inUse.Folder(), newUnlocked, other, plain}) EXPECT_TRUE(fs::exists(kept)) << kept;
  EXPECT_TRUE(fs::exists(inUse.Path()));
}

}  // namespace
