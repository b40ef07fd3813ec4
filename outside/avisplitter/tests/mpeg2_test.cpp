// MPEG-2 video in AVI (FourCC mpg2, open groups with B pictures): the
// splitter reads each picture's coding type for its display time, the
// MPEG-2 decoder takes the stream and shows every picture FFmpeg decodes
// at its display time; after a seek to any picture (the B pictures of an
// open group refer to the group before) that picture comes first, at 0.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outside/avisplitter/tests/avi_graph.h"
#include "outside/common/tests/decoder_test_support.h"
#include "tests/support/test_data.h"

namespace avisplitter::testing {
namespace {

constexpr REFERENCE_TIME kFrame = 400'000;
constexpr const char* kFixture = "avi_mpeg2.avi";

TEST(Mpeg2InAvi, PlaysAndSeeksThroughTheMpeg2Decoder) {
  const std::vector<std::string> expected = outside_test::FrameMd5(std::string(kFixture) + ".framemd5");
  AviGraph graph;
  ASSERT_EQ(graph.Open(test_support::TestDataPath(kFixture)), S_OK);
  CMediaType offered;
  ASSERT_EQ(graph.Output(0)->GetMediaType(0, &offered), S_OK);
  EXPECT_EQ(offered.subtype, FourccGuid(MakeFourcc("mpg2")));
  ASSERT_EQ(graph.RenderVideoThroughDecoder(AviGraph::Decoder::Mpeg2), S_OK);
  const ComPtr<IMediaSeeking> seeking = graph.SeekingAtSink(0);
  ASSERT_TRUE(seeking);
  ASSERT_EQ(seeking->SetTimeFormat(&TIME_FORMAT_FRAME), S_OK);
  const auto md5 = [&](const dshow_test::CapturedSample& s) {
    return PictureMd5(s, graph.Sink(0)->Input()->CurrentMediaType());
  };
  ASSERT_TRUE(graph.Run());
  ASSERT_TRUE(graph.WaitForEndOfStream(20000));
  const auto all = graph.Sink(0)->Samples();
  ASSERT_EQ(all.size(), expected.size());
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(md5(all[i]), expected[i]) << "picture " << i;
    EXPECT_EQ(all[i].start, int64_t(i) * kFrame) << "picture " << i;
  }
  for (size_t n = 0; n < expected.size(); ++n) {
    SCOPED_TRACE(n);
    graph.Sink(0)->Clear();
    LONGLONG position = LONGLONG(n);
    ASSERT_EQ(seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
              S_OK);
    ASSERT_TRUE(graph.Sink(0)->WaitForEndOfStream(20000));
    const auto got = graph.Sink(0)->Samples();
    ASSERT_EQ(got.size(), expected.size() - n);
    for (size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(md5(got[k]), expected[n + k]) << "picture " << n + k;
      EXPECT_EQ(got[k].start, int64_t(k) * kFrame) << "picture " << n + k;
    }
  }
}

}  // namespace
}  // namespace avisplitter::testing
