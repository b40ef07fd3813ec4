// The track parser on FFmpeg-made files: the index holds every packet
// FFmpeg reads from the indexed tracks, with FFmpeg's sizes and offsets;
// video samples get FFmpeg's picture types; the right tracks get pins.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "mp4demux/boxes/mp4_four_cc.h"
#include "mp4demux/mp4_refusals.h"
#include "mp4demux/mp4_frame_kind.h"
#include "mp4demux/tests/demux_harness.h"
#include "mp4demux/tests/ffprobe_oracles.h"
#include "tests/support/mp4_builder.h"
#include "tests/support/test_data.h"

namespace mp4demux {
namespace {

using namespace testing;

std::string FixtureName(const ::testing::TestParamInfo<const char*>& info) {
  return test_support::FixtureTestName(info.param);
}

// Tracks FFmpeg reads that the index leaves out: not video or sound, or
// big-endian PCM.
std::set<int32_t> UnindexedTracks(const std::string& fixture) {
  std::set<int32_t> out;
  for (const OracleStream& s : Streams(fixture))
    if ((s.codecType != "video" && s.codecType != "audio") || s.codecName == "pcm_s16be") out.insert(s.trackID);
  return out;
}

class IndexAgainstFFmpeg : public ::testing::TestWithParam<const char*> {};

TEST_P(IndexAgainstFFmpeg, HoldsEveryPacketOfItsTracksWithItsSizeAndOffset) {
  const std::string fixture = GetParam();
  auto file = ParseFixture(fixture);
  ASSERT_EQ(file->result, S_OK);
  const std::set<int32_t> unindexed = UnindexedTracks(fixture);
  std::map<uint64_t, std::pair<int32_t, uint32_t>> expected;  // pos -> track, size
  for (const OraclePacket& p : Packets(fixture))
    if (!unindexed.contains(p.trackID)) expected[p.pos] = {p.trackID, p.size};
  std::map<uint64_t, std::pair<int32_t, uint32_t>> indexed;
  for (const auto& [offset, r] : file->parser.GetSamplesTable().GetSamples())
    indexed[offset] = {r->trackID, r->size};
  EXPECT_EQ(indexed, expected);
}

TEST_P(IndexAgainstFFmpeg, TypesEveryVideoSampleAsFFmpegDecodesIt) {
  const std::string fixture = GetParam();
  auto file = ParseFixture(fixture);
  ASSERT_EQ(file->result, S_OK);
  std::map<uint64_t, char> ffmpeg;
  for (const OracleFrame& f : Frames(fixture)) ffmpeg[f.pos] = f.pictType;
  int checked = 0;
  for (const auto& [offset, r] : file->parser.GetSamplesTable().GetSamples()) {
    if (r->handler != FourCC("vide")) continue;
    const uint32_t format = file->parser.GetMovie()->GetTrack(r->trackID)->GetSampleDescription(1)->format;
    if (format == FourCC("mj2c") || format == FourCC("mjp2")) continue;
    ASSERT_TRUE(ffmpeg.contains(offset)) << offset;
    static const std::map<char, int32_t> kKinds = {{'I', FrameKind_I}, {'P', FrameKind_P}, {'B', FrameKind_B}};
    EXPECT_EQ(r->frameKind, kKinds.at(ffmpeg[offset])) << "sample " << r->number << " of track " << r->trackID;
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

const char* const kFixtures[] = {"h264_aac.mp4",  "mpeg4_mp2.mp4",  "h263_aac.3gp", "version1.mp4",
                                 "h264_interlaced.mp4", "h264_sar43.mp4", "hint.mp4", "psp.mp4",
                                 "h264_ac3.mp4",  "h264_text.mp4",  "mpeg4_twos.mov", "mpeg4_aac.mov",
                                 "h264_mp3.mp4",  "two_video.mp4",  "h264_444.mp4",   "xvid.mp4",
                                 "h264_timescale2e9.mp4"};
INSTANTIATE_TEST_SUITE_P(Mp4, IndexAgainstFFmpeg, ::testing::ValuesIn(kFixtures), FixtureName);

struct PinCase {
  const char* fixture;
  HRESULT result;
  std::vector<std::pair<std::string, int32_t>> pins;  // name, track ID
};

class OutputTracks : public ::testing::TestWithParam<PinCase> {};

TEST_P(OutputTracks, AreTheVideoAndSoundTracksADecoderCanTake) {
  auto file = ParseFixture(GetParam().fixture);
  EXPECT_EQ(file->result, GetParam().result);
  std::vector<std::pair<std::string, int32_t>> pins;
  for (const MP4OutputTrack& t : file->parser.GetOutputTracks()) pins.emplace_back(t.name, t.trackID);
  EXPECT_EQ(pins, GetParam().pins);
}

const PinCase kPinCases[] = {
    {"h264_aac.mp4", S_OK, {{"Video Output 0", 1}, {"Audio Output 0", 2}}},
    {"mpeg4_mp2.mp4", S_OK, {{"Video Output 0", 1}, {"Audio Output 0", 2}}},
    {"h263_aac.3gp", S_OK, {{"Video Output 0", 1}, {"Audio Output 0", 2}}},
    // Hint tracks are neither indexed nor given pins.
    {"hint.mp4", S_OK, {{"Video Output 0", 1}, {"Audio Output 0", 2}}},
    // AC-3, timed text and big-endian PCM have no pin; the video keeps its.
    {"h264_ac3.mp4", S_OK, {{"Video Output 0", 1}}},
    {"h264_text.mp4", S_OK, {{"Video Output 0", 1}}},
    {"mpeg4_twos.mov", S_OK, {{"Video Output 0", 1}}},
    {"two_video.mp4", S_OK, {{"Video Output 0", 1}, {"Video Output 1", 2}}},
    // An empty movie box (the samples are in fragments) is refused as
    // fragmented; a movie-last file cut in its media data as cut.
    {"fragmented.mp4", MP4_E_FRAGMENTED, {}},
    {"cut_before_movie.mp4", MP4_E_NO_MOVIE, {}},
};
INSTANTIATE_TEST_SUITE_P(Mp4, OutputTracks, ::testing::ValuesIn(kPinCases),
                         [](const ::testing::TestParamInfo<PinCase>& info) {
                           return test_support::FixtureTestName(info.param.fixture);
                         });

// The composition shift keeps whole frames whole: at a time scale of 2*10^9
// and 30000/1001 pictures a second the first offset is one unit short of
// two durations, and every picture still comes at FFmpeg's time (FFmpeg
// takes the edit list, which names that same offset).
TEST(TrackParser, ShiftsCompositionTimesByWholeFramesRoundedToNearest) {
  const std::string fixture = "h264_timescale2e9.mp4";
  auto file = ParseFixture(fixture);
  ASSERT_EQ(file->result, S_OK);
  std::map<uint64_t, int64_t> pts;
  for (const OraclePacket& p : Packets(fixture)) pts[p.pos] = p.pts;
  const double timescale = file->parser.GetMovie()->GetTrack(1)->GetTimescale();
  ASSERT_EQ(timescale, 2e9);
  size_t checked = 0;
  for (const auto& [offset, r] : file->parser.GetSamplesTable().GetSamples()) {
    ASSERT_TRUE(pts.contains(offset));
    const double ours = (r->decodeStart + r->compositionOffset) * 1e7;
    EXPECT_NEAR(ours, static_cast<double>(pts[offset]) * 1e7 / timescale, 1.0) << "sample " << r->number;
    ++checked;
  }
  EXPECT_EQ(checked, pts.size());
}

// A track left without samples gets no pin; the others keep theirs. A
// movie with no sample at all is refused, as a fragmented file is.
struct EmptyTrackCase {
  const char* name;
  const char* fixture;
  std::vector<size_t> emptied;  // tracks, from 0
  HRESULT result;
  std::vector<std::pair<std::string, int32_t>> pins;
};

class EmptyTracks : public ::testing::TestWithParam<EmptyTrackCase> {};

TEST_P(EmptyTracks, GetNoPinAndLeaveTheOthersTheirSamples) {
  const EmptyTrackCase& c = GetParam();
  test_support::Bytes bytes = test_support::ReadTestData(std::string("mp4demux/") + c.fixture);
  for (size_t track : c.emptied) bytes = test_support::EmptyTrack(bytes, track);
  auto file = Parse(bytes);
  EXPECT_EQ(file->result, c.result);
  std::vector<std::pair<std::string, int32_t>> pins;
  for (const MP4OutputTrack& t : file->parser.GetOutputTracks()) pins.emplace_back(t.name, t.trackID);
  EXPECT_EQ(pins, c.pins);
  if (FAILED(c.result)) return;
  // The other tracks' samples are all indexed, as in the whole file.
  std::set<int32_t> emptiedIds;
  for (size_t track : c.emptied) emptiedIds.insert(int32_t(track + 1));
  std::map<uint64_t, int32_t> expected, indexed;
  const std::set<int32_t> unindexed = UnindexedTracks(c.fixture);
  for (const OraclePacket& p : Packets(c.fixture))
    if (!unindexed.contains(p.trackID) && !emptiedIds.contains(p.trackID)) expected[p.pos] = p.trackID;
  for (const auto& [offset, r] : file->parser.GetSamplesTable().GetSamples()) indexed[offset] = r->trackID;
  EXPECT_EQ(indexed, expected);
}

const EmptyTrackCase kEmptyTracks[] = {
    {"Sound", "h264_aac.mp4", {1}, S_OK, {{"Video Output 0", 1}}},
    {"Video", "h264_aac.mp4", {0}, S_OK, {{"Audio Output 0", 2}}},
    {"Subtitles", "h264_text.mp4", {1}, S_OK, {{"Video Output 0", 1}}},
    {"Every", "h264_aac.mp4", {0, 1}, E_FAIL, {}},
};
INSTANTIATE_TEST_SUITE_P(Mp4, EmptyTracks, ::testing::ValuesIn(kEmptyTracks),
                         [](const auto& info) { return std::string(info.param.name); });

// Whole files around the boxes of a real one.
using test_support::Box;
using test_support::Bytes;
using test_support::Cat;
using test_support::FindBox;

Bytes Slice(const Bytes& file, const test_support::FoundBox& box) {
  return Bytes(file.begin() + static_cast<ptrdiff_t>(box.offset),
               file.begin() + static_cast<ptrdiff_t>(box.offset + box.size));
}

struct FileCase {
  const char* name;
  std::function<Bytes(const Bytes&)> make;
  HRESULT result;
};

class WholeFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(WholeFile, ParsesOrFailsAsItsBoxesSay) {
  const Bytes real = test_support::ReadTestData("mp4demux/mpeg4_mp2.mp4");  // movie box first
  auto file = Parse(GetParam().make(real));
  EXPECT_EQ(file->result, GetParam().result);
}

const FileCase kFileCases[] = {
    {"AsWritten", [](const Bytes& f) { return f; }, S_OK},
    {"TrailingGarbage", [](const Bytes& f) { return Cat({f, Bytes(40, 0xAB)}); }, S_OK},
    {"NoMovieBox",
     [](const Bytes& f) { return Cat({Slice(f, FindBox(f, {"ftyp"})), Slice(f, FindBox(f, {"mdat"}))}); }, E_FAIL},
    // The data box claims more bytes than the file holds, and so do the
    // sample tables: a file cut short, refused for that.
    {"MediaDataPastTheEnd", [](const Bytes& f) { return Bytes(f.begin(), f.end() - 100); }, MP4_E_FILE_CUT},
    // The movie box claims more bytes than the file holds: a file cut
    // inside it, movie first or movie last, refused as cut short.
    {"MovieFirstCutInsideItsMovieBox",
     [](const Bytes& f) {
       const test_support::FoundBox moov = FindBox(f, {"moov"});
       return Bytes(f.begin(), f.begin() + static_cast<ptrdiff_t>(moov.offset + moov.size / 2));
     },
     MP4_E_MOVIE_CUT},
    {"MovieLastCutInsideItsMovieBox",
     [](const Bytes& f) {
       const Bytes last =
           Cat({Slice(f, FindBox(f, {"ftyp"})), Slice(f, FindBox(f, {"mdat"})), Slice(f, FindBox(f, {"moov"}))});
       return Bytes(last.begin(), last.end() - 600);
     },
     MP4_E_MOVIE_CUT},
};
INSTANTIATE_TEST_SUITE_P(Mp4, WholeFile, ::testing::ValuesIn(kFileCases),
                         [](const ::testing::TestParamInfo<FileCase>& info) { return info.param.name; });

// A second movie box replaces the first: here one without tracks.
TEST(TrackParser, KeepsTheLastMovieBox) {
  const Bytes real = test_support::ReadTestData("mp4demux/mpeg4_mp2.mp4");
  const Bytes empty = Box("moov", test_support::FullBox("mvhd", 0, 0, Bytes(96, 0)));
  auto file = Parse(Cat({real, empty, Bytes(64, 0)}));
  EXPECT_EQ(file->result, E_FAIL);
  ASSERT_NE(file->parser.GetMovie(), nullptr);
  EXPECT_TRUE(file->parser.GetMovie()->GetTracks().empty());
}

// Every sample's times: durations as products with the reciprocal, decode
// starts as running sums, the file's duration until its last shown sample
// ends (the edits take the AAC priming frame away from the sound).
TEST(TrackParser, TimesSamplesFromTheirTrackTimescale) {
  auto file = ParseFixture("h263_aac.3gp");
  ASSERT_EQ(file->result, S_OK);
  double end = 0;
  std::map<int32_t, double> next;
  for (const auto& [offset, r] : file->parser.GetSamplesTable().GetSamples()) {
    EXPECT_DOUBLE_EQ(r->decodeStart, next[r->trackID]) << r->number;
    EXPECT_DOUBLE_EQ(r->decodeEnd, r->decodeStart + r->duration);
    next[r->trackID] = r->decodeEnd;
    if (!r->preroll) end = std::max(end, r->decodeEnd + r->compositionOffset);
  }
  EXPECT_EQ(file->parser.GetDuration(), static_cast<int64_t>(end * 10'000'000.0));
  EXPECT_GT(file->parser.GetDuration(), 19'000'000);
}

}  // namespace
}  // namespace mp4demux
