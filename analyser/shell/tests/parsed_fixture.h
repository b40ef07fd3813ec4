#pragma once
// A committed fixture (or edited bytes of one) parsed to its end into a
// store, as the main window parses it, for the tests of what the shell
// computes from the elements.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "analyser/model/analysis_session.h"
#include "analyser/model/element_store.h"
#include "analyser/model/input_source.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace shell_test {

class ParsedFixture {
 public:
  explicit ParsedFixture(const std::string& name) : path(test_support::TestDataPath(name)) { Parse(); }
  // Bytes a test edited, parsed from a file of their own.
  explicit ParsedFixture(const std::vector<uint8_t>& bytes) : dir_(std::make_unique<test_support::TempDir>()) {
    path = dir_->File("edited.ts");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    if (file) {
      EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
      std::fclose(file);
    }
    Parse();
  }
  ~ParsedFixture() { store.Clear(); }

  CAnalysisSession::StreamKind Kind() const { return session.GetStreamKind(); }

  std::string path;
  CElementStore store;
  CAnalysisSession session;

 private:
  void Parse() {
    EXPECT_EQ(source_.Open(path), S_OK) << path;
    EXPECT_EQ(session.Open(&source_, &store), S_OK) << path;
    EXPECT_EQ(session.Parse({}), S_FALSE) << path;
  }

  std::unique_ptr<test_support::TempDir> dir_;
  CFileInputSource source_;
};

}  // namespace shell_test
