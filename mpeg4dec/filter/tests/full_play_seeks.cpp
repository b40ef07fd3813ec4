/*
 * Turns a sink's captured samples into start times and picture hashes, then replays the stream
 * from every picture and compares each replay with the tail of the full play.
 */
#include "mpeg4dec/filter/tests/full_play_seeks.h"

#include <gtest/gtest.h>

#include "outside/avisplitter/tests/avi_graph.h"

namespace mpeg4dec_test {
namespace {

constexpr int kWaitMs = 20000;

}  // namespace

std::vector<ShownPicture> ShownPictures(dshow_test::CaptureSink* sink) {
  std::vector<ShownPicture> shown;
  for (const auto& s : sink->Samples())
    shown.push_back({s.start, avisplitter::testing::PictureMd5(s, sink->Input()->CurrentMediaType())});
  return shown;
}

void ExpectSeeksAgreeWithFullPlay(dshow_test::CaptureSink* sink, IMediaSeeking* seeking,
                                  const std::vector<ShownPicture>& full,
                                  const std::function<LONGLONG(size_t)>& position) {
  for (size_t n = 0; n < full.size(); ++n) {
    SCOPED_TRACE("picture " + std::to_string(n));
    sink->Clear();
    LONGLONG frame = position(n);
    ASSERT_EQ(seeking->SetPositions(&frame, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    ASSERT_TRUE(sink->WaitForEndOfStream(kWaitMs));
    const std::vector<ShownPicture> shown = ShownPictures(sink);
    // Fatal on a mismatch, because the loop below indexes full[n + k] and a surplus picture would
    // run past its end.
    ASSERT_EQ(shown.size(), full.size() - n);
    for (size_t k = 0; k < shown.size(); ++k) {
      EXPECT_EQ(shown[k].md5, full[n + k].md5) << "picture " << n + k;
      // Times restart at the seek target: if full play had 0, 400000 and 800000, a seek to picture
      // 1 must show 0 and 400000.
      EXPECT_NEAR(shown[k].start, full[n + k].start - full[n].start, 2) << "picture " << n + k;
    }
  }
}

}  // namespace mpeg4dec_test
