// Every sample of every stream through the splitter to capture sinks, as
// FFmpeg reads the file: size, bytes, key flag and time; and frame seeking
// at the splitter's pins.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "outside/avifile/tests/avi_test_builder.h"
#include "outside/avisplitter/tests/avi_graph.h"
#include "outside/avisplitter/tests/avi_oracle.h"
#include "platform/dshow/errors.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace avisplitter::testing {
namespace {

// One run of the delivery tests: a fixture, the layout it is rewritten in, and the format tag its
// audio pin must offer.
struct FileCase {
  const char* fixture;
  Layout layout;
  uint16_t audioTag;
};

// The layout is part of the name because each fixture occurs in three layouts and test names must
// differ.
std::string NameOf(const FileCase& c) { return test_support::FixtureTestName(c.fixture) + "_" + LayoutName(c.layout); }

const FileCase kFiles[] = {
    {"avi_xvid_bf1_mp3.avi", Layout::AsMade, 0x0055},       {"avi_xvid_bf2_pcm.avi", Layout::AsMade, 0x0001},
    {"avi_xvid_bf1_mp3.avi", Layout::OpenDmlParts, 0x0055}, {"avi_xvid_bf2_pcm.avi", Layout::OpenDmlParts, 0x0001},
    {"avi_xvid_bf1_mp3.avi", Layout::NoIndex, 0x0055},      {"avi_xvid_bf2_pcm.avi", Layout::NoIndex, 0x0001},
};

class AviFileTest : public ::testing::TestWithParam<FileCase> {
 protected:
  // Writes the file anew in the test's own directory. The path holds as long as dir_ does, which
  // is to the end of the test.
  std::string Path() {
    const std::string path = dir_.File("file.avi");
    avifile_test::WriteFile(path, FixtureBytes(GetParam().fixture, GetParam().layout));
    return path;
  }
  test_support::TempDir dir_;
};

using Delivery = AviFileTest;

TEST_P(Delivery, EverySampleArrivesAsFfmpegReadsIt) {
  const FileCase& c = GetParam();
  const auto oracle = OraclePackets(c.fixture);
  // Positions in the oracle refer to the fixture as made, not to the rewritten file the splitter
  // opens, so the expected bytes are taken from here in each layout.
  const std::vector<uint8_t> original = test_support::ReadTestData(c.fixture);
  AviGraph graph;
  ASSERT_EQ(graph.Open(Path()), S_OK);
  ASSERT_EQ(graph.OutputCount(), oracle.size());
  graph.AttachSinks();

  CMediaType video, audio;
  ASSERT_EQ(graph.Output(0)->GetMediaType(0, &video), S_OK);
  ASSERT_EQ(graph.Output(1)->GetMediaType(0, &audio), S_OK);
  EXPECT_EQ(video.majortype, MEDIATYPE_Video);
  EXPECT_EQ(video.subtype, FourccGuid(MakeFourcc("XVID")));
  EXPECT_EQ(video.formattype, FORMAT_VideoInfo);
  EXPECT_EQ(reinterpret_cast<const VIDEOINFOHEADER*>(video.pbFormat)->AvgTimePerFrame, 400'000);
  EXPECT_EQ(audio.majortype, MEDIATYPE_Audio);
  EXPECT_EQ(audio.subtype, WaveTagGuid(c.audioTag));
  EXPECT_EQ(audio.formattype, FORMAT_WaveFormatEx);
  EXPECT_EQ(reinterpret_cast<const WAVEFORMATEX*>(audio.pbFormat)->wFormatTag, c.audioTag);

  ASSERT_TRUE(graph.Run());
  ASSERT_TRUE(graph.WaitForEndOfStream(20000));
  for (size_t s = 0; s < oracle.size(); ++s) {
    SCOPED_TRACE("stream " + std::to_string(s));
    const auto got = graph.Sink(s)->Samples();
    ASSERT_EQ(got.size(), oracle[s].size());
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE("sample " + std::to_string(i));
      const OraclePacket& want = oracle[s][i];
      // Asserted rather than expected: equal counts keep the index in range, and equal sizes keep
      // the comparison below inside both buffers.
      ASSERT_EQ(size_t(got[i].actual), want.size);
      EXPECT_EQ(std::memcmp(got[i].bytes.data(), original.data() + want.pos, want.size), 0);
      EXPECT_EQ(got[i].sync, want.key);
      EXPECT_FALSE(got[i].preroll);
      // Every pin's first sample, and only that.
      EXPECT_EQ(got[i].discontinuity, i == 0);
      ASSERT_EQ(got[i].timeResult, S_OK);
      // Ten units are one microsecond, which leaves room for rounding: the audio times come from
      // decimal seconds in a listing.
      EXPECT_LE(std::abs(got[i].start - want.time), 10);
      EXPECT_GT(got[i].stop, got[i].start);
    }
  }
}

// A seek to picture N in pictures: the video pass starts at a key picture,
// the pictures shown before N are preroll with negative times, and N comes
// at time 0 followed by every picture after it once.
TEST_P(Delivery, FramePositionPutsThatPictureAtTimeZeroAfterPreroll) {
  const FileCase& c = GetParam();
  const auto video = OraclePackets(c.fixture)[0];
  AviGraph graph;
  ASSERT_EQ(graph.Open(Path()), S_OK);
  graph.AttachSinks();
  ComPtr<IMediaSeeking> seeking = graph.SeekingAtSink(0);
  ASSERT_TRUE(seeking);
  ASSERT_EQ(seeking->SetTimeFormat(&TIME_FORMAT_FRAME), S_OK);
  LONGLONG duration = 0;
  ASSERT_EQ(seeking->GetDuration(&duration), S_OK);
  ASSERT_EQ(duration, LONGLONG(video.size()));
  // The first value plays the whole stream, the last leaves a single picture to show.
  for (LONGLONG n : {LONGLONG(0), LONGLONG(11), LONGLONG(12), LONGLONG(13), duration - 1}) {
    SCOPED_TRACE(n);
    // Stopped before the sinks are emptied, so that no late sample of the previous pass lands
    // among those of the next.
    graph.Stop();
    graph.Sink(0)->Clear();
    graph.Sink(1)->Clear();
    LONGLONG position = n;
    ASSERT_EQ(seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    ASSERT_TRUE(graph.Run());
    ASSERT_TRUE(graph.WaitForEndOfStream(20000));
    const auto got = graph.Sink(0)->Samples();
    ASSERT_FALSE(got.empty());
    EXPECT_TRUE(got.front().sync);
    // A new pass starts every pin's stream afresh.
    const auto audio = graph.Sink(1)->Samples();
    ASSERT_FALSE(audio.empty());
    EXPECT_TRUE(audio.front().discontinuity);
    EXPECT_TRUE(got.front().discontinuity);
    std::vector<int64_t> shown;
    for (const auto& s : got) {
      EXPECT_EQ(s.preroll, s.start < 0);
      // The slot counted from picture n: after a seek to 12, picture 15 starts at 1,200,000 and
      // gives 3.
      if (!s.preroll) shown.push_back(s.start / 400'000);
    }
    // Samples arrive in decoding order while their times follow the display order, so the slots
    // are sorted first. The right count together with the values 0, 1, 2 and so on shows that no
    // picture is missing or doubled.
    std::sort(shown.begin(), shown.end());
    ASSERT_EQ(shown.size(), size_t(duration - n));
    for (size_t k = 0; k < shown.size(); ++k) EXPECT_EQ(shown[k], int64_t(k));
    // Slots alone would not show which picture came. The sample at time 0 must also have the size
    // of the packet with display number n.
    const auto target = std::find_if(video.begin(), video.end(), [&](auto& p) { return p.display == n; });
    const auto zero = std::find_if(got.begin(), got.end(), [](auto& s) { return s.start == 0; });
    ASSERT_NE(zero, got.end());
    EXPECT_EQ(size_t(zero->actual), target->size);
  }
  // Pictures count from 0, so the duration itself is the first position past the end.
  LONGLONG past = duration;
  EXPECT_EQ(seeking->SetPositions(&past, AM_SEEKING_AbsolutePositioning, nullptr, 0), E_INVALIDARG);
}

// Each output pin made on connection is announced to the application.
TEST(Connection, TellsTheGraphOfEveryPinItMakes) {
  AviGraph graph;
  // Taken before opening and compared as a difference, since adding the splitter to the graph may
  // already have changed it.
  const LONG before = graph.Splitter()->GetPinVersion();
  ASSERT_EQ(graph.Open(test_support::TestDataPath("avi_xvid_bf2_pcm.avi")), S_OK);
  ASSERT_EQ(graph.OutputCount(), 2u);
  EXPECT_EQ(graph.Splitter()->GetPinVersion(), before + 2);
  const ComPtr<IMediaEventEx> events = graph.Events();
  ASSERT_TRUE(events);
  // The loop empties the event queue; its timeout of 0 ends it at the first read that finds
  // nothing. Other events are read but not counted, so they cannot upset the result.
  int changed = 0;
  LONG code = 0;
  LONG_PTR p1 = 0, p2 = 0;
  while (events->GetEvent(&code, &p1, &p2, 0) == S_OK) changed += code == EC_GRAPH_CHANGED;
  EXPECT_EQ(changed, 2);
}

// Six files times the two parameterised tests above make twelve cases.
INSTANTIATE_TEST_SUITE_P(Fixtures, Delivery, ::testing::ValuesIn(kFiles),
                         [](const auto& info) { return NameOf(info.param); });

}  // namespace
}  // namespace avisplitter::testing
