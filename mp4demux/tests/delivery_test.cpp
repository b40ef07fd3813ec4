// What the sample delivery puts out, fed the file in buffers of every size:
// the bytes against FFmpeg's own extraction of each track, the time stamps
// and sync points against FFmpeg's packets, and a seek's preroll stamps.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "mp4demux/boxes/mp4_four_cc.h"
#include "mp4demux/mp4_frame_kind.h"
#include "mp4demux/tests/demux_harness.h"
#include "mp4demux/tests/ffprobe_oracles.h"
#include "tests/support/test_data.h"

namespace mp4demux {
namespace {

using namespace testing;
using Bytes = std::vector<uint8_t>;

// The NAL units of a start-code stream, without their start codes and
// trailing zero bytes, parameter sets left out: FFmpeg puts them in front
// of the IDR slice inside a sample, the delivery in front of the sample.
std::vector<Bytes> NalUnitsBesideParameterSets(const Bytes& stream, std::vector<Bytes>* parameterSets = nullptr) {
  std::vector<size_t> starts;
  for (size_t i = 0; i + 2 < stream.size(); ++i)
    if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1) starts.push_back(i + 3);
  std::vector<Bytes> units;
  for (size_t u = 0; u < starts.size(); ++u) {
    size_t end = u + 1 < starts.size() ? starts[u + 1] - 3 : stream.size();
    while (end > starts[u] && stream[end - 1] == 0) --end;
    Bytes unit(stream.begin() + static_cast<ptrdiff_t>(starts[u]), stream.begin() + static_cast<ptrdiff_t>(end));
    const int type = unit.empty() ? -1 : unit[0] & 0x1F;
    if (type == 7 || type == 8) {
      if (parameterSets) parameterSets->push_back(unit);
    } else {
      units.push_back(unit);
    }
  }
  return units;
}

enum class Compare { Bytes, NalUnits };

struct ReferenceCase {
  const char* fixture;
  bool video;
  int n;
  const char* reference;  // suffix of the file FFmpeg made
  Compare compare;
};

// Buffer sizes; 0 stands for random sizes from a fixed seed.
const uint32_t kSplits[] = {1, 7, 4096, 65536, 0};

class DeliveredBytes : public ::testing::TestWithParam<std::tuple<ReferenceCase, uint32_t>> {};

TEST_P(DeliveredBytes, AreWhatFFmpegExtractsWhateverTheBufferSize) {
  const auto& [c, split] = GetParam();
  auto file = ParseFixture(c.fixture);
  ASSERT_EQ(file->result, S_OK);
  file->params.adts = 1;
  Delivery delivery(*file);
  std::mt19937 rng(20261213);
  if (split) {
    FeedInBuffersOf(delivery, split);
  } else {
    Feed(delivery, [&rng] { return 1 + static_cast<uint32_t>(rng() % 20000); });
  }
  RecordingOutput* out = c.video ? delivery.Video(c.n) : delivery.Audio(c.n);
  ASSERT_NE(out, nullptr);
  const Bytes ours = out->Stream();
  const Bytes ffmpeg = test_support::ReadTestData(std::string("mp4demux/") + c.fixture + "." + c.reference);
  if (c.compare == Compare::Bytes) {
    ASSERT_EQ(ours.size(), ffmpeg.size());
    EXPECT_TRUE(ours == ffmpeg);
    return;
  }
  std::vector<Bytes> ourSets, theirSets;
  const std::vector<Bytes> ourUnits = NalUnitsBesideParameterSets(ours, &ourSets);
  const std::vector<Bytes> theirUnits = NalUnitsBesideParameterSets(ffmpeg, &theirSets);
  ASSERT_EQ(ourUnits.size(), theirUnits.size());
  EXPECT_TRUE(ourUnits == theirUnits);
  // The same parameter sets, as often as FFmpeg repeats them or more.
  ASSERT_FALSE(theirSets.empty());
  for (const Bytes& set : ourSets) EXPECT_NE(std::find(theirSets.begin(), theirSets.end(), set), theirSets.end());
  EXPECT_GE(ourSets.size(), theirSets.size());
}

const ReferenceCase kReferences[] = {
    {"h264_aac.mp4", true, 0, "v0.h264", Compare::NalUnits},
    {"h264_aac.mp4", false, 0, "a0.adts", Compare::Bytes},
    {"mpeg4_mp2.mp4", true, 0, "v0.m4v", Compare::Bytes},
    {"h263_aac.3gp", true, 0, "v0.h263", Compare::Bytes},
    {"h263_aac.3gp", false, 0, "a0.adts", Compare::Bytes},
    {"version1.mp4", true, 0, "v0.h264", Compare::NalUnits},
    {"h264_interlaced.mp4", true, 0, "v0.h264", Compare::NalUnits},
    {"h264_sar43.mp4", true, 0, "v0.h264", Compare::NalUnits},
    {"hint.mp4", true, 0, "v0.h264", Compare::NalUnits},
    {"hint.mp4", false, 0, "a0.adts", Compare::Bytes},
    {"psp.mp4", true, 0, "v0.h264", Compare::NalUnits},
    {"psp.mp4", false, 0, "a0.adts", Compare::Bytes},
    {"h264_ac3.mp4", true, 0, "v0.h264", Compare::NalUnits},
    {"h264_text.mp4", true, 0, "v0.h264", Compare::NalUnits},
    {"mpeg4_twos.mov", true, 0, "v0.m4v", Compare::Bytes},
    {"mpeg4_aac.mov", true, 0, "v0.m4v", Compare::Bytes},
    {"mpeg4_aac.mov", false, 0, "a0.adts", Compare::Bytes},
    {"h264_mp3.mp4", true, 0, "v0.h264", Compare::NalUnits},
    {"two_video.mp4", true, 0, "v0.m4v", Compare::Bytes},
    {"two_video.mp4", true, 1, "v1.m4v", Compare::Bytes},
    {"h264_444.mp4", true, 0, "v0.h264", Compare::NalUnits},
    {"xvid.mp4", true, 0, "v0.m4v", Compare::Bytes},
    // Each sync sample brings its own layer header (the picture size
    // changes): the samples go out as stored, no configuration before them.
    {"mpeg4_sizechange.mp4", true, 0, "v0.m4v", Compare::Bytes},
};

INSTANTIATE_TEST_SUITE_P(Demux, DeliveredBytes, ::testing::Combine(::testing::ValuesIn(kReferences),
                                                                   ::testing::ValuesIn(kSplits)),
                         [](const auto& info) {
                           const ReferenceCase& c = std::get<0>(info.param);
                           const uint32_t split = std::get<1>(info.param);
                           return test_support::FixtureTestName(c.fixture) +
                                  test_support::FixtureTestName(c.reference) + "_" +
                                  (split ? "by" + std::to_string(split) : std::string("random"));
                         });

// Every delivered sample's start time, in the track's own ticks, against
// FFmpeg's pts, both with the track's edit list applied (the samples FFmpeg
// discards, before the start the edits set, are the index's preroll and
// are delivered stamped before it), its size against the packet's, and its
// sync flag against FFmpeg's key flag.
class DeliveredTimes : public ::testing::TestWithParam<const char*> {};

TEST_P(DeliveredTimes, MatchFFmpegPacketsOfEveryTrack) {
  const std::string fixture = GetParam();
  auto file = ParseFixture(fixture);
  ASSERT_EQ(file->result, S_OK);
  Delivery delivery(*file);
  FeedInBuffersOf(delivery, 4096);
  std::map<int32_t, std::vector<OraclePacket>> packets;
  for (const OraclePacket& p : Packets(fixture)) packets[p.trackID].push_back(p);
  for (const MP4OutputTrack& track : file->parser.GetOutputTracks()) {
    SCOPED_TRACE(track.name);
    std::vector<OraclePacket>& expected = packets[track.trackID];
    std::sort(expected.begin(), expected.end(), [](auto& a, auto& b) { return a.pos < b.pos; });
    const std::vector<DeliveredSample> frames = delivery.OutputOf(track.trackID)->Frames();
    ASSERT_EQ(frames.size(), expected.size());
    const double timescale = file->parser.GetMovie()->GetTrack(track.trackID)->GetTimescale();
    auto ticks = [&](REFERENCE_TIME t) { return std::llround(static_cast<double>(t) * timescale / 1e7); };
    // Times are truncated to 100 ns: finer ticks may come out one unit short.
    const auto unit = static_cast<int64_t>(std::ceil(timescale / 1e7));
    const auto& samples = file->parser.GetSamplesTable().GetSamples();
    for (size_t i = 0; i < frames.size(); ++i) {
      EXPECT_LE(std::abs(ticks(frames[i].start) - expected[i].pts), unit > 1 ? unit : 0) << i;
      EXPECT_EQ(samples.at(expected[i].pos)->preroll != 0, expected[i].discard) << i;
      EXPECT_EQ(frames[i].bytes.size(), expected[i].size) << i;
      EXPECT_EQ(file->parser.IsSyncSample(track.trackID, i + 1), expected[i].key) << i;
      EXPECT_GT(frames[i].stop, frames[i].start) << i;
    }
  }
}

// Besides files whose edits only take away the reorder delay, the AAC
// priming frame or the MP3 and MP2 encoder delays: a video track delayed by
// a leading empty edit, and both tracks cut by their edits' media times (15
// pictures and 29 AAC frames before the cut). Not xvid.mp4: its B-VOPs
// come without composition offsets, so its pictures take the sample times
// in the order they are shown, not FFmpeg's decoding times (the nocts_*
// files of the frame-list tests hold such tracks to FFmpeg's order).
const char* const kTimedFixtures[] = {"h264_aac.mp4",   "mpeg4_mp2.mp4", "h263_aac.3gp",          "version1.mp4",
                                      "h264_sar43.mp4", "hint.mp4",      "psp.mp4",               "mpeg4_aac.mov",
                                      "h264_mp3.mp4",   "two_video.mp4", "h264_timescale2e9.mp4", "edit_delay.mp4",
                                      "edit_cut.mp4"};
INSTANTIATE_TEST_SUITE_P(Demux, DeliveredTimes, ::testing::ValuesIn(kTimedFixtures),
                         [](const auto& info) { return test_support::FixtureTestName(info.param); });

// The configuration goes in front of exactly the sync samples.
TEST(Delivery, SendsTheConfigurationBeforeEachSyncSample) {
  auto file = ParseFixture("mpeg4_mp2.mp4");
  ASSERT_EQ(file->result, S_OK);
  Delivery delivery(*file);
  FeedInBuffersOf(delivery, 65536);
  const std::vector<DeliveredSample>& all = delivery.Video()->samples;
  int32_t number = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i].how == MP4Delivery::Header) continue;
    ++number;
    const bool header = i > 0 && all[i - 1].how == MP4Delivery::Header;
    EXPECT_EQ(header, file->parser.IsSyncSample(1, static_cast<uint64_t>(number))) << number;
    if (header) {
      EXPECT_EQ(all[i - 1].start, all[i].start);
    }
  }
}

// ADTS headers come only when asked for.
TEST(Delivery, LeavesAacRawWithoutTheAdtsSwitch) {
  auto file = ParseFixture("h264_aac.mp4");
  ASSERT_EQ(file->result, S_OK);
  Delivery delivery(*file);
  FeedInBuffersOf(delivery, 4096);
  for (const DeliveredSample& s : delivery.Audio()->samples) EXPECT_NE(s.how, MP4Delivery::Header);
}

// A seek to a P picture: the delivery starts at the sync sample before it
// and stamps the samples in between from the preroll list, negative where
// they are presented before the target; the target is presented at 0.
TEST(Delivery, StampsPrerollSamplesRelativeToTheSeekTarget) {
  auto file = ParseFixture("h264_aac.mp4");
  ASSERT_EQ(file->result, S_OK);
  CMP4SamplesTable& table = file->parser.GetSamplesTable();
  const auto key = table.FindSampleByNumber(1, 13);
  const auto target = table.FindSampleByNumber(1, 16);
  ASSERT_NE(key, table.End());
  ASSERT_NE(target, table.End());
  ASSERT_EQ(key->second->frameKind, FrameKind_I);
  const double t0 = target->second->decodeStart + target->second->compositionOffset;

  Delivery delivery(*file);
  MP4StreamCursor& video = *delivery.cursors[0];
  video.startOffset = key->first;
  video.timeOrigin = t0;
  std::vector<REFERENCE_TIME> prerollTimes;
  for (auto it = key; it != target; ++it) {
    if (it->second->trackID != 1) continue;
    const MP4SampleRecord& r = *it->second;
    prerollTimes.push_back(static_cast<REFERENCE_TIME>((r.decodeStart + r.compositionOffset - t0) * 1e7));
    video.preroll.push_back({prerollTimes.back(), r.offset});
  }
  delivery.cursors[1]->startOffset = key->first;
  ASSERT_EQ(table.SetCurrentSample(1, 13), S_OK);
  Feed(delivery, [] { return 7000u; }, key->first);

  const std::vector<DeliveredSample> frames = delivery.Video()->Frames();
  ASSERT_GT(frames.size(), prerollTimes.size());
  bool negative = false;
  for (size_t i = 0; i < prerollTimes.size(); ++i) {
    EXPECT_EQ(frames[i].start, prerollTimes[i]) << i;
    negative |= frames[i].start < 0;
  }
  EXPECT_TRUE(negative);
  EXPECT_EQ(frames[prerollTimes.size()].start, 0);
  EXPECT_TRUE(video.preroll.empty());
}

// A stream whose pin is not connected does not hold the others back.
TEST(Delivery, PassesOverTheSamplesOfAnUnconnectedStream) {
  auto file = ParseFixture("h264_aac.mp4");
  ASSERT_EQ(file->result, S_OK);
  Delivery delivery(*file);
  delivery.Video()->connected = false;
  FeedInBuffersOf(delivery, 4096);
  EXPECT_TRUE(delivery.Video()->samples.empty());
  EXPECT_EQ(delivery.Audio()->Frames().size(),
            static_cast<size_t>(file->parser.GetSamplesTable().GetTrackSampleCount(2)));
}

// Reaching a stream's stop sample ends the reading; that sample is not sent.
TEST(Delivery, EndsAtTheStopSampleWithoutSendingIt) {
  auto file = ParseFixture("mpeg4_mp2.mp4");
  ASSERT_EQ(file->result, S_OK);
  Delivery delivery(*file);
  delivery.cursors[0]->stopSample = 10;
  FeedInBuffersOf(delivery, 4096);
  EXPECT_TRUE(delivery.dispatcher.EndReached());
  EXPECT_EQ(delivery.Video()->Frames().size(), 9u);
}

}  // namespace
}  // namespace mp4demux
