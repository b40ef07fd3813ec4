// Playing, seeking and stepping through real streams: every picture shown
// is the one ffmpeg decodes at that display number, and its statistics land
// on its own record.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "mainprog/backend/tests/opened_stream.h"
#include "tests/support/test_data.h"

namespace {

using namespace std::chrono_literals;
using pelisk_test::OpenedStream;

std::string StreamTestName(const ::testing::TestParamInfo<const char*>& info) {
  std::string name = info.param;
  for (char& ch : name)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

char TypeLetter(int32_t type) { return type == kFrameI ? 'I' : type == kFrameP ? 'P' : 'B'; }

// Streams of every kind of splitter and decoder, with closed and open
// groups of pictures.
const char* const kStreams[] = {"mp4_h264_aac.mp4",     "mp4_mpeg4_aac.mp4",        "ves_mpeg2.m2v",
                                "ves_mpeg2_interlaced.m2v", "ves_mpeg1.m1v",        "es_h264.264",
                                "es_mpeg4.m4v",         "ts_mpeg2_mp2.ts",          "ts_h264_aac.ts",
                                "ps_mp2.vob",           "ts_mpeg2_open_gop.ts",     "ts_h264_open_gop.ts",
                                "es_h264_open_gop.264", "avi_xvid_bf1_mp3.avi",     "avi_xvid_bf2_pcm.avi"};

class PlayedThrough : public ::testing::TestWithParam<const char*> {};

TEST_P(PlayedThrough, PlayingFromTheStartPutsEveryPictureOnItsOwnRecord) {
  OpenedStream stream(GetParam());
  ASSERT_NO_FATAL_FAILURE(stream.Open());
  ASSERT_EQ(stream.navigator.GoToFrame(0, true), S_OK);
  ASSERT_EQ(stream.manager->PlayFromCurrentFrame(), S_OK);
  ASSERT_TRUE(stream.WaitForEnd(20s));
  const int32_t count = stream.navigator.GetFrameCount();
  ASSERT_EQ(size_t(count), stream.expected.size());
  for (int32_t i = 0; i < count; ++i)
    EXPECT_EQ(stream.HashOnRecord(i), stream.ExpectedAt(i)) << "record " << i;
  EXPECT_EQ(stream.parts.owner.Count(EngineMessage::kFirstPicture), 1);
}

INSTANTIATE_TEST_SUITE_P(EveryKindOfStream, PlayedThrough, ::testing::ValuesIn(kStreams), StreamTestName);

// A re-render on the engine thread (after an overlay switch, say) while
// the streaming thread draws the next picture into the same back buffer:
// both succeed, and the pictures still land on their own records.
TEST(ReRenderWhilePlaying, DrawsBesideTheStreamingThreadWithoutDisturbingIt) {
  OpenedStream stream("ves_mpeg2.m2v");
  ASSERT_NO_FATAL_FAILURE(stream.Open());
  ASSERT_EQ(stream.navigator.GoToFrame(0, true), S_OK);
  ASSERT_EQ(stream.manager->PlayFromCurrentFrame(), S_OK);
  std::atomic<bool> playing{true};
  std::atomic<int> failed{0}, rendered{0};
  std::thread engine([&] {
    while (playing.load()) {
      if (FAILED(stream.manager->RenderFrame())) failed.fetch_add(1);
      rendered.fetch_add(1);
      // Leaves the streaming thread its turn: the lock is not fair.
      std::this_thread::sleep_for(1ms);
    }
  });
  const bool ended = stream.WaitForEnd(20s);
  playing = false;
  engine.join();
  ASSERT_TRUE(ended);
  EXPECT_GT(rendered.load(), 0);
  EXPECT_EQ(failed.load(), 0);
  const int32_t count = stream.navigator.GetFrameCount();
  ASSERT_EQ(size_t(count), stream.expected.size());
  for (int32_t i = 0; i < count; ++i)
    EXPECT_EQ(stream.HashOnRecord(i), stream.ExpectedAt(i)) << "record " << i;
}

// The positions (stream order) worth seeking to: the first and the last,
// the first P and B, the second I, a B stored after an I and shown before
// it (a leading picture of an open group; none in closed groups), and
// every 7th.
std::vector<int32_t> SeekTargets(const CMNavigator& navigator) {
  const int32_t count = navigator.GetFrameCount();
  std::vector<int32_t> targets = {0, count - 1};
  const auto firstOf = [&](int32_t type, int32_t from) {
    for (int32_t i = from; i < count; ++i)
      if (navigator.GetFrame(i)->type == type) return i;
    return int32_t{-1};
  };
  targets.push_back(firstOf(kFrameP, 0));
  targets.push_back(firstOf(kFrameB, 0));
  targets.push_back(firstOf(kFrameI, 1));
  for (int32_t i = 1; i + 1 < count; ++i) {
    const FrameRecord intra = *navigator.GetFrame(i), next = *navigator.GetFrame(i + 1);
    if (intra.type == kFrameI && next.type == kFrameB && next.number < intra.number) {
      targets.push_back(i + 1);
      break;
    }
  }
  for (int32_t i = 3; i < count; i += 7) targets.push_back(i);
  std::erase(targets, -1);
  return targets;
}

class FrameAccuracy : public ::testing::TestWithParam<const char*> {};

TEST_P(FrameAccuracy, GoingToAPictureShowsThatPicture) {
  OpenedStream stream(GetParam());
  ASSERT_NO_FATAL_FAILURE(stream.Open());
  for (const int32_t target : SeekTargets(stream.navigator)) {
    ASSERT_EQ(stream.navigator.GoToFrame(target, true), S_OK) << target;
    EXPECT_EQ(stream.ShownHash(), stream.ExpectedAt(target)) << "record " << target;
    EXPECT_EQ(stream.HashOnRecord(target), stream.ExpectedAt(target)) << "record " << target;
    EXPECT_EQ(stream.navigator.CurrentPosition(), target);
  }
}

TEST_P(FrameAccuracy, DisplayOrderStepsMoveOnePictureEachWay) {
  OpenedStream stream(GetParam());
  ASSERT_NO_FATAL_FAILURE(stream.Open());
  ASSERT_EQ(stream.navigator.GoToFrame(0, true), S_OK);
  for (int step = 0; step < 14; ++step) {
    const int32_t before = stream.navigator.GetCurrentFrame()->number;
    ASSERT_EQ(stream.navigator.GoToNextFrame(), S_OK);
    EXPECT_EQ(stream.navigator.GetCurrentFrame()->number, before + 1);
    EXPECT_EQ(stream.ShownHash(), stream.expected[size_t(before + 1)]);
  }
  for (int step = 0; step < 14; ++step) {
    const int32_t before = stream.navigator.GetCurrentFrame()->number;
    ASSERT_EQ(stream.navigator.GoToPrevFrame(), S_OK);
    EXPECT_EQ(stream.navigator.GetCurrentFrame()->number, before - 1);
    EXPECT_EQ(stream.ShownHash(), stream.expected[size_t(before - 1)]);
  }
}

TEST_P(FrameAccuracy, PlayingFromAPausedPictureShowsItOnceMoreAsItself) {
  OpenedStream stream(GetParam());
  ASSERT_NO_FATAL_FAILURE(stream.Open());
  const int32_t n = stream.navigator.GetFrameCount() / 2;
  ASSERT_EQ(stream.navigator.GoToFrame(n, true), S_OK);
  const int32_t number = stream.navigator.GetCurrentFrame()->number;
  const size_t seen = stream.hashes.All().size();
  ASSERT_EQ(stream.manager->PlayFromCurrentFrame(), S_OK);
  ASSERT_TRUE(stream.WaitForEnd(20s));
  const std::vector<std::string> after = stream.hashes.All();
  // Picture n comes again (the seek's pause shows it, and the run renders
  // the held picture once more), then n + 1 follows.
  size_t next = seen;
  while (next < after.size() && after[next] == stream.expected[size_t(number)]) ++next;
  EXPECT_GT(next, seen);
  ASSERT_LT(next, after.size());
  EXPECT_EQ(after[next], stream.expected[size_t(number + 1)]);
  // The repeated picture landed on its own record, not the next one.
  for (int32_t k = number; k < number + 3; ++k)
    EXPECT_EQ(stream.HashOnRecord(stream.navigator.FrameIndexFromSample(k)), stream.expected[size_t(k)]) << k;
}

INSTANTIATE_TEST_SUITE_P(EveryKindOfStream, FrameAccuracy, ::testing::ValuesIn(kStreams), StreamTestName);
// MP4 files whose edits delay the video or cut pictures off its start
// (delivered to be decoded, never shown or listed), and MPEG-4 Visual
// whose picture size changes inside an MP4 file.
const char* const kEditedMp4[] = {"mp4demux/edit_cut.mp4", "mp4demux/edit_delay.mp4", "mp4demux/mpeg4_sizechange.mp4"};
INSTANTIATE_TEST_SUITE_P(EditedMp4, PlayedThrough, ::testing::ValuesIn(kEditedMp4), StreamTestName);
INSTANTIATE_TEST_SUITE_P(EditedMp4, FrameAccuracy, ::testing::ValuesIn(kEditedMp4), StreamTestName);
// Ordinary MP4 files: cut ahead of a later I picture (the pictures before
// it decoded from the one the edit leaves out), samples of no duration
// (two pictures at one time), H.263 in QuickTime.
const char* const kOrdinaryMp4[] = {"mp4demux/cut_later_i.mp4", "mp4demux/cut_later_i_mpeg4.mp4",
                                    "mp4demux/zero_sample.3gp", "mp4demux/h263.mov"};
INSTANTIATE_TEST_SUITE_P(OrdinaryMp4, PlayedThrough, ::testing::ValuesIn(kOrdinaryMp4), StreamTestName);
INSTANTIATE_TEST_SUITE_P(OrdinaryMp4, FrameAccuracy, ::testing::ValuesIn(kOrdinaryMp4), StreamTestName);
// MPEG-4 Visual with B pictures and samples of no duration: playing puts
// each picture on its own record, and going to a picture shows it.
INSTANTIATE_TEST_SUITE_P(ZeroDurationBPictures, PlayedThrough, ::testing::Values("mp4demux/zero_samples.mp4"),
                         StreamTestName);
INSTANTIATE_TEST_SUITE_P(ZeroDurationBPictures, FrameAccuracy, ::testing::Values("mp4demux/zero_samples.mp4"),
                         StreamTestName);
// MPEG-2 in AVI, two B pictures between references: the pictures are typed
// (and so numbered in display order) by their picture headers, so the
// statistics of the picture shown at a number land on the record of its
// own type, offset and size.
INSTANTIATE_TEST_SUITE_P(Mpeg2InAvi, PlayedThrough, ::testing::Values("avi_mpeg2.avi"), StreamTestName);
INSTANTIATE_TEST_SUITE_P(Mpeg2InAvi, FrameAccuracy, ::testing::Values("avi_mpeg2.avi"), StreamTestName);

TEST(Mpeg2InAvi, EachRecordIsThePictureShownAtItsNumber) {
  OpenedStream stream("avi_mpeg2.avi");
  ASSERT_NO_FATAL_FAILURE(stream.Open());
  const auto frames = test_support::ReadCsv("avi_mpeg2.avi.frames.csv");
  const std::vector<std::string> positions = test_support::CsvColumn(frames, "pkt_pos");
  const std::vector<std::string> types = test_support::CsvColumn(frames, "pict_type");
  const std::vector<std::string> sizes = test_support::CsvColumn(frames, "pkt_size");
  ASSERT_EQ(size_t(stream.navigator.GetFrameCount()), positions.size());
  for (int32_t i = 0; i < stream.navigator.GetFrameCount(); ++i) {
    const FrameRecord record = *stream.navigator.GetFrame(i);
    SCOPED_TRACE("record " + std::to_string(i) + ", picture " + std::to_string(record.number));
    ASSERT_LT(size_t(record.number), positions.size());
    EXPECT_EQ(record.offset, std::stoll(positions[size_t(record.number)]));
    EXPECT_EQ(record.size, std::stoi(sizes[size_t(record.number)]));
    EXPECT_EQ(std::string(1, TypeLetter(record.type)), types[size_t(record.number)]);
  }
}
// libxvid's packed bitstream in AVI, with one and with two B-VOPs: empty
// chunks of the encoder's delay after the first, a placeholder chunk after
// each packed pair. Record N is FFmpeg's picture N, from the first one on,
// and going to it shows that picture.
const char* const kPackedAvi[] = {"xvid_packed_bf1.avi", "xvid_packed_bf2.avi"};
INSTANTIATE_TEST_SUITE_P(PackedXvidAvi, PlayedThrough, ::testing::ValuesIn(kPackedAvi), StreamTestName);

class PackedXvidAvi : public ::testing::TestWithParam<const char*> {};

TEST_P(PackedXvidAvi, GoingToEachRecordShowsFfmpegsPictureOfItsNumber) {
  OpenedStream stream(GetParam());
  ASSERT_NO_FATAL_FAILURE(stream.Open());
  ASSERT_EQ(size_t(stream.navigator.GetFrameCount()), stream.expected.size());
  for (int32_t i = 0; i < stream.navigator.GetFrameCount(); ++i) {
    SCOPED_TRACE("record " + std::to_string(i));
    EXPECT_EQ(stream.navigator.GetFrame(i)->number, i);
    ASSERT_EQ(stream.navigator.GoToFrame(i, true), S_OK);
    EXPECT_EQ(stream.ShownHash(), stream.expected[size_t(i)]);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, PackedXvidAvi, ::testing::ValuesIn(kPackedAvi), StreamTestName);

// Pictures numbered and typed as FFmpeg shows them: AVI captures that
// dropped frames (the second one, every third, every fifth; with and
// without B pictures; MPEG-4 Part 2 of several tags and MPEG-2), packed
// bitstreams (I- and P-VOPs each packed with the B-VOP shown before them)
// and S-VOPs, in AVI and in an indexed elementary stream. Display number N
// is FFmpeg's picture N, of its type (S-VOPs P-like), and going to it shows
// that picture, picture 0 included.
std::vector<std::string> FfmpegTypes(const std::string& fixture) {
  for (const char* oracle : {".frames.csv", ".frametimes.csv"}) {
    if (std::filesystem::exists(test_support::TestDataPath(fixture + oracle)))
      return test_support::CsvColumn(test_support::ReadCsv(fixture + oracle), "pict_type");
  }
  return {};
}

class NumberedAsShown : public ::testing::TestWithParam<const char*> {};

TEST_P(NumberedAsShown, EachNumberIsFfmpegsPictureOfThatNumberAndType) {
  OpenedStream stream(GetParam());
  ASSERT_NO_FATAL_FAILURE(stream.Open());
  const std::vector<std::string> types = FfmpegTypes(GetParam());
  ASSERT_FALSE(types.empty());
  ASSERT_EQ(size_t(stream.navigator.GetFrameCount()), types.size());
  for (int32_t n = 0; n < int32_t(types.size()); ++n) {
    SCOPED_TRACE("picture " + std::to_string(n));
    const int32_t position = stream.navigator.FrameIndexFromSample(n);
    ASSERT_EQ(stream.navigator.GetFrame(position)->number, n);
    const std::string& type = types[size_t(n)];
    EXPECT_EQ(TypeLetter(stream.navigator.GetFrame(position)->type), type == "S" ? 'P' : type.at(0));
    if (stream.expected.empty()) continue;
    ASSERT_EQ(stream.navigator.GoToFrame(position, true), S_OK);
    EXPECT_EQ(stream.navigator.CurrentPosition(), position);
    EXPECT_EQ(stream.ShownHash(), stream.expected[size_t(n)]);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, NumberedAsShown,
                         ::testing::Values("avi_drop2_dx50.avi", "avi_drop2_mpg2.avi", "avi_drop3rd_xvid.avi",
                                           "avi_drop2_dx50_bf2.avi", "avi_drops_dx50_bf1.avi",
                                           "avi_drops_xvid_bf2.avi", "avi_drops_mpg2_bf2.avi",
                                           "avi_xvid_packed_g12.avi", "xvid_packed_bf1.avi", "xvid_packed_bf2.avi",
                                           "avi_xvid_gmc_bf2.avi", "xvid_gmc_bf1.m4v"),
                         StreamTestName);
// MP4, QuickTime and 3GP files whose pictures are shown in another order
// than their sample times say: B pictures without composition offsets
// (AVIs copied into MP4, libxvid written straight, packed or not; H.264
// with and without a B pyramid) and pictures that share a presentation
// time. Going to each record shows FFmpeg's picture of the record's number
// (the numbers themselves are the frame list's, checked with it).
const char* const kShownOrderMp4[] = {
    "mp4demux/nocts_mpeg4_bf2.mp4",       "mp4demux/nocts_mpeg4_bf1.mov",    "mp4demux/nocts_xvid_bf1.mp4",
    "mp4demux/nocts_xvid_bf2.3gp",        "mp4demux/nocts_xvid_packed_bf2.mp4", "mp4demux/nocts_h264_bf2.mp4",
    "mp4demux/nocts_h264_pyramid.mov",    "mp4demux/shared_mpeg4_bf1.mov",   "mp4demux/shared_h264_bf2.mp4",
    "mp4demux/shared_jitter_h264.mp4",    "mp4demux/shared_jitter_h264_bf3.3gp"};
INSTANTIATE_TEST_SUITE_P(ShownOrderMp4, PlayedThrough, ::testing::ValuesIn(kShownOrderMp4), StreamTestName);

class ShownOrderMp4 : public ::testing::TestWithParam<const char*> {};

TEST_P(ShownOrderMp4, GoingToEachRecordShowsFfmpegsPictureOfItsNumber) {
  OpenedStream stream(GetParam());
  ASSERT_NO_FATAL_FAILURE(stream.Open());
  ASSERT_EQ(size_t(stream.navigator.GetFrameCount()), stream.expected.size());
  for (int32_t i = 0; i < stream.navigator.GetFrameCount(); ++i) {
    SCOPED_TRACE("record " + std::to_string(i) + ", picture " + std::to_string(stream.navigator.GetFrame(i)->number));
    ASSERT_EQ(stream.navigator.GoToFrame(i, true), S_OK);
    EXPECT_EQ(stream.ShownHash(), stream.ExpectedAt(i));
  }
}

INSTANTIATE_TEST_SUITE_P(Files, ShownOrderMp4, ::testing::ValuesIn(kShownOrderMp4), StreamTestName);

// AVI captures that dropped frames where the decoder holds a picture back,
// and packed bitstreams that end on a reference packed with a B-VOP: the
// records of pictures, in number order, hold FFmpeg's pictures (not the
// B-VOP FFmpeg leaves out at such an end), the empty chunks' records none,
// and going to a picture's number (as `--frame N` does) shows the picture
// full play put on its record.
class AviFramePositions : public ::testing::TestWithParam<const char*> {};

TEST_P(AviFramePositions, GoingToEachPicturesNumberShowsWhatFullPlayShowedThere) {
  OpenedStream stream(GetParam());
  ASSERT_NO_FATAL_FAILURE(stream.Open());
  ASSERT_EQ(stream.navigator.GoToFrame(0, true), S_OK);
  ASSERT_EQ(stream.manager->PlayFromCurrentFrame(), S_OK);
  ASSERT_TRUE(stream.WaitForEnd(20s));
  std::vector<FrameRecord> pictures;
  int32_t largest = 0;
  for (int32_t i = 0; i < stream.navigator.GetFrameCount(); ++i) {
    const FrameRecord record = *stream.navigator.GetFrame(i);
    largest = std::max(largest, record.number);
    if (record.size > 0) pictures.push_back(record);
    else EXPECT_EQ(stream.HashOnRecord(i), "") << "record " << i;
  }
  std::sort(pictures.begin(), pictures.end(), [](auto& a, auto& b) { return a.number < b.number; });
  // From number 0 to the last number.
  EXPECT_EQ(pictures.front().number, 0);
  EXPECT_EQ(pictures.back().number, largest);
  std::vector<std::string> played;
  for (const FrameRecord& record : pictures) played.push_back(stream.hashes.Of(record.stats.mbCount));
  EXPECT_EQ(played, stream.expected);
  for (size_t k = 0; k < pictures.size(); ++k) {
    const int32_t position = stream.navigator.FrameIndexFromSample(pictures[k].number);
    SCOPED_TRACE("picture " + std::to_string(k) + ", number " + std::to_string(pictures[k].number));
    ASSERT_EQ(stream.navigator.GoToFrame(position, true), S_OK);
    EXPECT_EQ(stream.ShownHash(), played[k]);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, AviFramePositions,
                         ::testing::Values("avi_drops_mpg2_bf0.avi", "avi_drops_xvid_packed_bf2.avi",
                                           "avi_drops_xvid_packed_bf1.avi", "avi_xvid_packed_held_b.avi",
                                           "avi_drops_xvid_bf2.avi"),
                         [](const auto& info) { return test_support::FixtureTestName(info.param); });

// H.264 scene cuts: I pictures that are not IDR and bring no parameter sets.
INSTANTIATE_TEST_SUITE_P(SceneCuts, FrameAccuracy, ::testing::Values("es_h264_scenecut.264", "ts_h264_scenecut.ts"),
                         StreamTestName);

// Captures cut inside a group of pictures: FFmpeg shows the pictures from
// the first intra picture on. The pictures shown before that one cannot be
// decoded; going to one of them goes to the first picture that can be.
class CutCapture : public ::testing::TestWithParam<const char*> {};

TEST_P(CutCapture, GoingToPictureZeroAndEverySeventhShowsTheRightPicture) {
  OpenedStream stream(GetParam());
  ASSERT_NO_FATAL_FAILURE(stream.Open());
  const int32_t count = stream.navigator.GetFrameCount();
  ASSERT_FALSE(stream.expected.empty());
  ASSERT_GT(size_t(count), stream.expected.size());
  const int32_t undecodable = count - int32_t(stream.expected.size());
  for (int32_t target = 0; target < count; target += 7) {
    ASSERT_EQ(stream.navigator.GoToFrame(target, true), S_OK) << target;
    const int32_t number = stream.navigator.GetFrame(target)->number;
    EXPECT_EQ(stream.ShownHash(), stream.expected[size_t(std::max(number - undecodable, 0))])
        << "record " << target << ", picture " << number;
    // The current picture, whose fields are shown and which takes the
    // statistics, is the one shown: the first that can be when the target
    // cannot.
    EXPECT_EQ(stream.navigator.GetCurrentFrame()->number, std::max(number, undecodable)) << "record " << target;
    EXPECT_EQ(stream.HashOnRecord(stream.navigator.CurrentPosition()), stream.ShownHash()) << "record " << target;
  }
}

INSTANTIATE_TEST_SUITE_P(HeadCut, CutCapture,
                         ::testing::Values("cut_ts_mpeg2.ts", "cut_ps_mp2.vob", "cut_es_h264.264", "cut_ts_h264.ts"),
                         StreamTestName);
// Periodic intra refresh: no intra picture at all, and FFmpeg shows nothing
// until the parameter sets repeat with a recovery point.
INSTANTIATE_TEST_SUITE_P(IntraRefreshCut, CutCapture, ::testing::Values("cut_ts_h264_refresh.ts"), StreamTestName);

// The picture-type modes: each step lands on the next (or previous)
// record, in display order, of the mode's types, as FFmpeg types the
// picture with that display number, and shows that picture.
struct TypeMode {
  const char* name;
  int32_t mode;
  const char* types;  // FFmpeg's letters the mode stops at
};

const TypeMode kTypeModes[] = {{"I", 2, "I"}, {"P", 3, "P"}, {"B", 4, "B"}, {"IP", 5, "IP"}};

class TypeModeSteps : public ::testing::TestWithParam<std::tuple<const char*, TypeMode>> {};

TEST_P(TypeModeSteps, LandOnThePicturesOfTheModesTypesEachWay) {
  const auto& [fixture, mode] = GetParam();
  OpenedStream stream(fixture);
  ASSERT_NO_FATAL_FAILURE(stream.Open());
  const std::vector<std::string> types =
      test_support::CsvColumn(test_support::ReadCsv(std::string(fixture) + ".frames.csv"), "pict_type");
  const int32_t count = stream.navigator.GetFrameCount();
  ASSERT_EQ(size_t(count), types.size());
  const auto typeOf = [&](int32_t position) { return types[size_t(stream.navigator.GetFrame(position)->number)]; };
  const auto stopsAt = [&](int32_t position) { return std::string(mode.types).find(typeOf(position)) != std::string::npos; };

  AppSettings settings = *stream.parts.settings.Current();
  settings.m_eNavigationMode = mode.mode;
  stream.parts.settings.Publish(settings);

  // Steps from the current picture while the steps move; the positions
  // landed on.
  const auto walk = [&](bool forward) {
    std::vector<int32_t> landed;
    for (int32_t step = 0; step <= count; ++step) {
      const int32_t before = stream.navigator.CurrentPosition();
      const HRESULT hr = forward ? stream.navigator.GoToNextFrame() : stream.navigator.GoToPrevFrame();
      const int32_t after = stream.navigator.CurrentPosition();
      if (after == before) {
        // Nothing further of the mode's types, or the end of the list.
        EXPECT_TRUE(hr == S_OK || hr == 1) << std::hex << hr;
        break;
      }
      EXPECT_EQ(hr, S_OK);
      const std::optional<FrameRecord> record = stream.navigator.GetFrame(after);
      EXPECT_EQ(std::string(1, TypeLetter(record->type)), typeOf(after)) << "record " << after;
      EXPECT_EQ(stream.ShownHash(), stream.ExpectedAt(after)) << "record " << after;
      landed.push_back(after);
    }
    return landed;
  };

  // The records of the mode's types shown after (before) `start`, nearest
  // first.
  const auto numberOf = [&](int32_t position) { return stream.navigator.GetFrame(position)->number; };
  const auto expectedFrom = [&](int32_t start, bool forward) {
    std::vector<int32_t> positions;
    for (int32_t i = 0; i < count; ++i)
      if (stopsAt(i) && (forward ? numberOf(i) > numberOf(start) : numberOf(i) < numberOf(start))) positions.push_back(i);
    std::sort(positions.begin(), positions.end(), [&](int32_t a, int32_t b) {
      return forward ? numberOf(a) < numberOf(b) : numberOf(a) > numberOf(b);
    });
    return positions;
  };

  ASSERT_EQ(stream.navigator.GoToFrame(0, true), S_OK);
  const std::vector<int32_t> forward = expectedFrom(0, true);
  ASSERT_FALSE(forward.empty());
  EXPECT_EQ(walk(true), forward);

  ASSERT_EQ(stream.navigator.GoToFrame(count - 1, true), S_OK);
  EXPECT_EQ(walk(false), expectedFrom(count - 1, false));
}

INSTANTIATE_TEST_SUITE_P(RealStreams, TypeModeSteps,
                         ::testing::Combine(::testing::ValuesIn(kStreams),
                                            ::testing::ValuesIn(kTypeModes)),
                         [](const auto& info) {
                           return test_support::FixtureTestName(std::get<0>(info.param)) + "_" +
                                  std::get<1>(info.param).name;
                         });

// The MPEG-4 decoder changes its output size where the stream does: the
// pictures after the change reach the window at the new size.
TEST(SizeChange, PicturesAfterTheChangeReachTheWindowAtTheNewSize) {
  OpenedStream stream("es_mpeg4_sizechange.m4v");
  ASSERT_NO_FATAL_FAILURE(stream.Open());
  ASSERT_EQ(stream.navigator.GoToFrame(0, true), S_OK);
  HeadlessPlaybackWindow* window = stream.parts.windows.Last();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Surface().Width(), 352);
  EXPECT_EQ(window->Surface().Height(), 288);
  const int64_t shownBefore = window->Published();
  ASSERT_EQ(stream.manager->PlayFromCurrentFrame(), S_OK);
  ASSERT_TRUE(stream.WaitForEnd(20s));
  EXPECT_GT(window->Published(), shownBefore);
  EXPECT_EQ(stream.manager->LastPicture().Width(), 176);
  EXPECT_EQ(stream.manager->LastPicture().Height(), 144);
  EXPECT_EQ(window->Surface().Width(), 176);
  EXPECT_EQ(window->Surface().Height(), 144);
  ASSERT_EQ(stream.manager->UpdateVideoWindowSize(), S_OK);
  EXPECT_EQ(window->ClientSize().width, 176);
}

// A window that cannot rebuild its display for a new picture size, as when
// memory runs out; its old surface stays, so drawing into it would go
// unnoticed.
class UnsizableWindow : public HeadlessPlaybackWindow {
 public:
  HRESULT SetPictureSize(int, int) override {
    attempts.fetch_add(1);
    return E_OUTOFMEMORY;
  }
  std::atomic<int> attempts{0};
};

class UnsizableWindows : public VideoWindowFactory {
 public:
  std::unique_ptr<PlaybackWindow> Create(int width, int height, CodecView*, HRESULT* hr) override {
    auto window = std::make_unique<UnsizableWindow>();
    *hr = window->Surface().Create(width, height, RenderSurface::Creation::kWindow);
    last = window.get();
    return window;
  }
  UnsizableWindow* last = nullptr;
};

TEST(DisplayNotRebuilt, NothingIsDrawnAndTheStreamStillFillsItsRecords) {
  OpenedStream stream("ves_mpeg2.m2v");
  UnsizableWindows windows;
  stream.graphParts.windows = &windows;
  ASSERT_NO_FATAL_FAILURE(stream.Open());
  ASSERT_NE(windows.last, nullptr);
  ASSERT_EQ(stream.navigator.GoToFrame(0, true), S_OK);
  ASSERT_EQ(stream.manager->PlayFromCurrentFrame(), S_OK);
  ASSERT_TRUE(stream.WaitForEnd(20s));
  EXPECT_EQ(windows.last->Published(), 0);
  EXPECT_EQ(stream.manager->RenderFrame(), E_POINTER);
  // Every picture has one size: the window was asked once, not per picture.
  EXPECT_EQ(windows.last->attempts.load(), 1);
  const int32_t count = stream.navigator.GetFrameCount();
  ASSERT_EQ(size_t(count), stream.expected.size());
  for (int32_t i = 0; i < count; ++i)
    EXPECT_EQ(stream.HashOnRecord(i), stream.ExpectedAt(i)) << "record " << i;
}

// H.263+ whose pictures use tools the MPEG-4 / H.263 decoder lacks: no
// picture can be shown, and the user is told once which tools are the
// cause. A stream the decoder takes whole is told nothing.
struct RefusedCase {
  const char* fixture;
  const char* tools;  // named in the message; none for no message
};

class RefusedTools : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedTools, AreNamedOnceWhenTheFirstSeekMeetsThem) {
  OpenedStream stream(GetParam().fixture);
  ASSERT_NO_FATAL_FAILURE(stream.Open());
  ASSERT_EQ(stream.navigator.GoToFrame(0, true), S_OK);
  // The window has the stream's size, whether its pictures decode or not.
  HeadlessPlaybackWindow* window = stream.parts.windows.Last();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Surface().Width(), 352);
  EXPECT_EQ(window->Surface().Height(), 288);
  ASSERT_EQ(stream.navigator.GoToFrame(stream.navigator.GetFrameCount() - 1, true), S_OK);
  std::vector<std::string> expected;
  if (*GetParam().tools)
    expected.push_back(std::string("Warning: The stream uses coding tools the decoder does not support: ") +
                       GetParam().tools + ".\nPictures that use them are not decoded and not shown.");
  EXPECT_EQ(stream.parts.messages.Texts(), expected);
}

TEST(RefusedTools, SavingThePictureOfAStreamWithNoneShownSaysWhyAndWritesNothing) {
  OpenedStream stream("es_h263p_loop.263");
  ASSERT_NO_FATAL_FAILURE(stream.Open());
  ASSERT_EQ(stream.navigator.GoToFrame(0, true), S_OK);
  const std::string target = stream.dir.File("picture.bmp");
  EXPECT_EQ(stream.navigator.SavePicture(target), E_POINTER);
  EXPECT_FALSE(std::filesystem::exists(target));
  ASSERT_FALSE(stream.parts.messages.Texts().empty());
  EXPECT_EQ(stream.parts.messages.Texts().back(),
            "Error: The decoder has shown no picture of this stream, so there is no picture to save.");
}

INSTANTIATE_TEST_SUITE_P(H263Plus, RefusedTools,
                         ::testing::Values(RefusedCase{"m4d_h263p_aic_mq.263", "modified quantisation (Annex T)"},
                                           RefusedCase{"es_h263p_loop.263", "deblocking filter (Annex J)"},
                                           RefusedCase{"es_h263.263", ""}),
                         [](const auto& info) { return StreamTestName({info.param.fixture, info.index}); });

}  // namespace
