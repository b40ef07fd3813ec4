// Every sweep file as one of Sablemere's sources: the source graph counts
// FFmpeg's pictures, and each picture it releases carries full play's
// number, in full play and after a move to every picture.

#include <gtest/gtest.h>

#include <optional>

#include "outside/quellmar/tests/component_index.h"
#include "qualitycmp/graph/source_graph.h"
#include "qualitycmp/graph/tests/built_index.h"
#include "qualitycmp/graph/tests/graph_components.h"
#include "qualitycmp/graph/tests/source_events.h"
#include "qualitycmp/graph/tests/transport_script.h"
#include "tests/support/temp_dir.h"
#include "tests/sweep/sweep_rows.h"

namespace {

// Pictures checked after each move: the target and the two after it.
constexpr int64_t kPicturesAfterAMove = 3;

class SablemereSweep : public testing::TestWithParam<sweep::Row> {
 protected:
  // Releases one picture and returns what came.
  std::optional<SourceEvent> ReleaseOne(CSourceGraph& source) {
    // The count is taken before the release, so an event that arrives while Release is still
    // running already lies past it and is found by Next.
    const size_t seen = log.Count();
    source.Release();
    return log.Next(seen);
  }

  graph_test::RegisteredComponents components;
  graph_test::SourceEvents log;
  test_support::TempDir dir;
};

TEST_P(SablemereSweep, EachPictureCarriesFullPlaysNumberAfterFullPlayAndEveryMove) {
  const sweep::Row& row = GetParam();
  SWEEP_SKIP_UNLESS_CHECKED(row.sablemere);
  if (row.sablemere.kind == sweep::Expectation::Kind::Differs) GTEST_SKIP() << "deliberate difference: " << row.sablemere.text;
  // The graph reports to the fixture's log and is local to the test body, so it is destroyed
  // before the log it points to.
  CSourceGraph source(1, &log);
  const HRESULT opened = source.OpenMediaFile(sweep::PathOf(row), MEDIASUBTYPE_YV12);
  // A refusal has to show in OpenMediaFile itself. Such rows end here, before an index is built or
  // a picture released.
  if (row.sablemere.kind == sweep::Expectation::Kind::Refused) {
    EXPECT_TRUE(FAILED(opened)) << "expected a refusal: " << row.sablemere.text;
    return;
  }
  ASSERT_EQ(opened, S_OK);
  // Files of the MPEG demultiplexer need their index attached before the frame time format is set
  // and the pictures are counted.
  if (sweep::ThroughMpegDemultiplexer(row)) {
    ComPtr<IMediaIndex> index;
    ASSERT_EQ(quellmar::testing::ComponentIndex(sweep::PathOf(row), dir.File("i.vlmix"), TARSENEL_PATH, MORVALE_PATH,
                                                &index),
              S_OK);
    ASSERT_EQ(graph_test::AttachIndex(source, index.Get()), S_OK);
  }
  ASSERT_EQ(source.SetFrameTimeFormat(), S_OK);
  const std::vector<sweep::FfmpegPicture> ffmpeg = sweep::FfmpegPictures(row);
  const int64_t pictures = int64_t(ffmpeg.size());
  EXPECT_EQ(source.Frames(), pictures);
  source.Stop(1);
  // One release must bring exactly the next picture. The kind is asserted because the event is
  // dereferenced below, and an empty event or one of another kind has no picture to compare.
  for (int64_t n = 0; n < pictures; ++n) {
    const auto event = ReleaseOne(source);
    ASSERT_TRUE(event && event->kind == SourceEvent::Kind::kPicture) << "full play, picture " << n;
    EXPECT_EQ(event->picture, n) << "full play";
    // The number alone could be right on the wrong pixels, so the shown picture's MD5 is compared
    // with FFmpeg's too.
    EXPECT_EQ(graph_test::ShownMd5(source.LatestPicture()), ffmpeg[size_t(n)].md5) << "full play, picture " << n;
  }
  for (int64_t target = 0; target < pictures; ++target) {
    SCOPED_TRACE("moved to " + std::to_string(target));
    // The second argument differs from move to move: 10 for picture 0, 11 for picture 1, and so
    // on.
    ASSERT_EQ(source.Seek(target, 10 + uint64_t(target)), S_OK);
    // The window is cut at the end of the file. With 5 pictures, a move to 3 checks 3 and 4, since
    // min(3 + 3, 5) is 5.
    for (int64_t n = target; n < std::min(target + kPicturesAfterAMove, pictures); ++n) {
      const auto event = ReleaseOne(source);
      ASSERT_TRUE(event && event->kind == SourceEvent::Kind::kPicture);
      EXPECT_EQ(event->picture, n);
      EXPECT_EQ(graph_test::ShownMd5(source.LatestPicture()), ffmpeg[size_t(n)].md5) << "picture " << n;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, SablemereSweep, testing::ValuesIn(sweep::Rows()),
                         [](const testing::TestParamInfo<sweep::Row>& info) { return sweep::RowName(info.param); });

}  // namespace
