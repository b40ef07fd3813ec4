// MPEG-2 video in AVI (open groups with B pictures) under each FourCC
// muxers give it, and MPEG-1 video (FFmpeg's mpg1): the splitter reads each
// picture's coding type for its display time, the MPEG-2 decoder takes the
// stream and shows every picture FFmpeg decodes at its display time; after
// a seek to any picture (the B pictures of an open group refer to the group
// before) that picture comes first, at 0.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "outside/avisplitter/tests/avi_graph.h"
#include "outside/common/tests/decoder_test_support.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace avisplitter::testing {
namespace {

constexpr REFERENCE_TIME kFrame = 400'000;

struct TaggedVideo {
  const char* fixture;
  const char* fourcc;
  // The fixture's own code, when the test renames it `fourcc`: FFmpeg
  // decodes the renamed file to the same pictures, the fixture's oracle.
  const char* renamedFrom = nullptr;
};

// A copy of the AVI fixture whose first video stream, named `from`, is
// named `fourcc` in its stream header and in its bitmap header.
std::string RenameVideoCode(const std::string& fixture, const char* from, const char* fourcc,
                            const test_support::TempDir& dir) {
  std::vector<uint8_t> bytes = test_support::ReadTestData(fixture);
  const auto find = [&](const char* what, size_t start) {
    const auto at = std::search(bytes.begin() + ptrdiff_t(start), bytes.end(), what, what + 4);
    return size_t(at - bytes.begin());
  };
  const size_t strh = find("strh", 0);
  const size_t strf = find("strf", strh);
  EXPECT_LT(strf + 28, bytes.size());
  if (strf + 28 >= bytes.size()) return {};
  // fccHandler after 'vids'; biCompression 16 bytes into the bitmap header.
  for (const size_t at : {strh + 12, strf + 24}) {
    EXPECT_TRUE(std::equal(from, from + 4, bytes.begin() + ptrdiff_t(at))) << at;
    std::copy(fourcc, fourcc + 4, bytes.begin() + ptrdiff_t(at));
  }
  const std::string renamed = dir.File(std::string(fourcc) + ".avi");
  std::ofstream(renamed, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return renamed;
}

class MpegVideoInAvi : public ::testing::TestWithParam<TaggedVideo> {};

TEST_P(MpegVideoInAvi, PlaysAndSeeksThroughTheMpeg2Decoder) {
  const std::string fixture = GetParam().fixture;
  const std::vector<std::string> expected = outside_test::FrameMd5(fixture + ".framemd5");
  ASSERT_FALSE(expected.empty());
  test_support::TempDir dir;
  const std::string path =
      GetParam().renamedFrom
          ? RenameVideoCode(fixture, GetParam().renamedFrom, GetParam().fourcc, dir)
          : test_support::TestDataPath(fixture);
  AviGraph graph;
  const ComPtr<IMediaSeeking> seeking = graph.PlayThroughDecoder(path, AviGraph::Decoder::Mpeg2);
  ASSERT_TRUE(seeking);
  CMediaType offered;
  ASSERT_EQ(graph.Output(0)->GetMediaType(0, &offered), S_OK);
  EXPECT_EQ(offered.subtype, FourccGuid(MakeFourcc(GetParam().fourcc)));
  EXPECT_EQ(graph.PictureMd5s(), expected);
  const auto all = graph.Sink(0)->Samples();
  for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i].start, int64_t(i) * kFrame) << "picture " << i;
  for (size_t n = 0; n < expected.size(); ++n) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(graph.SeekAndPlayOut(seeking.Get(), LONGLONG(n)));
    EXPECT_EQ(graph.PictureMd5s(), std::vector<std::string>(expected.begin() + ptrdiff_t(n), expected.end()));
    const auto got = graph.Sink(0)->Samples();
    for (size_t k = 0; k < got.size(); ++k) EXPECT_EQ(got[k].start, int64_t(k) * kFrame) << "picture " << n + k;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MpegVideoInAvi,
                         ::testing::Values(TaggedVideo{"avi_mpeg2.avi", "mpg2"}, TaggedVideo{"avi_mpeg1.avi", "mpg1"},
                                         TaggedVideo{"avi_mpeg2_MPEG.avi", "MPEG"},
                                         TaggedVideo{"avi_mpeg2_MMES.avi", "MMES"},
                                         TaggedVideo{"avi_mpeg2_DVR.avi", "DVR "}),
                         [](const auto& info) { return test_support::FixtureTestName(info.param.fixture); });

// The other codes FFmpeg reads as plain MPEG-1 or MPEG-2 video.
INSTANTIATE_TEST_SUITE_P(
    RenamedFixtures, MpegVideoInAvi,
    ::testing::Values(TaggedVideo{"avi_mpeg1.avi", "PIM1", "mpg1"}, TaggedVideo{"avi_mpeg1.avi", "MPG1", "mpg1"},
                      TaggedVideo{"avi_mpeg1.avi", "XMPG", "mpg1"}, TaggedVideo{"avi_mpeg2_MPEG.avi", "PIM2", "MPEG"},
                      TaggedVideo{"avi_mpeg2_MPEG.avi", "LMP2", "MPEG"}, TaggedVideo{"avi_mpeg2_MPEG.avi", "slif", "MPEG"},
                      TaggedVideo{"avi_mpeg2_MPEG.avi", "EM2V", "MPEG"}, TaggedVideo{"avi_mpeg2_MPEG.avi", "M701", "MPEG"},
                      TaggedVideo{"avi_mpeg2_MPEG.avi", "M702", "MPEG"}, TaggedVideo{"avi_mpeg2_MPEG.avi", "M703", "MPEG"},
                      TaggedVideo{"avi_mpeg2_MPEG.avi", "M704", "MPEG"}, TaggedVideo{"avi_mpeg2_MPEG.avi", "M705", "MPEG"},
                      TaggedVideo{"avi_mpeg2_MPEG.avi", "mpgv", "MPEG"}),
    [](const auto& info) { return std::string(info.param.fourcc); });

}  // namespace
}  // namespace avisplitter::testing
