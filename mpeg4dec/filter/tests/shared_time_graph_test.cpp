// MPEG-4 Visual with B-VOPs in MP4 whose samples of no duration make two
// pictures share a time (a B/B pair and a P/B pair), through Dunmarrow and
// the decoder filter: full play shows ffmpeg's pictures at the times the
// file gives them, and after a seek to picture N the pictures are full
// play's from N on, at their times from N's.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "mpeg4dec/engine/tests/reference_decoding.h"
#include "mpeg4dec/filter/tests/mp4_decoding_graph.h"
#include "outside/avisplitter/tests/avi_graph.h"
#include "tests/support/test_data.h"

namespace {

constexpr int kWaitMs = 20000;
const char kFile[] = "mp4demux/zero_samples.mp4";
// The video track's time scale (ffprobe's time base 1/12800).
constexpr int64_t kTimeScale = 12800;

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

// The time the file gives each picture ffprobe shows, in 100 ns units: its
// sample's presentation time, found by the sample's place in the file.
std::vector<REFERENCE_TIME> FileTimes() {
  const std::string file = kFile;
  const auto packets = test_support::ReadCsv(file + ".packets.csv");
  const std::vector<std::string> pos = test_support::CsvColumn(packets, "pos");
  const std::vector<std::string> pts = test_support::CsvColumn(packets, "pts");
  std::map<std::string, int64_t> ptsAt;
  for (size_t i = 0; i < pos.size(); ++i) ptsAt[pos[i]] = std::stoll(pts[i]);
  std::vector<REFERENCE_TIME> times;
  for (const std::string& p : test_support::CsvColumn(test_support::ReadCsv(file + ".frames.csv"), "pkt_pos"))
    times.push_back(ptsAt.at(p) * 10'000'000 / kTimeScale);
  return times;
}

TEST(SharedTimeMp4, EveryPictureComesAtItsTimeAndSeeksAgreeWithFullPlay) {
  const auto ffmpeg = mpeg4dec_test::ReadFrameMd5Entries(test_support::TestDataPath(std::string(kFile) + ".framemd5"));
  mpeg4dec_test::Mp4DecodingGraph graph;
  ASSERT_EQ(graph.Open(test_support::TestDataPath(kFile)), S_OK);
  const ComPtr<IMediaSeeking> seeking = graph.FrameSeeking();
  ASSERT_TRUE(seeking);
  ASSERT_TRUE(graph.Run());
  ASSERT_TRUE(graph.Sink()->WaitForEndOfStream(kWaitMs));
  const std::vector<Shown> full = Pictures(graph.Sink());
  const std::vector<REFERENCE_TIME> times = FileTimes();
  ASSERT_EQ(full.size(), ffmpeg.size());
  ASSERT_EQ(full.size(), times.size());
  for (size_t i = 0; i < full.size(); ++i) {
    EXPECT_EQ(full[i].md5, ffmpeg[i].hash) << "picture " << i;
    EXPECT_NEAR(full[i].start, times[i], 1) << "picture " << i;
  }
  // Dunmarrow counts pictures, those that share a time each on its own.
  for (size_t n = 0; n < full.size(); ++n) {
    SCOPED_TRACE("picture " + std::to_string(n));
    graph.Sink()->Clear();
    LONGLONG frame = LONGLONG(n);
    ASSERT_EQ(seeking->SetPositions(&frame, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    ASSERT_TRUE(graph.Sink()->WaitForEndOfStream(kWaitMs));
    const std::vector<Shown> shown = Pictures(graph.Sink());
    ASSERT_EQ(shown.size(), full.size() - n);
    for (size_t k = 0; k < shown.size(); ++k) {
      EXPECT_EQ(shown[k].md5, full[n + k].md5) << "picture " << n + k;
      EXPECT_NEAR(shown[k].start, full[n + k].start - full[n].start, 1) << "picture " << n + k;
    }
  }
}

}  // namespace
