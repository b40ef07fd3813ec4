// The whole analyzer over damaged copies of the elementary video fixtures:
// each run ends, and either the file is refused or a well-formed index is
// written (header, one descriptor, as many entries as it says).

#include <gtest/gtest.h>

#include <random>

#include "indexbuilder/tests/index_run.h"
#include "spl/tests/mutation.h"
#include "tests/support/temp_dir.h"

namespace {

void RunAnalyzer(const std::vector<uint8_t>& mutant, std::mt19937& /*rng*/) {
  test_support::TempDir dir;
  index_test::WriteFileBytes(dir.File("m.m2v"), mutant);
  CAnalizer analyzer;
  if (FAILED(analyzer.OpenMediaFile(dir.File("m.m2v")))) {
    EXPECT_EQ(analyzer.GetStreamCount(), 0);
    return;
  }
  ASSERT_EQ(analyzer.OpenIndexFile(dir.File("m.vlmix")), S_OK);
  int steps = 0;
  while (analyzer.Step() == 0) ASSERT_LT(++steps, 10'000) << "the run does not end";
  ASSERT_EQ(analyzer.GetStatus(), S_OK);
  const index_test::MixFile mix = index_test::ReadMix(dir.File("m.vlmix"));
  EXPECT_TRUE(mix.wellFormed);
  EXPECT_EQ(mix.descriptors.size(), 1u);
}

}  // namespace

namespace spl_test {

INSTANTIATE_TEST_SUITE_P(Indexer, ParserMutation,
                         testing::Values(MutationTarget{"ves_mpeg1.m1v", "Analyzer", &RunAnalyzer},
                                         MutationTarget{"ves_mpeg2.m2v", "Analyzer", &RunAnalyzer},
                                         MutationTarget{"ves_mpeg2_closed_gop.m2v", "Analyzer", &RunAnalyzer},
                                         MutationTarget{"ves_mpeg2_interlaced.m2v", "Analyzer", &RunAnalyzer},
                                         MutationTarget{"ves_mpeg2_422.m2v", "Analyzer", &RunAnalyzer},
                                         MutationTarget{"ves_mpeg2_matrices.m2v", "Analyzer", &RunAnalyzer},
                                         MutationTarget{"es_h264_open_gop.264", "Analyzer", &RunAnalyzer},
                                         MutationTarget{"es_h264_pyramid.264", "Analyzer", &RunAnalyzer},
                                         MutationTarget{"es_h264_pic_struct.264", "Analyzer", &RunAnalyzer},
                                         MutationTarget{"es_mpeg4_r30.m4v", "Analyzer", &RunAnalyzer}),
                         MutationTargetName);

}  // namespace spl_test
