// S-VOPs of GMC layers (libxvid streams: three warping points) decode to
// libavcodec's pictures bit for bit with the exact IDCT: warped macroblocks,
// not-coded macroblocks warped too, the average vectors neighbours predict
// from, B-VOPs whose future reference is an S-VOP, and quarter-sample layers.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/tests/reference_decoding.h"
#include "tests/support/test_data.h"

namespace mpeg4dec_test {
namespace {

std::string FileName(const testing::TestParamInfo<const char*>& info) { return FileTestName(info.param); }

class GmcStream : public testing::TestWithParam<const char*> {};

TEST_P(GmcStream, EveryPictureMatchesTheOracleWithTheExactIdct) {
  const std::string file = GetParam();
  ExpectBitExactWithOracle(DecodeWithEngine(test_support::ReadTestData(file), 1), file);
}

INSTANTIATE_TEST_SUITE_P(XvidGmc, GmcStream, testing::Values("m4d_gmc_p.m4v", "m4d_gmc_b2.m4v", "m4d_gmc_qpel.m4v",
                                                                 "m4d_xvid_gmc.m4v"),
                         FileName);

}  // namespace
}  // namespace mpeg4dec_test
