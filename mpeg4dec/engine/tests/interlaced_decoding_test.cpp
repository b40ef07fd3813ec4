// Interlaced layers decode to libavcodec's pictures bit for bit: field DCT,
// the alternate vertical scan, field-predicted P macroblocks (with their
// selectors and both field orders) on real woven content.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/tests/reference_decoding.h"
#include "tests/support/test_data.h"

namespace mpeg4dec_test {
namespace {

struct InterlacedCase {
  const char* file;
};

std::string CaseName(const testing::TestParamInfo<InterlacedCase>& info) {
  std::string name = info.param.file;
  for (char& c : name)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

class InterlacedStream : public testing::TestWithParam<InterlacedCase> {};

TEST_P(InterlacedStream, EveryPictureMatchesTheOracleWithTheExactIdct) {
  const std::string file = GetParam().file;
  const std::vector<std::string> expected = ReadFrameMd5(test_support::TestDataPath(file + ".framemd5"));
  ASSERT_FALSE(expected.empty());
  const std::vector<I420Picture> ours = DecodeWithEngine(test_support::ReadTestData(file), 1);
  ASSERT_EQ(ours.size(), expected.size());
  for (size_t i = 0; i < ours.size(); ++i) {
    if (PictureMd5(ours[i]) == expected[i]) continue;
    const std::vector<I420Picture> theirs = DecodeWithLibavcodec(test_support::TestDataPath(file));
    ADD_FAILURE() << (i < theirs.size() ? FirstDifference(static_cast<int>(i), ours[i], theirs[i])
                                        : "picture " + std::to_string(i) + " differs");
    return;
  }
}

INSTANTIATE_TEST_SUITE_P(FieldCoding, InterlacedStream,
                         testing::Values(InterlacedCase{"m4d_ilace_top1.m4v"}, InterlacedCase{"m4d_ilace_top0.m4v"},
                                         InterlacedCase{"m4d_ilace_altscan.m4v"}, InterlacedCase{"m4d_ilace_bf2.m4v"},
                                         InterlacedCase{"m4d_interlaced.m4v"}, InterlacedCase{"m4d_ilace_qpel.m4v"}),
                         CaseName);

// A not-coded VOP carries no interlacing fields of its own; the layer's
// stay in force, so the field-coded VOPs after it still decode.
TEST(NotCodedVopInAnInterlacedLayer, LeavesTheFollowingVopsInterlaced) {
  const std::string file = "m4d_ilace_nvop.m4v";
  const std::vector<std::string> expected = ReadFrameMd5(test_support::TestDataPath(file + ".framemd5"));
  std::vector<I420Picture> coded;
  int notCoded = 0;
  for (I420Picture& p : DecodeWithEngine(test_support::ReadTestData(file), 1)) {
    if (p.vopCoded) coded.push_back(std::move(p));
    else ++notCoded;
  }
  EXPECT_EQ(notCoded, 1);
  ASSERT_EQ(coded.size(), expected.size());
  for (size_t i = 0; i < coded.size(); ++i) EXPECT_EQ(PictureMd5(coded[i]), expected[i]) << "picture " << i;
}

}  // namespace
}  // namespace mpeg4dec_test
