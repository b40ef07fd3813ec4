// The file source: which paths it opens, and how its reads fill the
// session's buffer and report the end of the file.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "analyser/model/input_source.h"
#include "tests/support/temp_dir.h"

namespace {

// Gives each test its own folder with a file of ten digits, where each byte equals its offset, so
// the text read shows which part of the file it came from.
class FileSource : public testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("ten.bin");
    // The unnamed stream closes at the end of the statement, so the bytes are written before a
    // test opens the file.
    std::ofstream(path_, std::ios::binary) << "0123456789";
  }
  test_support::TempDir dir_;
  std::string path_;
};

TEST_F(FileSource, RefusesMissingFilesAndFolders) {
  CFileInputSource source;
  // These are the Windows codes for a file not found and for access denied; a folder gets the
  // second.
  EXPECT_EQ(source.Open(dir_.File("missing")), HRESULT(0x80070002));
  EXPECT_EQ(source.Open(dir_.Path()), HRESULT(0x80070005));
  EXPECT_FALSE(source.IsOpen());
  EXPECT_EQ(source.GetSize(), 0);
  EXPECT_FALSE(source.Seek(0));
  SPL::BufferSequential buffer(16);
  // Starting from 99 shows that a failing Read sets the count to 0.
  uint32_t got = 99;
  EXPECT_EQ(source.Read(&buffer, 16, &got), E_FAIL);
  EXPECT_EQ(got, 0u);
}

TEST_F(FileSource, ReadsIntoTheFreeSpaceAndTellsTheEndOfTheFile) {
  CFileInputSource source;
  ASSERT_EQ(source.Open(path_), S_OK);
  EXPECT_EQ(source.GetSize(), 10);
  SPL::BufferSequential buffer(8);
  uint32_t got = 0;
  EXPECT_EQ(source.Read(&buffer, 6, &got), S_OK);
  EXPECT_EQ(got, 6u);
  EXPECT_EQ(source.Read(&buffer, 6, &got), S_OK) << "the buffer had room for 2 bytes only";
  EXPECT_EQ(got, 2u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.GetReadPtr()), 8), "01234567");
  buffer.Clear();
  // Two bytes were left of the six asked for, so S_FALSE can come with data.
  EXPECT_EQ(source.Read(&buffer, 6, &got), S_FALSE);
  EXPECT_EQ(got, 2u);
  EXPECT_EQ(source.GetPosition(), 10);
  EXPECT_EQ(source.Read(&buffer, 6, &got), S_FALSE);
  EXPECT_EQ(got, 0u);
}

TEST_F(FileSource, SeeksAnywhereAndReopeningStartsAtZero) {
  CFileInputSource source;
  ASSERT_EQ(source.Open(path_), S_OK);
  EXPECT_TRUE(source.Seek(7));
  EXPECT_FALSE(source.Seek(-1));
  SPL::BufferSequential buffer(8);
  uint32_t got = 0;
  // Reading from 7 shows that the refused seek to -1 left the position alone.
  EXPECT_EQ(source.Read(&buffer, 8, &got), S_FALSE);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.GetReadPtr()), got), "789");
  ASSERT_EQ(source.Open(path_), S_OK);
  EXPECT_EQ(source.GetPosition(), 0);
}

}  // namespace
