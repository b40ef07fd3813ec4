// Interlaced MPEG-4 whose source lost frames (the B-VOPs after a loss lie
// two frames from their past reference, later ones one frame), in MP4
// through Dunmarrow and in AVI through the AVI splitter, then the decoder
// filter: full play shows as many pictures as FFmpeg (the B-VOPs it leaves
// out for their field distances are left out), the pictures the engine
// decodes from the same VOPs as an elementary stream (or FFmpeg's of the
// file), and after a seek to picture N the pictures are full play's from N
// on, at their times from N's.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "mpeg4dec/engine/tests/reference_decoding.h"
#include "mpeg4dec/filter/tests/full_play_seeks.h"
#include "mpeg4dec/filter/tests/mp4_decoding_graph.h"
#include "outside/avisplitter/tests/avi_graph.h"
#include "tests/support/test_data.h"

namespace {

using avisplitter::testing::AviGraph;
using mpeg4dec_test::ExpectSeeksAgreeWithFullPlay;
using mpeg4dec_test::ShownPicture;
using mpeg4dec_test::ShownPictures;

constexpr int kWaitMs = 20000;
constexpr REFERENCE_TIME kAviFrame = 400'000;  // 25 frames a second

// The engine's pictures of the same VOPs as an elementary stream.
std::vector<std::string> ElementaryStreamPictures(const std::string& file) {
  std::vector<std::string> md5s;
  for (const auto& p : mpeg4dec_test::DecodeWithEngine(test_support::ReadTestData(file), 1))
    md5s.push_back(mpeg4dec_test::PictureMd5(p));
  return md5s;
}

void ExpectFullPlay(const std::vector<ShownPicture>& full, const std::string& elementaryStream) {
  std::vector<std::string> md5s;
  for (const ShownPicture& s : full) md5s.push_back(s.md5);
  EXPECT_EQ(md5s, ElementaryStreamPictures(elementaryStream));
  for (size_t i = 1; i < full.size(); ++i) EXPECT_GT(full[i].start, full[i - 1].start) << "picture " << i;
}

size_t FfmpegPictureCount(const std::string& file) {
  return mpeg4dec_test::ReadFrameMd5Entries(test_support::TestDataPath(file + ".framemd5")).size();
}

// FFmpeg reads an MP4's configuration once, where an elementary stream
// takes each layer header afresh: the field period, and the B-VOPs shown,
// may differ from the same VOPs' as a stream. Full play shows FFmpeg's
// pictures of the file.
void ExpectFfmpegsPictures(const std::vector<ShownPicture>& full, const std::string& file) {
  std::vector<std::string> md5s, ffmpeg;
  for (const ShownPicture& s : full) md5s.push_back(s.md5);
  for (const auto& e : mpeg4dec_test::ReadFrameMd5Entries(test_support::TestDataPath(file + ".framemd5")))
    ffmpeg.push_back(e.hash);
  EXPECT_EQ(md5s, ffmpeg);
}

TEST(DroppedSourceFrameMp4, FullPlayShowsFfmpegsPicturesAndSeeksAgreeWithIt) {
  const std::string file = "m4d_field_drop_pal.mp4";
  mpeg4dec_test::Mp4DecodingGraph graph;
  ASSERT_EQ(graph.Open(test_support::TestDataPath(file)), S_OK);
  const ComPtr<IMediaSeeking> seeking = graph.FrameSeeking();
  ASSERT_TRUE(seeking);
  ASSERT_TRUE(graph.Run());
  ASSERT_TRUE(graph.Sink()->WaitForEndOfStream(kWaitMs));
  const std::vector<ShownPicture> full = ShownPictures(graph.Sink());
  ASSERT_EQ(full.size(), FfmpegPictureCount(file));
  ExpectFullPlay(full, "m4d_field_drop_pal.m4v");
  // Every picture FFmpeg shows is shown at its time.
  for (const auto& e : mpeg4dec_test::ReadFrameMd5Entries(test_support::TestDataPath(file + ".framemd5")))
    EXPECT_TRUE(std::any_of(full.begin(), full.end(),
                            [&](const ShownPicture& s) { return std::abs(double(s.start) - e.seconds * 1e7) <= 1; }))
        << "no picture at " << e.seconds << " s";
  // Dunmarrow counts pictures.
  ExpectSeeksAgreeWithFullPlay(graph.Sink(), seeking.Get(), full, [](size_t n) { return LONGLONG(n); });
}

TEST(DroppedSourceFrameAvi, FullPlayShowsFfmpegsPicturesAndSeeksAgreeWithIt) {
  const std::string file = "m4d_field_drop_pal.avi";
  AviGraph graph;
  ASSERT_EQ(graph.Open(test_support::TestDataPath(file)), S_OK);
  ASSERT_EQ(graph.RenderVideoThroughDecoder(), S_OK);
  const ComPtr<IMediaSeeking> seeking = graph.FrameSeekingAtSink();
  ASSERT_TRUE(seeking);
  ASSERT_TRUE(graph.Run());
  ASSERT_TRUE(graph.WaitForEndOfStream(kWaitMs));
  const std::vector<ShownPicture> full = ShownPictures(graph.Sink(0));
  ASSERT_EQ(full.size(), FfmpegPictureCount(file));
  ExpectFullPlay(full, "m4d_field_drop_pal.m4v");
  // The AVI splitter counts chunks, the empty ones of the lost frames too:
  // a picture's position is its time in frames.
  ExpectSeeksAgreeWithFullPlay(graph.Sink(0), seeking.Get(), full,
                               [&](size_t n) { return LONGLONG(full[n].start / kAviFrame); });
}

// Captures that dropped frames inside a group, with two and three B-VOPs:
// after a seek the decoder reads the VOPs from the group before the
// target's (the past reference of the layer's first B-VOP, which sets the
// field period), so field direct macroblocks count their distances in the
// same frame period and the same B-VOPs are left out.
struct InterlacedCase {
  const char* stream;  // without extension: .m4v, .mp4 and .avi of one encode
  double aviFrame;     // 100 ns
};

class InterlacedDrops : public testing::TestWithParam<InterlacedCase> {};

TEST_P(InterlacedDrops, SeeksInAviAndMp4AgreeWithFullPlay) {
  const std::string stream = GetParam().stream;
  {
    SCOPED_TRACE("MP4");
    mpeg4dec_test::Mp4DecodingGraph graph;
    ASSERT_EQ(graph.Open(test_support::TestDataPath(stream + ".mp4")), S_OK);
    const ComPtr<IMediaSeeking> seeking = graph.FrameSeeking();
    ASSERT_TRUE(seeking);
    ASSERT_TRUE(graph.Run());
    ASSERT_TRUE(graph.Sink()->WaitForEndOfStream(kWaitMs));
    const std::vector<ShownPicture> full = ShownPictures(graph.Sink());
    ExpectFfmpegsPictures(full, stream + ".mp4");
    ExpectSeeksAgreeWithFullPlay(graph.Sink(), seeking.Get(), full, [](size_t n) { return LONGLONG(n); });
  }
  SCOPED_TRACE("AVI");
  AviGraph graph;
  ASSERT_EQ(graph.Open(test_support::TestDataPath(stream + ".avi")), S_OK);
  ASSERT_EQ(graph.RenderVideoThroughDecoder(), S_OK);
  const ComPtr<IMediaSeeking> seeking = graph.FrameSeekingAtSink();
  ASSERT_TRUE(seeking);
  ASSERT_TRUE(graph.Run());
  ASSERT_TRUE(graph.WaitForEndOfStream(kWaitMs));
  const std::vector<ShownPicture> full = ShownPictures(graph.Sink(0));
  ASSERT_EQ(full.size(), FfmpegPictureCount(stream + ".avi"));
  ExpectFullPlay(full, stream + ".m4v");
  const double frame = GetParam().aviFrame;
  ExpectSeeksAgreeWithFullPlay(graph.Sink(0), seeking.Get(), full,
                               [&](size_t n) { return LONGLONG(std::llround(double(full[n].start) / frame)); });
}

INSTANTIATE_TEST_SUITE_P(Streams, InterlacedDrops,
                         testing::Values(InterlacedCase{"m4d_ilace_drops_tff", 400'000.0},
                                         InterlacedCase{"m4d_ilace_drops_bff", 10'000'000.0 * 1001 / 30'000}),
                         [](const auto& info) { return test_support::FixtureTestName(info.param.stream); });

}  // namespace
