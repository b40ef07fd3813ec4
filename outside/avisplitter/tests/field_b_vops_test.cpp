// Interlaced MPEG-4 in AVI whose source lost frames: the chunks of the
// B-VOPs the decoder leaves out for their field distances show nothing, so
// the chunks that show a picture are as many as FFmpeg's pictures, and
// their places are the frame positions that show none, with the empty
// chunks'.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "outside/avifile/avi_file.h"
#include "outside/avisplitter/avi_tracks.h"
#include "tests/support/test_data.h"

namespace {

// The pictures of FILE.framemd5 (FFmpeg's): its lines that are no comment.
size_t FfmpegPictures(const std::string& file) {
  const std::vector<uint8_t> bytes = test_support::ReadTestData(file + (file.starts_with("sweep/") ? ".default.framemd5" : ".framemd5"));
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  size_t pictures = 0;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') ++pictures;
  return pictures;
}

struct AviCase {
  const char* file;
  size_t leftOut;  // B-VOPs FFmpeg shows nothing for
};
void PrintTo(const AviCase& c, std::ostream* os) { *os << c.file; }

class InterlacedAvi : public testing::TestWithParam<AviCase> {};

TEST_P(InterlacedAvi, ChunksShowingAPictureAreFfmpegsPictures) {
  const std::string file = GetParam().file;
  avifile::AviFile avi;
  ASSERT_EQ(avi.Open(test_support::TestDataPath(file)), S_OK);
  avisplitter::AviTracks tracks;
  ASSERT_TRUE(tracks.Build(avi));
  const avisplitter::AviTrack* video = tracks.Video();
  ASSERT_NE(video, nullptr);
  const auto& samples = avi.Stream(video->stream).samples;
  ASSERT_EQ(video->leftOut.size(), samples.size());
  size_t showing = 0, left = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    if (samples[i].size == 0) continue;
    if (!video->leftOut[i]) {
      ++showing;
      continue;
    }
    ++left;
    EXPECT_TRUE(std::binary_search(video->dropped.begin(), video->dropped.end(), int64_t(video->display[i])))
        << "chunk " << i;
  }
  const size_t ffmpeg = FfmpegPictures(file);
  EXPECT_EQ(showing, ffmpeg);
  EXPECT_EQ(video->dropped.size(), video->frames - ffmpeg);
  EXPECT_EQ(left, GetParam().leftOut);
}

INSTANTIATE_TEST_SUITE_P(Files, InterlacedAvi,
                         // Interlaced, one and two B-VOPs, at 25 and 29.97 pictures/s; a
                         // progressive stream with drops leaves none out.
                         testing::Values(AviCase{"sweep/mpeg4b1_ilace.avi", 4}, AviCase{"sweep/mpeg4_ilace.avi", 0},
                                         AviCase{"m4d_ilace_drops_bff.avi", 3}, AviCase{"m4d_ilace_drops_tff.avi", 0},
                                         AviCase{"m4d_field_drop_pal.avi", 3}, AviCase{"sweep/mpeg4_every4_3k0.avi", 0}),
                         [](const auto& info) { return test_support::FixtureTestName(info.param.file); });

}  // namespace
