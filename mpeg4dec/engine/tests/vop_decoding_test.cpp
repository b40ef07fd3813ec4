// I- and P-pictures of real streams decode to libavcodec's pictures: bit
// for bit with the exact IDCT, within 50 dB with the fast one.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/tests/reference_decoding.h"
#include "tests/support/test_data.h"

namespace mpeg4dec_test {
namespace {

// One parameter of the suite, naming a stream by its file in the test data. It holds only a
// pointer, so the name must outlive the tests, as the string literals below do.
struct StreamCase {
  const char* file;
};

// googletest labels each instance with this name instead of its index, so a failure points at its
// stream. Names must be unique within the suite: two entries that give the same name stop the test
// program.
std::string CaseName(const testing::TestParamInfo<StreamCase>& info) { return FileTestName(info.param.file); }

// The fixture holds no state. It only joins the stream list to the tests, so each file runs once
// through each IDCT and the two runs fail separately.
class BitExactStream : public testing::TestWithParam<StreamCase> {};

TEST_P(BitExactStream, EveryPictureMatchesTheOracleWithTheExactIdct) {
  const std::string file = GetParam().file;
  // The 1 selects the exact IDCT, where the next test passes 0 for the fast one.
  ExpectBitExactWithOracle(DecodeWithEngine(test_support::ReadTestData(file), 1), file);
}

TEST_P(BitExactStream, TheFastIdctStaysWithin50Decibels) {
  const std::string file = GetParam().file;
  const std::vector<I420Picture> ours = DecodeWithEngine(test_support::ReadTestData(file), 0);
  // The engine is given the file's bytes, while libavcodec opens the path itself, so both start
  // from the same stream.
  const std::vector<I420Picture> theirs = DecodeWithLibavcodec(test_support::TestDataPath(file));
  // Fatal on purpose: the loop indexes both lists by the engine's count, so a missing picture must
  // end the test before anything is read past the end.
  ASSERT_EQ(ours.size(), theirs.size());
  // Each picture is held to the limit alone, so good pictures cannot average away a bad one, and
  // rounding errors that build up through P-pictures still show. With a peak of 255, 50 dB means a
  // mean squared error of about 0.65.
  for (size_t i = 0; i < ours.size(); ++i) EXPECT_GE(Psnr(ours[i], theirs[i]), 50.0) << "picture " << i;
}

// A new stream needs only an entry here to get both tests.
INSTANTIATE_TEST_SUITE_P(IAndPPictures, BitExactStream,
                         testing::Values(
                                         StreamCase{"m4d_intra_q2.m4v"},
                                         StreamCase{"m4d_intra_q31.m4v"},
                                         StreamCase{"m4d_sp_ip.m4v"},
                                         StreamCase{"m4d_packets.m4v"},
                                         StreamCase{"m4d_partitioned.m4v"},
                                         StreamCase{"m4d_rvlc.m4v"},
                                         StreamCase{"m4d_rvlc_small_packets.m4v"},
                                         StreamCase{"m4d_intra_q1_plain.m4v"},
                                         StreamCase{"m4d_intra_q1_aic.m4v"},
                                         StreamCase{"m4d_intra_q3_plain.m4v"},
                                         StreamCase{"m4d_intra_q3_aic.m4v"},
                                         StreamCase{"m4d_intra_q8_plain.m4v"},
                                         StreamCase{"m4d_intra_q8_aic.m4v"},
                                         StreamCase{"m4d_intra_q31_plain.m4v"},
                                         StreamCase{"m4d_intra_q31_aic.m4v"},
                                         StreamCase{"m4d_mv4_rd.m4v"},
                                         StreamCase{"m4d_fast_motion.m4v"},
                                         StreamCase{"m4d_odd_358x262.m4v"},
                                         StreamCase{"m4d_h263_qcif_gob.263"},
                                         StreamCase{"m4d_h263_sqcif.263"},
                                         StreamCase{"m4d_h263p_custom.263"},
                                         StreamCase{"m4d_h263_sqcif_2.263"},
                                         StreamCase{"m4d_h263_sqcif_2_gob.263"},
                                         StreamCase{"m4d_h263_qcif_2.263"},
                                         StreamCase{"m4d_h263_qcif_2_gob.263"},
                                         StreamCase{"m4d_h263_cif_2.263"},
                                         StreamCase{"m4d_h263_cif_2_gob.263"},
                                         StreamCase{"m4d_h263_4cif_2.263"},
                                         StreamCase{"m4d_h263_4cif_2_gob.263"},
                                         StreamCase{"m4d_h263_16cif_2.263"},
                                         StreamCase{"m4d_h263_16cif_2_gob.263"},
                                         StreamCase{"m4d_h263p_slices_threads.263"},
                                         StreamCase{"m4d_h263p_slices_midrow.263"},
                                         StreamCase{"m4d_h263p_slices_4cif.263"},
                                         StreamCase{"m4d_h263p_umv_360x240.263"}),
                         CaseName);

// libavcodec reconstructs MPEG-quantised intra blocks with mismatch control
// only under its bit-exact flag; its default path, like the engine, leaves
// them without. The fixture's I-picture tells the two apart.
TEST(MpegQuantisation, IntraBlocksFollowLibavcodecsDefaultPathWithoutMismatchControl) {
  const std::string file = "m4d_mpeg_quant.m4v";
  const std::vector<std::string> defaultPath = ReadFrameMd5(test_support::TestDataPath(file + ".default.framemd5"));
  const std::vector<std::string> bitexactPath = ReadFrameMd5(test_support::TestDataPath(file + ".framemd5"));
  // The exact IDCT is required here, because a checksum changes with a single differing sample and
  // leaves no room for tolerance.
  const std::vector<I420Picture> ours = DecodeWithEngine(test_support::ReadTestData(file), 1);
  ASSERT_EQ(ours.size(), defaultPath.size());
  // Guards the fixture itself: if both paths gave the same first picture, a match below would not
  // show which one the engine follows.
  ASSERT_NE(defaultPath[0], bitexactPath[0]);
  for (size_t i = 0; i < ours.size(); ++i) {
    if (PictureMd5(ours[i]) == defaultPath[i]) continue;
    // A checksum says only that the pictures differ, so libavcodec decodes the stream here, on a
    // mismatch alone, to supply samples that can locate the first difference.
    const std::vector<I420Picture> theirs = DecodeWithLibavcodec(test_support::TestDataPath(file), false);
    ADD_FAILURE() << FirstDifference(static_cast<int>(i), ours[i], theirs[i]);
    // Stops at the first bad picture, since later ones may be predicted from it and differ only as
    // a consequence.
    return;
  }
}

}  // namespace
}  // namespace mpeg4dec_test
