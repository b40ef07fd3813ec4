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

std::string FileName(const testing::TestParamInfo<const char*>& info) {
  std::string name = info.param;
  for (char& c : name)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

class GmcStream : public testing::TestWithParam<const char*> {};

TEST_P(GmcStream, EveryPictureMatchesTheOracleWithTheExactIdct) {
  const std::string file = GetParam();
  const std::vector<std::string> expected = ReadFrameMd5(test_support::TestDataPath(file + ".framemd5"));
  ASSERT_FALSE(expected.empty());
  const std::vector<I420Picture> ours = DecodeWithEngine(test_support::ReadTestData(file), 1);
  ASSERT_EQ(ours.size(), expected.size());
  for (size_t i = 0; i < ours.size(); ++i) {
    if (PictureMd5(ours[i]) == expected[i]) continue;
    const std::vector<I420Picture> theirs = DecodeWithLibavcodec(test_support::TestDataPath(file));
    ADD_FAILURE() << "coding type " << ours[i].codingType << ": "
                  << (i < theirs.size() ? FirstDifference(static_cast<int>(i), ours[i], theirs[i])
                                        : "picture " + std::to_string(i) + " differs");
    return;
  }
}

INSTANTIATE_TEST_SUITE_P(XvidGmc, GmcStream, testing::Values("m4d_gmc_p.m4v", "m4d_gmc_b2.m4v", "m4d_gmc_qpel.m4v",
                                                                 "m4d_xvid_gmc.m4v"),
                         FileName);

}  // namespace
}  // namespace mpeg4dec_test
