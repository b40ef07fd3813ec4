// The whole analyzer over damaged copies of the elementary video fixtures
// (H.263 among them), of an LATM audio file and of the program-stream,
// system-stream, PVA and transport-stream files:
// each run ends, and either the file is refused or a well-formed index is
// written (header, one descriptor, as many entries as it says).

#include <gtest/gtest.h>

#include <random>

#include "indexbuilder/mpg_file_indexator_if.h"
#include "indexbuilder/tests/index_run.h"
#include "spl/tests/mutation.h"
#include "spl/tests/mux_builder.h"
#include "spl/tests/vc1_builder.h"
#include "spl/vc1/vc1_hdr_picture_layer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace {

// Runs one damaged copy from start to end. Directory and analyzer are made anew on each call, so
// nothing carries over from one mutant to the next. The ASSERT macros return from the function
// they stand in, which is why it returns void; a failed one ends this mutant's run here. The
// random generator is part of the callback's signature and is not needed.
void RunAnalyzer(const std::vector<uint8_t>& mutant, std::mt19937& /*rng*/) {
  test_support::TempDir dir;
  // Every mutant gets the same name whatever its format, so the extension says nothing about
  // whether the bytes are a transport stream, a PVA file or LATM audio.
  index_test::WriteFileBytes(dir.File("m.m2v"), mutant);
  CAnalizer analyzer;
  if (FAILED(analyzer.OpenMediaFile(dir.File("m.m2v")))) {
    // A refused file must leave no streams behind. The run ends here, before an index file is
    // opened.
    EXPECT_EQ(analyzer.GetStreamCount(), 0);
    return;
  }
  ASSERT_EQ(analyzer.OpenIndexFile(dir.File("m.vlmix")), S_OK);
  // Step returns 0 while there is more to do. The count goes up before it is compared, so 9,999
  // such steps pass and the 10,000th fails the test instead of hanging it.
  int steps = 0;
  while (analyzer.Step() == 0) ASSERT_LT(++steps, 10'000) << "the run does not end";
  // Written: damaged picture headers were passed over, if any.
  const HRESULT status = analyzer.GetStatus();
  ASSERT_TRUE(status == S_OK || status == S_INDEX_DAMAGED_STREAM) << std::hex << status;
  // The analyzer is still alive here, so the index has to be readable as soon as stepping ends,
  // not only after the destructor has run.
  const index_test::MixFile mix = index_test::ReadMix(dir.File("m.vlmix"));
  EXPECT_TRUE(mix.wellFormed);
  // One descriptor is expected also for inputs such as ps_two_video.mpg and ts_two_programs.ts.
  EXPECT_EQ(mix.descriptors.size(), 1u);
}

// FFmpeg writes no VC-1: a built stream with every picture type.
TEST(AnalyzerMutation, BuiltVc1Stream) {
  std::vector<spl_test::Vc1Picture> pictures(6);
  // Runs parallel to the pictures above: the loop indexes both by the picture count, so a picture
  // added there needs a type here.
  const uint8_t types[] = {SPL_VC1::Ptype_I, SPL_VC1::Ptype_P, SPL_VC1::Ptype_B, SPL_VC1::Ptype_BI,
                           SPL_VC1::Ptype_Skipped, SPL_VC1::Ptype_P};
  for (size_t i = 0; i < pictures.size(); ++i) {
    pictures[i].ptype = types[i];
    // The six types give 1, 1, 2, 1, 0 and 1 planes in turn. A skipped picture carries none.
    const size_t planes = types[i] == SPL_VC1::Ptype_B ? 2 : types[i] == SPL_VC1::Ptype_Skipped ? 0 : 1;
    // Assigning replaces whatever planes a layer started with, so a count of 0 empties it.
    for (auto& layer : pictures[i].layer) layer.planes.assign(planes, spl_test::Vc1Plane{});
  }
  const spl_test::Vc1Seq seq;
  spl_test::RunMutants(spl_test::Vc1StreamBytes(seq, {}, pictures), &RunAnalyzer);
}

// PVA has no muxer: a built file of MPEG video and MPEG audio packets.
TEST(AnalyzerMutation, BuiltPvaFile) {
  auto video = test_support::ReadTestData("ves_mpeg2.m2v");
  // Bounds the size of each mutant. The cut ignores picture boundaries, so the last picture may be
  // incomplete; a shorter fixture would be padded with zero bytes.
  video.resize(120'000);
  spl_test::RunMutants(spl_test::PvaFile(video, test_support::ReadTestData("a_mp2.mp2"), 1152), &RunAnalyzer);
}

}  // namespace

namespace spl_test {

// GoogleTest needs a suite instantiated in the namespace of its fixture, hence spl_test here.
// Label and function are the same in each entry, so only the file name can keep the test names
// distinct, and a file may be listed only once.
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
                                         MutationTarget{"es_mpeg4_r30.m4v", "Analyzer", &RunAnalyzer},
                                         MutationTarget{"ps_mp2.vob", "Analyzer", &RunAnalyzer},
                                         MutationTarget{"ps_ac3.vob", "Analyzer", &RunAnalyzer},
                                         MutationTarget{"ps_lpcm.vob", "Analyzer", &RunAnalyzer},
                                         MutationTarget{"ps_mp2_late_audio.vob", "Analyzer", &RunAnalyzer},
                                         MutationTarget{"ps_two_video.mpg", "Analyzer", &RunAnalyzer},
                                         MutationTarget{"sys_mpeg1.mpg", "Analyzer", &RunAnalyzer},
                                         MutationTarget{"ps_h264.vob", "Analyzer", &RunAnalyzer},
                                         MutationTarget{"ps_ac3_lpcm.vob", "Analyzer", &RunAnalyzer},
                                         MutationTarget{"ts_h264_aac.ts", "Analyzer", &RunAnalyzer},
                                         MutationTarget{"ts_mpeg2_mp2.ts", "Analyzer", &RunAnalyzer},
                                         MutationTarget{"ts_two_programs.ts", "Analyzer", &RunAnalyzer},
                                         MutationTarget{"ts_mpeg4_aac.ts", "Analyzer", &RunAnalyzer},
                                         MutationTarget{"m2ts_h264_ac3.m2ts", "Analyzer", &RunAnalyzer},
                                         MutationTarget{"es_h263_qcif_wrap.263", "Analyzer", &RunAnalyzer},
                                         MutationTarget{"es_h263p_pcf1001.263", "Analyzer", &RunAnalyzer},
                                         MutationTarget{"ts_h264_latm.ts", "Analyzer", &RunAnalyzer},
                                         MutationTarget{"a_aac.latm", "Analyzer", &RunAnalyzer}),
                         MutationTargetName);

}  // namespace spl_test
