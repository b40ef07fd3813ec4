/*
 * Checks that a text file is replaced only when its producer succeeds, by writing over an existing
 * file and reading the result back. Each test counts the files in its fresh folder, which exposes
 * a leftover temporary.
 */
#include "mainprog/backend/text_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

size_t FilesIn(const std::string& dir) {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++count;
  return count;
}

TEST(WriteTextFileReplacing, JoinsThePiecesInOrderOverTheOldFile) {
  test_support::TempDir dir;
  const std::string target = dir.File("out.txt");
  // The unnamed stream closes at the end of the statement, so the old text is on disk before the
  // replacement starts.
  std::ofstream(target) << "an older and longer text";
  EXPECT_TRUE(WriteTextFileReplacing(target, [](const TextPieceWriter& write) {
    return write("one,") && write("") && write("two\n");
  }));
  EXPECT_EQ(ReadWhole(target), "one,two\n");
  EXPECT_EQ(FilesIn(dir.Path()), 1u);
}

TEST(WriteTextFileReplacing, AProducerThatGivesUpLeavesTheOldFileAndNoTemporary) {
  test_support::TempDir dir;
  const std::string target = dir.File("out.txt");
  std::ofstream(target) << "keep me";
  // One piece is accepted before the producer reports failure, so partial output exists to be
  // discarded.
  EXPECT_FALSE(WriteTextFileReplacing(target, [](const TextPieceWriter& write) { return write("half") && false; }));
  EXPECT_EQ(ReadWhole(target), "keep me");
  EXPECT_EQ(FilesIn(dir.Path()), 1u);
}

}  // namespace
