// Mutants of AVI files through the reader: opening, then reading every
// sample of every stream, must stay within the file and its own buffers.

#include <gtest/gtest.h>

#include "outside/avifile/avi_file.h"
#include "outside/avifile/tests/avi_test_builder.h"
#include "spl/tests/mutation.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace spl_test {
// Only built streams run here; the fixture rows belong to the parsers.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ParserMutation);
}  // namespace spl_test

namespace {

void OpenAndReadAll(const std::vector<uint8_t>& mutant, std::mt19937&) {
  static test_support::TempDir dir;
  const std::string path = dir.File("mutant.avi");
  avifile_test::WriteFile(path, mutant);
  avifile::AviFile avi;
  if (avi.Open(path) != S_OK) return;
  std::vector<uint8_t> sample;
  for (size_t s = 0; s < avi.StreamCount(); ++s) {
    for (size_t i = 0; i < avi.Stream(s).samples.size(); ++i) {
      ASSERT_EQ(avi.ReadSample(s, i, &sample), S_OK);
      ASSERT_LE(sample.size(), size_t(avi.FileSize()));
    }
  }
}

TEST(AviMutation, FixtureWithIdx1) {
  spl_test::RunMutants(test_support::ReadTestData("avi_mpeg4.avi"), &OpenAndReadAll);
}

TEST(AviMutation, FixtureWithOpenDmlIndexes) {
  spl_test::RunMutants(avifile_test::Reindex(test_support::ReadTestData("avi_mpeg4.avi"), avifile_test::IndexStyle::OpenDml),
                       &OpenAndReadAll);
}

TEST(AviMutation, FixtureWithoutIndex) {
  spl_test::RunMutants(avifile_test::Reindex(test_support::ReadTestData("avi_mpeg4.avi"), avifile_test::IndexStyle::None),
                       &OpenAndReadAll);
}

}  // namespace
