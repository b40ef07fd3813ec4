// Mutants of index files and AVI files through the frame-index sources:
// opening and reading every picture must stay within the file (the
// sanitizer build checks every access) and end (the test's time limit).

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "indexreader/tests/mix_test_writer.h"
#include "mainprog/backend/frame_records.h"
#include "mainprog/backend/indexing/index_builder_client.h"
#include "mainprog/backend/sources/avi_frame_source.h"
#include "mainprog/backend/sources/index_file_frame_source.h"
#include "mainprog/backend/tests/pelisk_components.h"
#include "outside/avifile/tests/avi_test_builder.h"
#include "spl/tests/mutation.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace spl_test {
// Only built streams run here; the fixture rows belong to the parsers.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ParserMutation);
}  // namespace spl_test

namespace {

// ASSERT_TRUE returns from this helper alone at the first type outside kFrameI to kFrameUnknown;
// the mutation run itself goes on. The other getters are called just for the reads they make, so
// their answers are dropped.
void ReadEveryPicture(CFrameIndexSource& source) {
  for (int32_t i = 0; i < source.GetFrameCount(); ++i) {
    source.GetOffset(i);
    source.GetSize(i);
    source.GetNumber(i);
    source.GetTime(i);
    const int32_t type = source.GetFrameType(i);
    ASSERT_TRUE(type >= kFrameI && type <= kFrameUnknown);
  }
}

// The static folder is made on first use and lasts until the program ends, so each mutant
// overwrites the one before instead of needing a folder of its own.
test_support::TempDir& MutantFolder() {
  static test_support::TempDir dir;
  return dir;
}

void OpenIndexMutant(const std::vector<uint8_t>& mutant, std::mt19937&) {
  const std::string path = MutantFolder().File("mutant.vlmix");
  mix_test::WriteFile(path, mutant);
  CIndexFileFrameSource source;
  // Refusing a mutant is a valid outcome; one that opens must then survive the reading of all its
  // pictures.
  if (FAILED(source.Open(path, 1'000'000))) return;
  ReadEveryPicture(source);
}

void OpenAviMutant(const std::vector<uint8_t>& mutant, std::mt19937&) {
  const std::string path = MutantFolder().File("mutant.avi");
  avifile_test::WriteFile(path, mutant);
  CAviFrameSource source;
  // Here the mutant is the media file itself, so its own length is passed as the media size, where
  // the index test passes a fixed one.
  if (FAILED(source.Open(path, int64_t(mutant.size())))) return;
  ReadEveryPicture(source);
}

// Builds an index with the real client and polls every 10 ms until GetProgress answers something
// other than 0. The bytes are read before `dir` goes out of scope, as the folder lives no longer
// than this call.
std::vector<uint8_t> BuiltIndex(const std::string& fixture) {
  test_support::TempDir dir;
  CIndexBuilderClient client;
  EXPECT_EQ(client.Open(test_support::TestDataPath(fixture)), S_OK);
  EXPECT_EQ(client.SetIndexFile(dir.File("f.vlmix")), S_OK);
  EXPECT_EQ(client.Start(), S_OK);
  while (client.GetProgress(nullptr) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return test_support::ReadFileBytes(dir.File("f.vlmix"));
}

TEST(SourceMutation, IndexBuiltForAnElementaryStream) {
  pelisk_test::BuiltComponents components;
  spl_test::RunMutants(BuiltIndex("ves_mpeg2.m2v"), &OpenIndexMutant);
}

TEST(SourceMutation, IndexOfSeveralStreamsAndHeaderVersions) {
  pelisk_test::BuiltComponents components;
  spl_test::RunMutants(mix_test::MixedIndexFile(), &OpenIndexMutant);
}

TEST(SourceMutation, AviWithIdx1) {
  spl_test::RunMutants(test_support::ReadTestData("avi_mpeg4.avi"), &OpenAviMutant);
}

// Their pictures are read from their slices and picture headers.
TEST(SourceMutation, AviOfH264AndH263) {
  // The trace names the file in a failure, since both share one test.
  for (const char* file : {"sweep/h264pyr_drop2.avi", "sweep/h263_drop2.avi"}) {
    SCOPED_TRACE(file);
    spl_test::RunMutants(test_support::ReadTestData(file), &OpenAviMutant);
  }
}

TEST(SourceMutation, AviWithOpenDmlIndexes) {
  spl_test::RunMutants(avifile_test::Reindex(test_support::ReadTestData("avi_mpeg4.avi"), avifile_test::IndexStyle::OpenDml),
                       &OpenAviMutant);
}

}  // namespace
