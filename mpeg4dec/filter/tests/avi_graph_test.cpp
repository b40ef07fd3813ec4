// AVI files through the graph a player builds: file source, AVI splitter,
// the decoder filter, a sink.
//
// Interlaced MPEG-4 at 29.97 (1001 ticks a frame): the B pictures' field
// direct macroblocks decode as FFmpeg decodes them.
//
// Seeks in libxvid's packed bitstream. A chunk holds a P-VOP with the
// B-VOP shown before it, the next chunk the next B-VOP, the chunk after
// them a not-coded VOP that only holds the place where the P-VOP is shown.
// After a seek to picture N the picture full play shows at N comes first,
// at time 0, and every picture after it follows at its own time: also when
// N is such a place, or a B-VOP whose P-VOP's place comes after it, and
// the splitter starts at the key picture before it with the pictures
// before N marked as preroll.
// A key chunk may hold an I-VOP packed with the B-VOP shown before it (its
// place held by a not-coded VOP in the next chunk, marked as key too): that
// B-VOP needs the P-VOP before the key chunk, so a seek to it starts at the
// key chunk before.

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "mpeg4dec/filter/tests/full_play_seeks.h"
#include "outside/avisplitter/tests/avi_graph.h"
#include "outside/common/tests/decoder_test_support.h"
#include "tests/support/test_data.h"

namespace {

using avisplitter::testing::AviGraph;
using mpeg4dec_test::ExpectSeeksAgreeWithFullPlay;
using mpeg4dec_test::ShownPictures;
constexpr REFERENCE_TIME kFrame = 400'000;

// The pictures the sink holds, by their time in frames.
std::map<int64_t, std::string> PicturesByTime(AviGraph& graph) {
  std::map<int64_t, std::string> pictures;
  for (const auto& s : graph.Sink(0)->Samples()) {
    EXPECT_EQ(s.start % kFrame, 0);
    EXPECT_TRUE(pictures
                    .emplace(s.start / kFrame,
                             avisplitter::testing::PictureMd5(s, graph.Sink(0)->Input()->CurrentMediaType()))
                    .second)
        << "two pictures at " << s.start / kFrame;
  }
  return pictures;
}

TEST(InterlacedNtsc, PlaysAsFfmpegDecodes) {
  const std::string file = "m4d_ntsc_bf2.avi";
  AviGraph graph;
  ASSERT_EQ(graph.Open(test_support::TestDataPath(file)), S_OK);
  ASSERT_EQ(graph.RenderVideoThroughDecoder(), S_OK);
  ASSERT_TRUE(graph.Run());
  ASSERT_TRUE(graph.WaitForEndOfStream(20000));
  std::vector<std::string> shown;
  for (const auto& s : graph.Sink(0)->Samples())
    shown.push_back(avisplitter::testing::PictureMd5(s, graph.Sink(0)->Input()->CurrentMediaType()));
  EXPECT_EQ(shown, outside_test::FrameMd5(file + ".framemd5"));
}

TEST(PackedBitstreamSeek, ShowsFullPlaysPictureNFirstAndEveryOneAfterIt) {
  const std::string file = "halcyd_xvid_packed_qpel.avi";
  AviGraph graph;
  ASSERT_EQ(graph.Open(test_support::TestDataPath(file)), S_OK);
  ASSERT_EQ(graph.RenderVideoThroughDecoder(), S_OK);
  const ComPtr<IMediaSeeking> seeking = graph.SeekingAtSink(0);
  ASSERT_TRUE(seeking);
  ASSERT_EQ(seeking->SetTimeFormat(&TIME_FORMAT_FRAME), S_OK);
  ASSERT_TRUE(graph.Run());
  ASSERT_TRUE(graph.WaitForEndOfStream(20000));
  const std::map<int64_t, std::string> full = PicturesByTime(graph);
  // Full play shows FFmpeg's pictures in order.
  std::vector<std::string> shown;
  for (const auto& [time, md5] : full) shown.push_back(md5);
  EXPECT_EQ(shown, outside_test::FrameMd5(file + ".framemd5"));

  // Every picture is at a place of its own, its time in frames.
  ExpectSeeksAgreeWithFullPlay(graph.Sink(0), seeking.Get(), ShownPictures(graph.Sink(0)),
                               [&](size_t n) { return std::next(full.begin(), ptrdiff_t(n))->first; });
}

// libxvid's packed bitstream with one and with two B-VOPs, whose first
// chunk (the I-VOP) is followed by an empty chunk for each B-VOP: the
// encoder's delay, not dropped frames. FFmpeg's picture N is shown at
// place N, in full play and after a seek to any picture.
class PackedBitstreamPlaces : public testing::TestWithParam<const char*> {};

TEST_P(PackedBitstreamPlaces, FfmpegsPictureNIsShownAtPlaceN) {
  const std::string file = GetParam();
  const std::vector<std::string> expected = outside_test::FrameMd5(file + ".framemd5");
  AviGraph graph;
  ASSERT_EQ(graph.Open(test_support::TestDataPath(file)), S_OK);
  ASSERT_EQ(graph.RenderVideoThroughDecoder(), S_OK);
  const ComPtr<IMediaSeeking> seeking = graph.SeekingAtSink(0);
  ASSERT_TRUE(seeking);
  ASSERT_EQ(seeking->SetTimeFormat(&TIME_FORMAT_FRAME), S_OK);
  LONGLONG duration = 0;
  ASSERT_EQ(seeking->GetDuration(&duration), S_OK);
  EXPECT_EQ(duration, LONGLONG(expected.size()));
  ASSERT_TRUE(graph.Run());
  ASSERT_TRUE(graph.WaitForEndOfStream(20000));
  std::map<int64_t, std::string> places;
  for (size_t n = 0; n < expected.size(); ++n) places.emplace(int64_t(n), expected[n]);
  EXPECT_EQ(PicturesByTime(graph), places);

  ExpectSeeksAgreeWithFullPlay(graph.Sink(0), seeking.Get(), ShownPictures(graph.Sink(0)),
                               [](size_t n) { return LONGLONG(n); });
}

INSTANTIATE_TEST_SUITE_P(Files, PackedBitstreamPlaces, testing::Values("xvid_packed_bf1.avi", "xvid_packed_bf2.avi"),
                         [](const auto& info) { return test_support::FixtureTestName(info.param); });

}  // namespace
