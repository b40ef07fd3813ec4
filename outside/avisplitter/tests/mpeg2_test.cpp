// MPEG-2 video in AVI (open groups with B pictures) under each FourCC
// muxers give it, and MPEG-1 video (FFmpeg's mpg1): the splitter reads each
// picture's coding type for its display time, the MPEG-2 decoder takes the
// stream and shows every picture FFmpeg decodes at its display time; after
// a seek to any picture (the B pictures of an open group refer to the group
// before) that picture comes first, at 0.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outside/avisplitter/tests/avi_graph.h"
#include "outside/common/tests/decoder_test_support.h"
#include "tests/support/test_data.h"

namespace avisplitter::testing {
namespace {

constexpr REFERENCE_TIME kFrame = 400'000;

struct TaggedVideo {
  const char* fixture;
  const char* fourcc;
};

class MpegVideoInAvi : public ::testing::TestWithParam<TaggedVideo> {};

TEST_P(MpegVideoInAvi, PlaysAndSeeksThroughTheMpeg2Decoder) {
  const std::string fixture = GetParam().fixture;
  const std::vector<std::string> expected = outside_test::FrameMd5(fixture + ".framemd5");
  ASSERT_FALSE(expected.empty());
  AviGraph graph;
  ASSERT_EQ(graph.Open(test_support::TestDataPath(fixture)), S_OK);
  CMediaType offered;
  ASSERT_EQ(graph.Output(0)->GetMediaType(0, &offered), S_OK);
  EXPECT_EQ(offered.subtype, FourccGuid(MakeFourcc(GetParam().fourcc)));
  ASSERT_EQ(graph.RenderVideoThroughDecoder(AviGraph::Decoder::Mpeg2), S_OK);
  const ComPtr<IMediaSeeking> seeking = graph.FrameSeekingAtSink();
  ASSERT_TRUE(seeking);
  ASSERT_TRUE(graph.Run());
  ASSERT_TRUE(graph.WaitForEndOfStream(20000));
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

}  // namespace
}  // namespace avisplitter::testing
