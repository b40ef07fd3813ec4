// B-VOPs, quarter-sample and interlaced pictures of real streams decode to
// libavcodec's pictures bit for bit with the exact IDCT, and closely with
// the fast one.
// libavcodec shows nothing for a not-coded VOP; the engine shows a copy for
// one with a time of its own (a placeholder repeating the time of the
// reference before it shows nothing), so such copies are left out of the
// comparison.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/tests/reference_decoding.h"
#include "tests/support/test_data.h"

namespace mpeg4dec_test {
namespace {

std::vector<I420Picture> CodedPictures(std::vector<I420Picture> pictures) {
  std::erase_if(pictures, [](const I420Picture& p) { return p.vopCoded == 0; });
  return pictures;
}

std::string FileName(const testing::TestParamInfo<const char*>& info) { return FileTestName(info.param); }

class BitExactBStream : public testing::TestWithParam<const char*> {};

TEST_P(BitExactBStream, EveryCodedPictureMatchesTheOracleWithTheExactIdct) {
  const std::string file = GetParam();
  ExpectBitExactWithOracle(CodedPictures(DecodeWithEngine(test_support::ReadTestData(file), 1)), file);
}

TEST_P(BitExactBStream, TheFastIdctStaysWithin50Decibels) {
  const std::string file = GetParam();
  const std::vector<I420Picture> ours = CodedPictures(DecodeWithEngine(test_support::ReadTestData(file), 0));
  const std::vector<I420Picture> theirs = DecodeWithLibavcodec(test_support::TestDataPath(file));
  ASSERT_EQ(ours.size(), theirs.size());
  for (size_t i = 0; i < ours.size(); ++i) EXPECT_GE(Psnr(ours[i], theirs[i]), 50.0) << "picture " << i;
}

INSTANTIATE_TEST_SUITE_P(BPictures, BitExactBStream,
                         testing::Values("m4d_b2.m4v", "m4d_b2_mv4.m4v", "m4d_qcif_bframes.m4v", "m4d_xvid_b2.m4v",
                                         "m4d_xvid_nvop.m4v", "m4d_qpel_p.m4v", "m4d_qpel_b2.m4v", "m4d_qpel.m4v", "m4d_bframes_packets.m4v",
                                         "m4d_partitioned_b2.m4v", "m4d_qpel_b2_320x184.m4v",
                                         "m4d_qpel_b2_direct_cif.m4v", "m4d_b_slices.m4v"),
                         FileName);

// Field DCT, the alternate vertical scan, field-predicted P and B
// macroblocks with their selectors, both field orders, field direct mode,
// quarter-sample fields, and a not-coded VOP inside an interlaced layer.
INSTANTIATE_TEST_SUITE_P(InterlacedPictures, BitExactBStream,
                         testing::Values("m4d_ilace_top1.m4v", "m4d_ilace_top0.m4v", "m4d_ilace_altscan.m4v",
                                         "m4d_ilace_bf2.m4v", "m4d_interlaced.m4v", "m4d_ilace_qpel.m4v",
                                         "m4d_ilace_qpel_bf2.m4v", "m4d_ilace_nvop.m4v"),
                         FileName);

// Field direct mode where a frame lasts 1001 ticks: NTSC top and bottom
// field first, the alternate scan, quarter-sample vectors with two B-VOPs,
// and 23.976 frames a second.
INSTANTIATE_TEST_SUITE_P(NtscAndFilmRates, BitExactBStream,
                         testing::Values("m4d_ntsc_tff.m4v", "m4d_ntsc_bff_altscan.m4v", "m4d_ntsc_qpel_bf2.m4v",
                                         "m4d_film_tff.m4v"),
                         FileName);

}  // namespace
}  // namespace mpeg4dec_test
