// The frame list the main program reads, against FFmpeg's decoding of the
// same files, and its own iterator: repeated calls and calls while the file
// is delivered list the same frames and leave the delivery alone.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "mp4demux/boxes/mp4_four_cc.h"
#include "mp4demux/mp4_frame_kind.h"
#include "mp4demux/mp4_frame_list.h"
#include "mp4demux/tests/demux_harness.h"
#include "mp4demux/tests/ffprobe_oracles.h"
#include "tests/support/mp4_builder.h"
#include "tests/support/test_data.h"

namespace mp4demux {
namespace {

using namespace testing;

std::vector<MP4FrameInfo> List(CMP4FrameList& analyzer) {
  uint64_t count = 0;
  EXPECT_EQ(analyzer.BuildFrameList(&count), S_OK);
  std::vector<MP4FrameInfo> frames(count);
  for (uint64_t i = 0; i < count; ++i) EXPECT_EQ(analyzer.GetFrameInfo(static_cast<int64_t>(i), &frames[i]), S_OK);
  return frames;
}

// The frames in the order of their display numbers; empty unless the
// numbers are 1 to the count, each once.
std::vector<MP4FrameInfo> ByDisplayNumber(const std::vector<MP4FrameInfo>& frames) {
  std::vector<MP4FrameInfo> byNumber(frames.size());
  std::vector<bool> taken(frames.size());
  for (const MP4FrameInfo& f : frames) {
    if (f.displayNumber < 1 || size_t(f.displayNumber) > frames.size() || taken[size_t(f.displayNumber - 1)]) return {};
    taken[size_t(f.displayNumber - 1)] = true;
    byNumber[size_t(f.displayNumber - 1)] = f;
  }
  return byNumber;
}

class FrameListAgainstFFmpeg : public ::testing::TestWithParam<const char*> {};

TEST_P(FrameListAgainstFFmpeg, ListsEveryVideoFrameWithFFmpegsTypeAndDisplayPlace) {
  const std::string fixture = GetParam();
  auto file = ParseFixture(fixture);
  ASSERT_EQ(file->result, S_OK);
  CMP4FrameList analyzer(file->parser.GetSamplesTable());
  const std::vector<MP4FrameInfo> frames = List(analyzer);

  std::map<uint64_t, OracleFrame> decoded;
  for (const OracleFrame& f : Frames(fixture)) decoded[f.pos] = f;
  std::map<uint64_t, OraclePacket> packets;
  // The pictures FFmpeg shows: not those before the start the edits set.
  for (const OraclePacket& p : Packets(fixture))
    if (p.codecType == "video" && !p.discard) packets[p.pos] = p;
  ASSERT_EQ(frames.size(), packets.size());

  static const std::map<char, int32_t> kTypes = {{'I', FrameType_I}, {'P', FrameType_P}, {'B', FrameType_B}};
  // The key pictures the edits leave out are decoded before the first
  // picture listed.
  int32_t iFrames = 0;
  for (const OraclePacket& p : Packets(fixture))
    iFrames += p.codecType == "video" && p.discard && p.key;
  for (const MP4FrameInfo& f : frames) {
    const auto at = static_cast<uint64_t>(f.offset);
    ASSERT_TRUE(decoded.contains(at)) << at;
    SCOPED_TRACE("sample " + std::to_string(f.sampleNumber));
    EXPECT_EQ(f.frameType, kTypes.at(decoded[at].pictType));
    EXPECT_EQ(f.displayNumber, decoded[at].displayIndex + 1);
    EXPECT_EQ(f.size, static_cast<int32_t>(packets[at].size));
    // Shown when FFmpeg shows it, its track's edits applied.
    const double timescale = file->parser.GetMovie()->GetTrack(packets[at].trackID)->GetTimescale();
    EXPECT_NEAR(static_cast<double>(f.presentationTime), static_cast<double>(packets[at].pts) * 1e7 / timescale, 1.0);
    EXPECT_EQ(f.iFramesBefore, iFrames);
    iFrames += f.frameType == FrameType_I;
  }
}

// Not xvid.mp4: its B-VOPs come without composition offsets, so FFmpeg's
// packet times are decoding times (see ShownOrder below).
const char* const kSingleVideo[] = {"h264_aac.mp4",   "mpeg4_mp2.mp4", "h263_aac.3gp",  "version1.mp4",
                                    "h264_interlaced.mp4", "h264_sar43.mp4", "hint.mp4", "psp.mp4",
                                    "mpeg4_aac.mov",  "h264_444.mp4", "edit_delay.mp4", "edit_cut.mp4",
                                    "cut_later_i.mp4", "cut_later_i_mpeg4.mp4", "h263.mov", "h263_upper.mov",
                                    "zero_sample.3gp", "zero_samples.mp4"};
INSTANTIATE_TEST_SUITE_P(Demux, FrameListAgainstFFmpeg, ::testing::ValuesIn(kSingleVideo),
                         [](const auto& info) { return test_support::FixtureTestName(info.param); });

// A file whose movie box holds its first fragment and whose movie
// fragments hold the rest: the list holds the pictures of the movie box as
// FFmpeg decodes them, and the parser counts the fragments it leaves
// unread (none in a file without fragments).
TEST(FrameList, HoldsThePicturesOfTheMovieBoxOfAFileFragmentedAfterIt) {
  const std::string fixture = "frag_keyframe.mp4";
  auto file = ParseFixture(fixture);
  ASSERT_EQ(file->result, S_OK);
  EXPECT_EQ(file->parser.GetUnreadFragments(), 3u);
  const uint64_t firstFragment = test_support::FindBox(file->bytes, {"moof"}).offset;
  ASSERT_GT(firstFragment, 0u);
  CMP4FrameList analyzer(file->parser.GetSamplesTable());
  const std::vector<MP4FrameInfo> frames = List(analyzer);

  std::map<uint64_t, OracleFrame> decoded;
  for (const OracleFrame& f : Frames(fixture)) decoded[f.pos] = f;
  size_t inMovie = 0;
  for (const OraclePacket& p : Packets(fixture)) inMovie += p.codecType == "video" && p.pos < firstFragment;
  EXPECT_EQ(inMovie, 25u);
  ASSERT_EQ(frames.size(), inMovie);
  static const std::map<char, int32_t> kTypes = {{'I', FrameType_I}, {'P', FrameType_P}, {'B', FrameType_B}};
  for (const MP4FrameInfo& f : frames) {
    const auto at = static_cast<uint64_t>(f.offset);
    ASSERT_LT(at, firstFragment);
    ASSERT_TRUE(decoded.contains(at)) << at;
    EXPECT_EQ(f.frameType, kTypes.at(decoded[at].pictType)) << at;
    EXPECT_EQ(f.displayNumber, decoded[at].displayIndex + 1) << at;
  }

  auto whole = ParseFixture("h264_aac.mp4");
  ASSERT_EQ(whole->result, S_OK);
  EXPECT_EQ(whole->parser.GetUnreadFragments(), 0u);
}

// Files whose pictures are shown in another order than their sample times
// say: B pictures without composition offsets (every sample stamped at its
// decoding time), and pictures that share a presentation time. The list
// numbers each picture where FFmpeg shows it; its times run in that order,
// as FFmpeg's do give or take one delay: the decoding time of the sample
// that makes FFmpeg put the picture out, the first picture's too (those
// drained at the end aside), where the file has no composition offsets,
// its presentation time where it has. (A packed
// MPEG-4 stream is in display order already; FFmpeg credits its pictures
// to other samples than the ones that hold their places, so it is checked
// through the decoder instead.)
struct ShownOrderCase {
  const char* fixture;
  const char* oracleTime;  // column of FILE.shown.csv
};

class ShownOrder : public ::testing::TestWithParam<ShownOrderCase> {};

TEST_P(ShownOrder, NumbersPicturesAsFfmpegShowsThemAndTimesThemInThatOrder) {
  const std::string fixture = GetParam().fixture;
  auto file = ParseFixture(fixture);
  ASSERT_EQ(file->result, S_OK);
  CMP4FrameList analyzer(file->parser.GetSamplesTable());
  const std::vector<MP4FrameInfo> frames = List(analyzer);
  const auto shown = test_support::ReadCsv("mp4demux/" + fixture + ".shown.csv");
  const std::vector<std::string> positions = test_support::CsvColumn(shown, "pkt_pos");
  const std::vector<std::string> times = test_support::CsvColumn(shown, GetParam().oracleTime);
  const std::vector<std::string> types = test_support::CsvColumn(shown, "pict_type");
  ASSERT_EQ(frames.size(), positions.size());

  const std::vector<MP4FrameInfo> byNumber = ByDisplayNumber(frames);
  ASSERT_EQ(byNumber.size(), frames.size()) << "display numbers 1 to the count, each once";
  const double timescale = file->parser.GetMovie()->GetTrack(1)->GetTimescale();
  const bool decodingTimes = std::string(GetParam().oracleTime) == "pkt_dts";
  std::optional<int64_t> delay;
  for (size_t n = 0; n < byNumber.size(); ++n) {
    SCOPED_TRACE("picture " + std::to_string(n));
    const MP4FrameInfo& f = byNumber[n];
    EXPECT_EQ(f.offset, std::stoll(positions[n]));
    EXPECT_EQ(f.frameType, (std::map<std::string, int32_t>{{"I", 0}, {"P", 1}, {"B", 2}}).at(types[n]));
    if (n > 0) {
      EXPECT_GE(f.presentationTime, byNumber[n - 1].presentationTime + (decodingTimes ? 1 : 0));
    }
    if (times[n].empty()) continue;
    const auto oracle = static_cast<int64_t>(std::llround(std::stod(times[n]) * 1e7 / timescale));
    if (!delay) delay = oracle - f.presentationTime;
    EXPECT_NEAR(static_cast<double>(f.presentationTime + *delay), static_cast<double>(oracle), 1.0);
  }
}

const ShownOrderCase kShownOrder[] = {
    {"nocts_mpeg4_bf2.mp4", "pkt_dts"},       {"nocts_mpeg4_bf1.mov", "pkt_dts"},
    {"nocts_xvid_bf1.mp4", "pkt_dts"},        {"nocts_xvid_bf2.3gp", "pkt_dts"},
    {"nocts_h264_bf2.mp4", "pkt_dts"},
    {"nocts_h264_pyramid.mov", "pkt_dts"},    {"shared_mpeg4_bf1.mov", "pts"},
    {"shared_h264_bf2.mp4", "pts"},           {"shared_jitter_h264.mp4", "pts"},
    {"shared_jitter_h264_bf3.3gp", "pts"},
};
INSTANTIATE_TEST_SUITE_P(Demux, ShownOrder, ::testing::ValuesIn(kShownOrder),
                         [](const auto& info) { return test_support::FixtureTestName(info.param.fixture); });

// A packed stream with one B picture between references: no sample holds
// a B picture of its own, and its first sample lasts two frames (the empty
// chunk libxvid leaves after its first picture). Each picture is shown when
// FFmpeg lets it out, the first too: one frame before the second.
TEST(FrameList, TimesAPackedStreamsPicturesWhenTheDecoderLetsThemOut) {
  const std::string fixture = "nocts_xvid_packed_bf1.mp4";
  auto file = ParseFixture(fixture);
  ASSERT_EQ(file->result, S_OK);
  CMP4FrameList analyzer(file->parser.GetSamplesTable());
  const std::vector<MP4FrameInfo> frames = List(analyzer);
  const auto shown = test_support::ReadCsv("mp4demux/" + fixture + ".shown.csv");
  const std::vector<std::string> releases = test_support::CsvColumn(shown, "pkt_dts");
  ASSERT_EQ(frames.size(), releases.size());
  const std::vector<MP4FrameInfo> byNumber = ByDisplayNumber(frames);
  ASSERT_EQ(byNumber.size(), frames.size()) << "display numbers 1 to the count, each once";
  std::vector<int64_t> times;
  for (const MP4FrameInfo& f : byNumber) times.push_back(f.presentationTime);
  const double timescale = file->parser.GetMovie()->GetTrack(1)->GetTimescale();
  for (size_t n = 0; n < releases.size(); ++n) {
    if (releases[n].empty()) continue;  // drained at the end
    const double release = (std::stod(releases[n]) - std::stod(releases[0])) * 1e7 / timescale;
    EXPECT_NEAR(static_cast<double>(times[n] - times[0]), release, 1.0) << "picture " << n;
  }
}

TEST(FrameList, IsTheSameOnARepeatedCall) {
  auto file = ParseFixture("h264_aac.mp4");
  ASSERT_EQ(file->result, S_OK);
  CMP4FrameList analyzer(file->parser.GetSamplesTable());
  const std::vector<MP4FrameInfo> first = List(analyzer);
  EXPECT_EQ(first.size(), 50u);
  EXPECT_TRUE(List(analyzer) == first);
}

// Listing between the buffers of a delivery neither changes the list nor
// what is delivered.
TEST(FrameList, LeavesARunningDeliveryAlone) {
  auto quiet = ParseFixture("h264_aac.mp4");
  Delivery undisturbed(*quiet);
  FeedInBuffersOf(undisturbed, 3000);

  auto file = ParseFixture("h264_aac.mp4");
  ASSERT_EQ(file->result, S_OK);
  CMP4FrameList analyzer(file->parser.GetSamplesTable());
  const std::vector<MP4FrameInfo> before = List(analyzer);
  Delivery delivery(*file);
  int lists = 0;
  Feed(delivery, [] { return 3000u; }, 0, [&] {
    EXPECT_TRUE(List(analyzer) == before);
    ++lists;
  });
  EXPECT_GT(lists, 5);
  EXPECT_EQ(delivery.Video()->Stream(), undisturbed.Video()->Stream());
  EXPECT_EQ(delivery.Audio()->Stream(), undisturbed.Audio()->Stream());
}

// Samples of no duration in files with composition offsets (the offsets
// after them then point back before pictures already shown) and pictures
// rounded to one time: each picture is numbered where FFmpeg shows it,
// two pictures of one file time get one time, and a picture whose file
// time runs back before the one shown ahead of it is listed at that one's
// time (decoders take a picture stamped before a seek's target for
// preroll). Without offsets (libxvid straight to MP4) the times follow
// the shown order too.
class SharedTimes : public ::testing::TestWithParam<const char*> {};

TEST_P(SharedTimes, NumbersPicturesAsFfmpegShowsThemAndNeverTimesOneBeforeThePictureAhead) {
  const std::string file = std::string("sweep/") + GetParam();
  auto parsed = Parse(test_support::ReadTestData(file));
  ASSERT_EQ(parsed->result, S_OK);
  CMP4FrameList analyzer(parsed->parser.GetSamplesTable());
  const std::vector<MP4FrameInfo> frames = List(analyzer);
  const auto shown = test_support::ReadCsv(file + ".pictures.csv");
  const std::vector<std::string> positions = test_support::CsvColumn(shown, "pkt_pos");
  const std::vector<std::string> types = test_support::CsvColumn(shown, "pict_type");
  const std::vector<std::string> pts = test_support::CsvColumn(shown, "pts");
  ASSERT_EQ(frames.size(), positions.size());
  const std::vector<MP4FrameInfo> byNumber = ByDisplayNumber(frames);
  ASSERT_EQ(byNumber.size(), frames.size()) << "display numbers 1 to the count, each once";
  const auto packets = test_support::ReadCsv(file + ".packets.csv");
  const bool offsets = test_support::CsvColumn(packets, "pts") != test_support::CsvColumn(packets, "dts");
  const double timescale = parsed->parser.GetMovie()->GetTrack(1)->GetTimescale();
  for (size_t n = 0; n < byNumber.size(); ++n) {
    SCOPED_TRACE("picture " + std::to_string(n));
    const MP4FrameInfo& f = byNumber[n];
    EXPECT_EQ(f.offset, std::stoll(positions[n]));
    EXPECT_EQ(f.frameType, (std::map<std::string, int32_t>{{"I", 0}, {"P", 1}, {"B", 2}}).at(types[n]));
    if (n == 0) continue;
    const int64_t before = byNumber[n - 1].presentationTime;
    EXPECT_GE(f.presentationTime, before);
    if (offsets) {
      const auto own = static_cast<int64_t>(std::llround(std::stod(pts[n]) * 1e7 / timescale));
      EXPECT_EQ(f.presentationTime, std::max(own, before));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Demux, SharedTimes,
                         ::testing::Values("mpeg4_zero1.mp4", "mpeg4_zero2.mp4", "mpeg4_zero2.mov", "h264b2_zero2.mp4",
                                           "h264pyr_jitter.mp4", "h264b2_jitter.mov", "xvid_zero1.mp4",
                                           "xvid_zero2.mp4", "h264b2_jitterend.mp4", "h264nb_jitterend.mp4"),
                         [](const auto& info) { return test_support::FixtureTestName(info.param); });

// Records made by hand, as the parser leaves them: the four frames of the
// picture I P B B (shown as I B B P), two frames shown at the same time
// (the first of no duration: each is a picture of its own, in the order
// shown), sound records left out.
TEST(FrameList, NumbersFramesInDisplayOrder) {
  struct Made {
    int32_t kind;
    int64_t presentation;  // 100 ns units
    int32_t shownPlace;
    uint32_t handler = FourCC("vide");
  };
  const Made made[] = {{FrameKind_I, 0, 0},        {FrameKind_P, 1200000, 4},      {FrameKind_B, 400000, 1},
                       {FrameKind_B, 800000, 2},   {FrameKind_Unknown, 800000, 3}, {FrameKind_I, 0, 0, FourCC("soun")}};
  std::vector<MP4SampleRecord> records(std::size(made));
  CMP4SamplesTable table;
  for (size_t i = 0; i < records.size(); ++i) {
    MP4SampleRecord& r = records[i];
    r.trackID = made[i].handler == FourCC("vide") ? 1 : 2;
    r.handler = made[i].handler;
    r.number = static_cast<int32_t>(i + 1);
    r.offset = 100 * (i + 1);
    r.size = 10;
    r.duration = 0.04;
    r.decodeStart = static_cast<double>(made[i].presentation) / 1e7;
    r.decodeEnd = r.decodeStart + r.duration;
    r.presentation = made[i].presentation;
    r.shownPlace = made[i].shownPlace;
    r.frameKind = made[i].kind;
    table.AddSample(&r);
  }
  CMP4FrameList analyzer(table);
  const std::vector<MP4FrameInfo> frames = List(analyzer);
  ASSERT_EQ(frames.size(), 5u);
  const int32_t display[] = {1, 5, 2, 3, 4};
  const int32_t types[] = {FrameType_I, FrameType_P, FrameType_B, FrameType_B, FrameType_B};
  const int32_t iBefore[] = {0, 1, 1, 1, 1};
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].displayNumber, display[i]) << i;
    EXPECT_EQ(frames[i].frameType, types[i]) << i;
    EXPECT_EQ(frames[i].iFramesBefore, iBefore[i]) << i;
    EXPECT_EQ(frames[i].presentationTime, made[i].presentation) << i;
    EXPECT_EQ(frames[i].offset, static_cast<int64_t>(100 * (i + 1))) << i;
  }
}

TEST(FrameList, RefusesIndexesOutsideTheList) {
  auto file = ParseFixture("mpeg4_mp2.mp4");
  ASSERT_EQ(file->result, S_OK);
  CMP4FrameList analyzer(file->parser.GetSamplesTable());
  uint64_t count = 0;
  ASSERT_EQ(analyzer.BuildFrameList(&count), S_OK);
  MP4FrameInfo info{};
  EXPECT_EQ(analyzer.GetFrameInfo(static_cast<int64_t>(count) - 1, &info), S_OK);
  for (const int64_t index : {static_cast<int64_t>(count), int64_t{1} << 32, int64_t{-1}})
    EXPECT_EQ(analyzer.GetFrameInfo(index, &info), E_FAIL) << index;
}

TEST(FrameList, IsEmptyForAFileWithoutVideo) {
  CMP4SamplesTable table;
  MP4SampleRecord sound;
  sound.trackID = 1;
  sound.handler = FourCC("soun");
  sound.size = 4;
  table.AddSample(&sound);
  CMP4FrameList analyzer(table);
  uint64_t count = 7;
  EXPECT_EQ(analyzer.BuildFrameList(&count), S_OK);
  EXPECT_EQ(count, 0u);
  MP4FrameInfo info{};
  EXPECT_EQ(analyzer.GetFrameInfo(0, &info), E_FAIL);
}

}  // namespace
}  // namespace mp4demux
