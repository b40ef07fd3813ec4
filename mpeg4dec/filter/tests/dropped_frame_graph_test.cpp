// Interlaced MPEG-4 whose source lost frames (the B-VOPs after a loss lie
// two frames from their past reference, later ones one frame), in MP4
// through Dunmarrow and in AVI through the AVI splitter, then the decoder
// filter: full play shows every VOP, the pictures the engine decodes from
// the same VOPs as an elementary stream, and after a seek to picture N the
// pictures are full play's from N on, at their times from N's.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "mpeg4dec/engine/tests/reference_decoding.h"
#include "mpeg4dec/filter/tests/mp4_decoding_graph.h"
#include "outside/avisplitter/tests/avi_graph.h"
#include "tests/support/test_data.h"

namespace {

using avisplitter::testing::AviGraph;

constexpr int kWaitMs = 20000;
constexpr REFERENCE_TIME kAviFrame = 400'000;  // 25 frames a second

struct Shown {
  REFERENCE_TIME start = 0;
  std::string md5;
};

std::vector<Shown> Pictures(dshow_test::CaptureSink* sink) {
  std::vector<Shown> shown;
  for (const auto& s : sink->Samples())
    shown.push_back({s.start, avisplitter::testing::PictureMd5(s, sink->Input()->CurrentMediaType())});
  return shown;
}

// The engine's pictures of the same VOPs as an elementary stream.
std::vector<std::string> ElementaryStreamPictures(const std::string& file) {
  std::vector<std::string> md5s;
  for (const auto& p : mpeg4dec_test::DecodeWithEngine(test_support::ReadTestData(file), 1))
    md5s.push_back(mpeg4dec_test::PictureMd5(p));
  return md5s;
}

void ExpectFullPlay(const std::vector<Shown>& full, const std::string& elementaryStream) {
  std::vector<std::string> md5s;
  for (const Shown& s : full) md5s.push_back(s.md5);
  EXPECT_EQ(md5s, ElementaryStreamPictures(elementaryStream));
  for (size_t i = 1; i < full.size(); ++i) EXPECT_GT(full[i].start, full[i - 1].start) << "picture " << i;
}

// Seeks to every picture of full play in turn, at the frame position
// `position` gives for picture n: the pictures from n on come, their times
// counted from n's (to the 100 ns a container's time scale may round).
template <class Position>
void ExpectSeeksAgreeWithFullPlay(dshow_test::CaptureSink* sink, IMediaSeeking* seeking,
                                  const std::vector<Shown>& full, Position position) {
  for (size_t n = 0; n < full.size(); ++n) {
    SCOPED_TRACE("picture " + std::to_string(n));
    sink->Clear();
    LONGLONG frame = position(n);
    ASSERT_EQ(seeking->SetPositions(&frame, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    ASSERT_TRUE(sink->WaitForEndOfStream(kWaitMs));
    const std::vector<Shown> shown = Pictures(sink);
    ASSERT_EQ(shown.size(), full.size() - n);
    for (size_t k = 0; k < shown.size(); ++k) {
      EXPECT_EQ(shown[k].md5, full[n + k].md5) << "picture " << n + k;
      EXPECT_NEAR(shown[k].start, full[n + k].start - full[n].start, 1) << "picture " << n + k;
    }
  }
}

TEST(DroppedSourceFrameMp4, FullPlayShowsEveryVopAndSeeksAgreeWithIt) {
  const std::string file = "m4d_field_drop_pal.mp4";
  mpeg4dec_test::Mp4DecodingGraph graph;
  ASSERT_EQ(graph.Open(test_support::TestDataPath(file)), S_OK);
  const ComPtr<IMediaSeeking> seeking = graph.FrameSeeking();
  ASSERT_TRUE(seeking);
  ASSERT_TRUE(graph.Run());
  ASSERT_TRUE(graph.Sink()->WaitForEndOfStream(kWaitMs));
  const std::vector<Shown> full = Pictures(graph.Sink());
  ASSERT_EQ(full.size(), test_support::ReadCsv(file + ".packets.csv").size() - 1);
  ExpectFullPlay(full, "m4d_field_drop_pal.m4v");
  // Every picture FFmpeg shows is shown at its time.
  for (const auto& e : mpeg4dec_test::ReadFrameMd5Entries(test_support::TestDataPath(file + ".framemd5")))
    EXPECT_TRUE(std::any_of(full.begin(), full.end(),
                            [&](const Shown& s) { return std::abs(double(s.start) - e.seconds * 1e7) <= 1; }))
        << "no picture at " << e.seconds << " s";
  // Dunmarrow counts pictures.
  ExpectSeeksAgreeWithFullPlay(graph.Sink(), seeking.Get(), full, [](size_t n) { return LONGLONG(n); });
}

TEST(DroppedSourceFrameAvi, FullPlayShowsEveryVopAndSeeksAgreeWithIt) {
  const std::string file = "m4d_field_drop_pal.avi";
  AviGraph graph;
  ASSERT_EQ(graph.Open(test_support::TestDataPath(file)), S_OK);
  ASSERT_EQ(graph.RenderVideoThroughDecoder(), S_OK);
  const ComPtr<IMediaSeeking> seeking = graph.FrameSeekingAtSink();
  ASSERT_TRUE(seeking);
  ASSERT_TRUE(graph.Run());
  ASSERT_TRUE(graph.WaitForEndOfStream(kWaitMs));
  const std::vector<Shown> full = Pictures(graph.Sink(0));
  ASSERT_EQ(full.size(), test_support::ReadCsv(file + ".avipackets.csv").size() - 1);
  ExpectFullPlay(full, "m4d_field_drop_pal.m4v");
  // The AVI splitter counts chunks, the empty ones of the lost frames too:
  // a picture's position is its time in frames.
  ExpectSeeksAgreeWithFullPlay(graph.Sink(0), seeking.Get(), full,
                               [&](size_t n) { return LONGLONG(full[n].start / kAviFrame); });
}

}  // namespace
