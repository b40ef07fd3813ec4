/*
 * Checks which paths File agrees to open and how positioned reads and writes behave at the edges.
 * Files live in a temporary folder, and failures are compared as HRESULT codes wrapping Win32
 * errors.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "platform/file/file.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::TempDir;

TEST(File, RefusesADirectoryWhereAFileIsOpened) {
  TempDir dir;
  File f;
  EXPECT_EQ(f.Open(dir.Path(), File::Mode::Read), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(f.IsOpen());
  EXPECT_FALSE(IsRegularFile(dir.Path()));
}

TEST(File, RefusesAFifoWithoutBlocking) {
  TempDir dir;
  std::string fifo = dir.File("pipe");
  // Nobody opens the writing end, so an ordinary blocking open for reading would hang the test
  // here.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  File f;
  EXPECT_EQ(f.Open(fifo, File::Mode::Read), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
}

TEST(File, MissingFileGivesFileNotFound) {
  TempDir dir;
  File f;
  EXPECT_EQ(f.Open(dir.File("absent.bin"), File::Mode::Read), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

TEST(File, ReadsAtOffsetsAndStopsShortAtTheEnd) {
  TempDir dir;
  std::string path = dir.File("data.bin");
  std::ofstream(path, std::ios::binary) << "0123456789";
  File f;
  ASSERT_EQ(f.Open(path, File::Mode::Read), S_OK);
  int64_t size = 0;
  ASSERT_EQ(f.Size(&size), S_OK);
  EXPECT_EQ(size, 10);
  char buf[8] = {};
  size_t got = 0;
  // Asks for 8 bytes at offset 6 of a 10-byte file; only 4 exist, and that still counts as
  // success.
  ASSERT_EQ(f.ReadAt(6, buf, sizeof buf, &got), S_OK);
  EXPECT_EQ(got, 4u);
  EXPECT_EQ(std::string(buf, got), "6789");
  EXPECT_EQ(f.ReadAt(-1, buf, 1, &got), E_INVALIDARG);
}

TEST(File, WritesAndReadsBack) {
  TempDir dir;
  File f;
  ASSERT_EQ(f.Open(dir.File("out.bin"), File::Mode::CreateTruncate), S_OK);
  // Writing 3 bytes at offset 4 of an empty file makes it 7 bytes long, which the read below
  // relies on.
  ASSERT_EQ(f.WriteAt(4, "abc", 3), S_OK);
  char buf[7];
  size_t got = 0;
  ASSERT_EQ(f.ReadAt(0, buf, 7, &got), S_OK);
  EXPECT_EQ(got, 7u);
  EXPECT_EQ(std::string(buf + 4, 3), "abc");
}

}  // namespace
