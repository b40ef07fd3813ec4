// Seeking in media time and in frames against FFmpeg's packet and frame
// lists of the fixtures: where the reading restarts, which samples come
// first, how they are stamped, and what a seek refuses.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "mp4demux/boxes/mp4_four_cc.h"
#include "mp4demux/mp4_frame_list.h"
#include "mp4demux/mp4_samples_table.h"
#include "mp4demux/mp4_start_codes.h"
#include "mp4demux/seek/mp4_format_helper.h"
#include "mp4demux/seek/mp4_frame_to_sample.h"
#include "mp4demux/tests/ffprobe_oracles.h"
#include "mp4demux/tests/seek_rig.h"
#include "platform/dshow/guids.h"
#include "tests/support/test_data.h"

namespace mp4demux {
namespace {

using namespace testing;

std::vector<OraclePacket> PacketsOf(const std::string& fixture, int32_t trackID) {
  std::vector<OraclePacket> result;
  for (const OraclePacket& p : Packets(fixture))
    if (p.trackID == trackID) result.push_back(p);
  return result;
}

const MP4SampleRecord* RecordAt(const SeekRig& rig, uint64_t offset) {
  const auto& samples = rig.file->parser.GetSamplesTable().GetSamples();
  const auto it = samples.find(offset);
  return it == samples.end() ? nullptr : it->second;
}

REFERENCE_TIME PresentationUnits(const MP4SampleRecord& r) {
  return std::llround((r.decodeStart + r.compositionOffset) * 1e7);
}

void ConnectOnly(SeekRig& rig, const CStreamInfoBase* cursor) {
  for (auto& o : rig.outputs) o->connected = false;
  rig.OutputOf(cursor)->connected = true;
}

std::string FixtureName(const ::testing::TestParamInfo<const char*>& info) {
  std::string name = info.param;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

// Fixtures with pictures stored out of display order and without, whose
// FFmpeg packet times are presentation times (not xvid.mp4, whose B-VOPs
// come without composition offsets).
const char* const kVideoFixtures[] = {"h264_aac.mp4", "h264_444.mp4", "mpeg4_mp2.mp4", "h263_aac.3gp",
                                      "mpeg4_aac.mov", "h264_ac3.mp4", "edit_delay.mp4", "edit_cut.mp4"};
// The same, with files whose pictures are shown in another order than their
// sample times say: B pictures without composition offsets, pictures that
// share a time.
const char* const kReorderedByContainer[] = {"h264_aac.mp4",
                                             "h264_444.mp4",
                                             "mpeg4_mp2.mp4",
                                             "h263_aac.3gp",
                                             "mpeg4_aac.mov",
                                             "h264_ac3.mp4",
                                             "edit_delay.mp4",
                                             "edit_cut.mp4",
                                             "xvid.mp4",
                                             "nocts_mpeg4_bf2.mp4",
                                             "nocts_mpeg4_bf1.mov",
                                             "nocts_xvid_bf1.mp4",
                                             "nocts_xvid_bf2.3gp",
                                             "nocts_h264_bf2.mp4",
                                             "nocts_h264_pyramid.mov",
                                             "shared_mpeg4_bf1.mov",
                                             "shared_h264_bf2.mp4",
                                             "shared_jitter_h264.mp4",
                                             "shared_jitter_h264_bf3.3gp"};

class SeekToPacket : public ::testing::TestWithParam<const char*> {};

// For every video packet R: reading restarts at the last key packet at or
// before R in decode order (the one before that when R is shown before it:
// a leading picture of an open group refers to the group before), the
// packets from there come first, those shown before R carry negative times
// and R is shown at 0.
TEST_P(SeekToPacket, StartsAtTheKeyPacketBeforeItAndShowsItAtZero) {
  SeekRig rig(GetParam());
  ASSERT_EQ(rig.file->result, S_OK);
  CStreamInfoBase* video = rig.Video();
  ASSERT_NE(video, nullptr);
  ConnectOnly(rig, video);
  const std::vector<OraclePacket> packets = PacketsOf(GetParam(), video->TrackID());
  ASSERT_FALSE(packets.empty());
  ASSERT_TRUE(packets.front().key);
  for (size_t r = 0; r < packets.size(); ++r) {
    SCOPED_TRACE("packet " + std::to_string(r));
    const MP4SampleRecord* target = RecordAt(rig, packets[r].pos);
    ASSERT_NE(target, nullptr);
    ASSERT_EQ(rig.manager->Seek(PresentationUnits(*target), INT64_MAX, 1.0), S_OK);
    size_t k = r;
    while (!packets[k].key) --k;
    if (packets[r].pts < packets[k].pts && k > 0) {
      --k;
      while (!packets[k].key) --k;
    }
    ASSERT_EQ(rig.LastRestartOffset(), packets[k].pos);

    rig.ReadFromRestart();
    const std::vector<DeliveredSample> frames = rig.OutputOf(video)->Frames();
    ASSERT_GT(frames.size(), r - k);
    for (size_t i = k; i < r; ++i) {
      EXPECT_EQ(frames[i - k].bytes.size(), packets[i].size) << i;
      EXPECT_EQ(frames[i - k].start < 0, packets[i].pts < packets[r].pts) << i;
    }
    EXPECT_EQ(frames[r - k].bytes.size(), packets[r].size);
    EXPECT_EQ(frames[r - k].start, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SeekToPacket, ::testing::ValuesIn(kVideoFixtures), FixtureName);

class FrameNumbers : public ::testing::TestWithParam<const char*> {};

// The F-th picture shown is found even when it is stored later.
TEST_P(FrameNumbers, NameTheSampleShownAtThatPlace) {
  SeekRig rig(GetParam());
  ASSERT_EQ(rig.file->result, S_OK);
  const int32_t track = rig.Video()->TrackID();
  const CMP4SamplesTable& table = rig.file->parser.GetSamplesTable();
  for (const OracleFrame& f : Frames(GetParam())) {
    if (f.trackID != track) continue;
    int64_t index = -1;
    ASSERT_EQ(FrameToSample(table, track, f.displayIndex, &index), S_OK) << f.displayIndex;
    const auto found = table.FindSampleByNumber(track, index + 1);
    ASSERT_NE(found, table.End());
    EXPECT_EQ(found->second->offset, f.pos) << f.displayIndex;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FrameNumbers, ::testing::ValuesIn(kReorderedByContainer), FixtureName);

// Files whose last samples lie past the edit's end: with composition
// offsets those pictures are shown last, without them (times read from the
// order a decoder lets pictures out) a picture decoded before them can be
// shown after one. Every picture FFmpeg shows is found by its number, the
// sample the frame list gives that number, and the number after the last
// is refused.
const char* const kPastTheEdit[] = {"xvidb2_jitterend.mp4", "xvidb2_jitterend.mov",      "xvidb2_editmid.mp4",
                                    "mpeg4_editmid.mp4",    "mpeg4b2_editmid.remux.mp4", "mpeg4_editback.mp4",
                                    "h264b2_jitterend.mp4"};

class FrameNumbersPastTheEdit : public ::testing::TestWithParam<const char*> {};

TEST_P(FrameNumbersPastTheEdit, ReachEveryPictureShownAndNoMore) {
  const std::string file = GetParam();
  SeekRig rig("../sweep/" + file);
  ASSERT_EQ(rig.file->result, S_OK);
  const int32_t track = rig.Video()->TrackID();
  const CMP4SamplesTable& table = rig.file->parser.GetSamplesTable();
  const size_t shownByFfmpeg = test_support::ReadCsv("sweep/" + file + ".pictures.csv").size() - 1;
  CMP4FrameList list(table);
  uint64_t count = 0;
  ASSERT_EQ(list.BuildFrameList(&count), S_OK);
  ASSERT_EQ(count, shownByFfmpeg);
  std::vector<int32_t> sampleByNumber(count);
  for (uint64_t i = 0; i < count; ++i) {
    MP4FrameInfo info{};
    ASSERT_EQ(list.GetFrameInfo(static_cast<int64_t>(i), &info), S_OK);
    sampleByNumber.at(static_cast<size_t>(info.displayNumber - 1)) = info.sampleNumber;
  }
  for (size_t frame = 0; frame < count; ++frame) {
    int64_t index = -1;
    ASSERT_EQ(FrameToSample(table, track, static_cast<int64_t>(frame), &index), S_OK) << frame;
    EXPECT_EQ(index + 1, sampleByNumber[frame]) << frame;
  }
  int64_t index = 0;
  EXPECT_EQ(FrameToSample(table, track, static_cast<int64_t>(count), &index), E_FAIL);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FrameNumbersPastTheEdit, ::testing::ValuesIn(kPastTheEdit), FixtureName);

TEST(FrameNumbers, PastTheLastSampleAreRefused) {
  SeekRig rig("h264_aac.mp4");
  ASSERT_EQ(rig.file->result, S_OK);
  const int32_t track = rig.Video()->TrackID();
  const CMP4SamplesTable& table = rig.file->parser.GetSamplesTable();
  const int32_t count = table.GetTrackSampleCount(track);
  int64_t index = 0;
  EXPECT_EQ(FrameToSample(table, track, count, &index), E_FAIL);
  EXPECT_EQ(FrameToSample(table, track, -1, &index), E_FAIL);
  EXPECT_EQ(FrameToSample(table, track, INT64_MAX, &index), E_FAIL);
}

// Through IMediaSeeking in frames: the picture shown N-th is the first
// stamped 0 after the seek, and again after the re-seek in media time a
// pause from stopped makes (pictures numbered as the frame list numbers
// them: not those before the start the edits set, wherever the edits put
// the pictures on the time line). The duration in frames is the number of
// pictures shown, without the delay an edit puts before the first, so that
// every position up to it finds its picture.
class SeekByFrame : public ::testing::TestWithParam<const char*> {};

TEST_P(SeekByFrame, ShowsTheNthPictureAtZero) {
  const char* fixture = GetParam();
  SeekRig rig(fixture);
  ASSERT_EQ(rig.file->result, S_OK);
  CStreamInfoBase* video = rig.Video();
  ConnectOnly(rig, video);
  IMediaSeeking* seeking = rig.manager->Seeking();
  ASSERT_EQ(seeking->SetTimeFormat(&TIME_FORMAT_FRAME), S_OK);
  LONGLONG pictures = 0;
  for (const OracleFrame& f : Frames(fixture)) pictures += f.trackID == video->TrackID();
  LONGLONG duration = 0, stop = 0;
  ASSERT_EQ(seeking->GetDuration(&duration), S_OK);
  EXPECT_EQ(duration, pictures);
  ASSERT_EQ(seeking->GetStopPosition(&stop), S_OK);
  EXPECT_EQ(stop, pictures);
  LONGLONG beyond = pictures + 1;
  EXPECT_EQ(seeking->SetPositions(&beyond, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
            E_INVALIDARG);
  const MP4StreamCursor& cursor = video->Cursor();
  const auto firstAtZero = [&](const OracleFrame& f) {
    rig.ReadFromRestart();
    const MP4SampleRecord* shown = RecordAt(rig, f.pos);
    ASSERT_NE(shown, nullptr);
    // As delivered: H.264 with start codes in place of its lengths.
    std::vector<uint8_t> expected(rig.file->bytes.begin() + static_cast<ptrdiff_t>(f.pos),
                                  rig.file->bytes.begin() + static_cast<ptrdiff_t>(f.pos + shown->size));
    if (cursor.tag == FourCC("h264")) RewriteStartCodesInPlace(expected.data(), shown->size, cursor.nalLengthSize);
    bool found = false;
    for (const DeliveredSample& s : rig.OutputOf(video)->Frames()) {
      // One shown before the target at its time is stamped clear of the
      // instant a decoder takes for one (100 units), or it would be taken
      // for the target.
      EXPECT_FALSE(s.start > -100 && s.start < 0) << s.start;
      if (s.start != 0) continue;
      EXPECT_EQ(s.bytes, expected);
      found = true;
      break;
    }
    EXPECT_TRUE(found);
  };
  for (const OracleFrame& f : Frames(fixture)) {
    if (f.trackID != video->TrackID()) continue;
    SCOPED_TRACE("frame " + std::to_string(f.displayIndex));
    LONGLONG n = f.displayIndex;
    ASSERT_EQ(seeking->SetPositions(&n, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    firstAtZero(f);
    ASSERT_EQ(rig.manager->Reseek(), S_OK);
    firstAtZero(f);
  }
}

// cut_later_i*: the pictures shown before the first I listed are decoded
// from the one the edit leaves out; zero_sample*, shared_*: samples of no
// duration share their time with the next and are pictures of their own.
INSTANTIATE_TEST_SUITE_P(Fixtures, SeekByFrame,
                         ::testing::Values("mpeg4_mp2.mp4", "edit_cut.mp4", "edit_delay.mp4", "cut_later_i.mp4",
                                           "cut_later_i_mpeg4.mp4", "zero_sample.3gp", "zero_samples.mp4",
                                           "shared_mpeg4_bf1.mov", "shared_h264_bf2.mp4", "h263.mov"),
                         FixtureName);

// Times past what 100 ns units hold (an empty edit of 2^63-1, deltas of
// 2^32-1 at time scale 1): the duration is pinned to the end of the range,
// the frame list's times never go back, and the file plays from its start.
class HugeTimes : public ::testing::TestWithParam<const char*> {};

TEST_P(HugeTimes, KeepTheFilePlayable) {
  SeekRig rig(GetParam());
  ASSERT_EQ(rig.file->result, S_OK);
  IMediaSeeking* seeking = rig.manager->Seeking();
  LONGLONG duration = 0;
  ASSERT_EQ(seeking->GetDuration(&duration), S_OK);
  EXPECT_GT(duration, 0);
  LONGLONG start = 0;
  ASSERT_EQ(seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
  rig.ReadFromRestart();
  EXPECT_FALSE(rig.OutputOf(rig.Video())->Frames().empty());
  CMP4FrameList list(rig.file->parser.GetSamplesTable());
  uint64_t count = 0;
  ASSERT_EQ(list.BuildFrameList(&count), S_OK);
  ASSERT_GT(count, 0u);
  int64_t last = 0;
  for (uint64_t i = 0; i < count; ++i) {
    MP4FrameInfo f{};
    ASSERT_EQ(list.GetFrameInfo(static_cast<int64_t>(i), &f), S_OK);
    EXPECT_GE(f.presentationTime, last) << i;
    last = f.presentationTime;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, HugeTimes, ::testing::Values("huge_empty_edit.mp4", "huge_deltas.mp4"),
                         FixtureName);

TEST(Seek, BeyondTheDurationIsRefusedAndMovesNothing) {
  SeekRig rig("h264_aac.mp4");
  ASSERT_EQ(rig.file->result, S_OK);
  IMediaSeeking* seeking = rig.manager->Seeking();
  LONGLONG duration = 0;
  ASSERT_EQ(seeking->GetDuration(&duration), S_OK);
  ASSERT_GT(duration, 0);
  LONGLONG start = duration / 2;
  ASSERT_EQ(seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
  const size_t restarts = rig.restart.starts.size();
  const MP4SeekResult before = rig.Video()->SeekResult();

  LONGLONG beyond = duration + 1;
  EXPECT_EQ(seeking->SetPositions(&beyond, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
            E_INVALIDARG);
  EXPECT_EQ(rig.restart.starts.size(), restarts);
  EXPECT_EQ(rig.Video()->SeekResult().startOffset, before.startOffset);
  LONGLONG current = 0, stop = 0;
  seeking->GetPositions(&current, &stop);
  EXPECT_EQ(current, duration / 2);
}

TEST(Seek, WithTheStopAtTheStartPlaysToTheEnd) {
  SeekRig rig("h264_aac.mp4");
  ASSERT_EQ(rig.file->result, S_OK);
  LONGLONG start = 10'000'000, stop = 10'000'000;
  ASSERT_EQ(rig.manager->Seeking()->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop,
                                                 AM_SEEKING_AbsolutePositioning),
            S_OK);
  EXPECT_EQ(stop, INT64_MAX);
  EXPECT_EQ(rig.Video()->SeekResult().stopSample, 0);
}

TEST(Seek, PositioningOnlyTheStopDoesNotRestartTheReading) {
  SeekRig rig("h264_aac.mp4");
  ASSERT_EQ(rig.file->result, S_OK);
  LONGLONG stop = 5'000'000;
  ASSERT_EQ(rig.manager->Seeking()->SetPositions(nullptr, AM_SEEKING_NoPositioning, &stop,
                                                 AM_SEEKING_AbsolutePositioning),
            S_OK);
  EXPECT_TRUE(rig.restart.starts.empty());
}

// The sample at the stop time ends the reading and is not delivered.
TEST(Seek, EndsBeforeTheStopSample) {
  SeekRig rig("h264_aac.mp4");
  ASSERT_EQ(rig.file->result, S_OK);
  CStreamInfoBase* video = rig.Video();
  ConnectOnly(rig, video);
  const std::vector<OraclePacket> packets = PacketsOf("h264_aac.mp4", video->TrackID());
  ASSERT_GT(packets.size(), 20u);
  const MP4SampleRecord* stopAt = RecordAt(rig, packets[20].pos);
  ASSERT_NE(stopAt, nullptr);
  ASSERT_EQ(rig.manager->Seek(0, PresentationUnits(*stopAt), 1.0), S_OK);
  EXPECT_EQ(video->SeekResult().stopSample, stopAt->number);
  rig.ReadFromRestart();
  EXPECT_EQ(rig.OutputOf(video)->Frames().size(), 20u);

  // A later seek without a stop plays to the end again.
  ASSERT_EQ(rig.manager->Seek(0, INT64_MAX, 1.0), S_OK);
  rig.ReadFromRestart();
  EXPECT_EQ(rig.OutputOf(video)->Frames().size(), packets.size());
}

// A sample the index walk steps over is never delivered, so it has no
// preroll stamp either, and the samples around it keep their own.
TEST(Seek, LeavesSamplesTheDeliverySkipsOutOfThePreroll) {
  SeekRig rig("h264_aac.mp4");
  ASSERT_EQ(rig.file->result, S_OK);
  CStreamInfoBase* video = rig.Video();
  ConnectOnly(rig, video);
  const std::vector<OraclePacket> packets = PacketsOf("h264_aac.mp4", video->TrackID());
  // A packet whose key packet lies at least three packets before it.
  size_t r = 0, k = 0;
  for (size_t i = 0; i < packets.size() && !r; ++i) {
    if (packets[i].key) k = i;
    else if (i - k >= 3) r = i;
  }
  ASSERT_GT(r, 0u);
  auto* skipped = const_cast<MP4SampleRecord*>(RecordAt(rig, packets[k + 1].pos));
  skipped->skip = 1;
  const MP4SampleRecord* target = RecordAt(rig, packets[r].pos);
  ASSERT_EQ(rig.manager->Seek(PresentationUnits(*target), INT64_MAX, 1.0), S_OK);

  std::vector<uint64_t> expected;
  for (size_t i = k; i < r; ++i)
    if (i != k + 1) expected.push_back(packets[i].pos);
  std::vector<uint64_t> listed;
  for (const MP4PrerollEntry& e : video->SeekResult().preroll) listed.push_back(e.offset);
  EXPECT_EQ(listed, expected);

  rig.ReadFromRestart();
  const std::vector<DeliveredSample> frames = rig.OutputOf(video)->Frames();
  ASSERT_GT(frames.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const MP4SampleRecord* p = RecordAt(rig, expected[i]);
    EXPECT_EQ(frames[i].start, p->presentation - target->presentation) << i;
  }
  EXPECT_EQ(frames[expected.size()].start, 0);
}

// With sound stored before the video's key picture, the reading restarts
// at the sound and the video samples before the key are passed over.
TEST(Seek, RestartsWhereTheEarliestStreamNeedsIt) {
  const char* fixture = "mpeg4_aac.mov";
  SeekRig rig(fixture);
  ASSERT_EQ(rig.file->result, S_OK);
  CStreamInfoBase* video = rig.Video();
  CStreamInfoBase* audio = rig.Audio();
  ASSERT_NE(audio, nullptr);
  // The first packet whose key picture is stored after sound it needs.
  bool found = false;
  for (const OraclePacket& p : PacketsOf(fixture, video->TrackID())) {
    ASSERT_EQ(rig.manager->Seek(PresentationUnits(*RecordAt(rig, p.pos)), INT64_MAX, 1.0), S_OK);
    if (audio->SeekResult().startOffset < video->SeekResult().startOffset) {
      found = true;
      break;
    }
  }
  ASSERT_TRUE(found) << "the fixture stores sound before a key picture it goes with";
  const uint64_t videoStart = video->SeekResult().startOffset;
  EXPECT_EQ(rig.LastRestartOffset(), audio->SeekResult().startOffset);

  rig.ReadFromRestart();
  const std::vector<DeliveredSample> frames = rig.OutputOf(video)->Frames();
  ASSERT_FALSE(frames.empty());
  const MP4SampleRecord* key = RecordAt(rig, videoStart);
  EXPECT_EQ(frames.front().bytes.size(), key->size);
  // Sound starts with its frame at the target, at 0; at the start of the
  // movie the AAC priming frame before it comes first, stamped before 0.
  const std::vector<DeliveredSample> sound = rig.OutputOf(audio)->Frames();
  const auto atTarget = std::find_if(sound.begin(), sound.end(), [](const auto& s) { return s.start >= 0; });
  ASSERT_NE(atTarget, sound.end());
  EXPECT_EQ(atTarget->start, 0);
  EXPECT_LE(atTarget - sound.begin(), 1);
}

// Sound starts with the frame that holds the target, at time 0.
TEST(Seek, StartsSoundAtTheFrameHoldingTheTarget) {
  SeekRig rig("h264_aac.mp4");
  ASSERT_EQ(rig.file->result, S_OK);
  CStreamInfoBase* audio = rig.Audio();
  ConnectOnly(rig, audio);
  const std::vector<OraclePacket> packets = PacketsOf("h264_aac.mp4", audio->TrackID());
  ASSERT_GT(packets.size(), 10u);
  const MP4SampleRecord* frame = RecordAt(rig, packets[10].pos);
  ASSERT_NE(frame, nullptr);
  // A little into the frame, inside the slack of the time search.
  const REFERENCE_TIME inside = PresentationUnits(*frame) + std::llround(frame->duration * 1e7 / 8);
  ASSERT_EQ(rig.manager->Seek(inside, INT64_MAX, 1.0), S_OK);
  EXPECT_EQ(audio->SeekResult().startOffset, frame->offset);
  EXPECT_TRUE(audio->SeekResult().preroll.empty());
  rig.ReadFromRestart();
  const std::vector<DeliveredSample> sound = rig.OutputOf(audio)->Frames();
  ASSERT_FALSE(sound.empty());
  EXPECT_EQ(sound.front().start, 0);
  EXPECT_EQ(sound.front().bytes.size(), frame->size);
}

TEST(Seek, PassesOverStreamsWithoutAConnectedPin) {
  SeekRig rig("h264_aac.mp4");
  ASSERT_EQ(rig.file->result, S_OK);
  for (auto& o : rig.outputs) o->connected = false;
  ASSERT_EQ(rig.manager->Seek(10'000'000, INT64_MAX, 1.0), S_OK);
  EXPECT_TRUE(rig.restart.starts.empty());
  EXPECT_EQ(rig.Video()->SeekResult().startSample, 1);
}

// A rate change is a seek to the current start with the new rate.
TEST(Seek, RateChangeSeeksAgainWithTheNewRate) {
  SeekRig rig("h264_aac.mp4");
  ASSERT_EQ(rig.file->result, S_OK);
  IMediaSeeking* seeking = rig.manager->Seeking();
  ASSERT_EQ(seeking->SetRate(2.0), S_OK);
  EXPECT_EQ(rig.restart.starts.size(), 1u);
  double rate = 0;
  ASSERT_EQ(seeking->GetRate(&rate), S_OK);
  EXPECT_EQ(rate, 2.0);
  for (const auto& c : rig.cursors) EXPECT_EQ(c->Cursor().rate, 2.0);
  ASSERT_EQ(seeking->SetRate(0), S_OK);
  ASSERT_EQ(seeking->GetRate(&rate), S_OK);
  EXPECT_EQ(rate, 1.0);
}

// IMediaPosition seeks to the position it is given, in seconds.
TEST(Seek, ThroughIMediaPositionGoesToTheGivenSecond) {
  SeekRig rig("h264_aac.mp4");
  ASSERT_EQ(rig.file->result, S_OK);
  ComPtr<IMediaPosition> position;
  ASSERT_EQ(rig.manager->QueryInterface(IID_IMediaPosition, position.ReleaseAndGetVoidAddress()), S_OK);
  ASSERT_EQ(position->put_CurrentPosition(1.0), S_OK);
  EXPECT_EQ(rig.manager->CurrentStart(), 10'000'000);
  REFTIME duration = 0;
  ASSERT_EQ(position->get_Duration(&duration), S_OK);
  EXPECT_NEAR(duration, static_cast<double>(rig.manager->Duration()) / 1e7, 1e-9);
}

struct FormatCase {
  const char* name;
  GUID from;
  GUID to;
  LONGLONG value;
  HRESULT result;
  LONGLONG converted;
};

class TimeFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(TimeFormats, ConvertWithTheFrameDuration) {
  CFormatHelper helper;
  helper.SetFrameDuration(400'000.0);  // 25 frames a second
  LONGLONG out = -1;
  EXPECT_EQ(helper.ConvertTimeFormat(&out, &GetParam().to, GetParam().value, &GetParam().from), GetParam().result);
  if (SUCCEEDED(GetParam().result)) {
    EXPECT_EQ(out, GetParam().converted);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimeFormats,
    ::testing::Values(FormatCase{"FramesToTime", TIME_FORMAT_FRAME, TIME_FORMAT_MEDIA_TIME, 3, S_OK, 1'200'000},
                      FormatCase{"TimeToFramesTruncates", TIME_FORMAT_MEDIA_TIME, TIME_FORMAT_FRAME, 1'199'999, S_OK, 2},
                      FormatCase{"SameFormatCopies", TIME_FORMAT_FRAME, TIME_FORMAT_FRAME, 7, S_OK, 7},
                      FormatCase{"EndStaysEnd", TIME_FORMAT_MEDIA_TIME, TIME_FORMAT_FRAME, INT64_MAX, S_OK, INT64_MAX},
                      FormatCase{"OverflowRefused", TIME_FORMAT_FRAME, TIME_FORMAT_MEDIA_TIME, INT64_MAX / 2,
                                 E_INVALIDARG, 0},
                      FormatCase{"BytesRefused", TIME_FORMAT_BYTE, TIME_FORMAT_MEDIA_TIME, 1, E_INVALIDARG, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TimeFormats, OnlyMediaTimeAndFramesAreTaken) {
  CFormatHelper helper;
  EXPECT_EQ(helper.SetTimeFormat(TIME_FORMAT_BYTE), E_INVALIDARG);
  EXPECT_EQ(helper.SetTimeFormat(TIME_FORMAT_FRAME), S_OK);
  helper.SetFrameDuration(0);
  LONGLONG out = 0;
  EXPECT_EQ(helper.ConvertTimeFormat(&out, &TIME_FORMAT_FRAME, 5, &TIME_FORMAT_MEDIA_TIME), E_INVALIDARG);
}

// In frames the duration is the number of pictures the frame list holds,
// which a player takes for the picture count: the pictures before the
// start an edit list sets are not counted.
class FrameCount : public ::testing::TestWithParam<const char*> {};

TEST_P(FrameCount, IsThePictureCountOfTheFrameList) {
  SeekRig rig(GetParam());
  ASSERT_EQ(rig.file->result, S_OK);
  IMediaSeeking* seeking = rig.manager->Seeking();
  ASSERT_EQ(seeking->SetTimeFormat(&TIME_FORMAT_FRAME), S_OK);
  LONGLONG frames = 0;
  ASSERT_EQ(seeking->GetDuration(&frames), S_OK);
  CMP4FrameList list(rig.file->parser.GetSamplesTable());
  uint64_t count = 0;
  ASSERT_EQ(list.BuildFrameList(&count), S_OK);
  EXPECT_EQ(static_cast<uint64_t>(frames), count);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FrameCount, ::testing::Values("h264_aac.mp4", "mpeg4_mp2.mp4", "edit_cut.mp4"),
                         FixtureName);

// Switching to frames carries the positions over.
TEST(TimeFormats, SwitchingConvertsThePositions) {
  SeekRig rig("h264_aac.mp4");
  ASSERT_EQ(rig.file->result, S_OK);
  IMediaSeeking* seeking = rig.manager->Seeking();
  LONGLONG timeDuration = 0, frameDuration = 0;
  ASSERT_EQ(seeking->GetDuration(&timeDuration), S_OK);
  ASSERT_EQ(seeking->SetTimeFormat(&TIME_FORMAT_FRAME), S_OK);
  EXPECT_EQ(seeking->IsUsingTimeFormat(&TIME_FORMAT_FRAME), S_OK);
  ASSERT_EQ(seeking->GetDuration(&frameDuration), S_OK);
  EXPECT_EQ(frameDuration, static_cast<LONGLONG>(static_cast<double>(timeDuration) / rig.collector.frameDuration));
  EXPECT_EQ(seeking->IsFormatSupported(&TIME_FORMAT_BYTE), S_FALSE);
}

}  // namespace
}  // namespace mp4demux
