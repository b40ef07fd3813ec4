// The decoder's pins against the recording stand-in engine: delivery and
// times, the decoding loop's edges, flushes and segments, the quality rule,
// output formats and size changes.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "moduleconfig/interfaces.h"
#include "mpeg4dec/filter/decoder_params.h"
#include "mpeg4dec/filter/output_media_types.h"
#include "mpeg4dec/filter/tests/halcyd_rig.h"
#include "mpeg4dec/filter/tests/recording_decoder_stream.h"
#include "platform/dshow/allocator.h"
#include "platform/dshow/errors.h"
#include "platform/dshow/guids.h"
#include "tests/dshow/bounded_wait.h"
#include "tests/dshow/flow_control_cases.h"

namespace halcyd_test {
namespace {

using mpeg4dec::DecoderOptions;

// In units of 100 ns: 40 ms, or 25 pictures a second.
constexpr REFERENCE_TIME kFrame = 400000;
// A full luma plane and two chroma planes of a quarter each: 25344 + 2 * 6336 = 38016 bytes.
constexpr size_t kQcifYv12 = 176 * 144 * 3 / 2;

CMediaType SinkType(const GUID& subtype) {
  CMediaType mt(MEDIATYPE_Video);
  mt.SetSubtype(&subtype);
  return mt;
}

// Sample i covers the i-th 40 ms. The last byte tells the samples apart, and i may be negative:
// the seek tests use that for pictures before the target, and -1 simply becomes byte 255.
FeedSample Timed(int i, bool discontinuity = false) {
  FeedSample s;
  s.bytes = {0x00, 0x00, 0x01, 0xB6, uint8_t(i)};
  s.start = i * kFrame;
  s.stop = (i + 1) * kFrame;
  s.discontinuity = discontinuity;
  return s;
}

// Picks the entries of one kind out of the shared log, in their order. They are copies, so a
// result does not grow with later calls and has to be fetched again.
std::vector<StubCall> Calls(const std::string& what) {
  std::vector<StubCall> out;
  for (const auto& c : StubLog()) {
    if (c.what == what) out.push_back(c);
  }
  return out;
}

// A stand-in engine behind the filter, connected YV12 (or `subtype`) to a
// CaptureSink, paused.
class PinsStreaming : public testing::Test {
 protected:
  // The script is set before connecting, so it is in place whenever the filter creates its engine.
  // Its size is also the one the container claims. With `pause` false the filter stays stopped,
  // for tests that change settings or drive the state themselves. A failed ASSERT leaves only this
  // helper, not the test that called it.
  void Start(const StubScript& script = {}, const GUID& subtype = MEDIASUBTYPE_YV12, bool pause = true) {
    SetStubScript(script);
    ASSERT_NE(rig.filter, nullptr);
    ASSERT_EQ(rig.ConnectInput(CompressedType("mp4v", script.width, script.height)), S_OK);
    rig.sink->accepted = {SinkType(subtype)};
    ASSERT_EQ(rig.ConnectOutput(), S_OK);
    if (pause) {
      ASSERT_EQ(rig.Pause(), S_OK);
    }
  }

  // Takes the route of an outside host: query the configuration interface, set the value, then
  // apply it. A refused value is returned at once and nothing is applied.
  HRESULT SetSetting(const GUID& id, int32_t value) {
    ComPtr<IModuleConfig> config;
    rig.filterRef->QueryInterface(IID_IModuleConfig, config.ReleaseAndGetVoidAddress());
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    HRESULT hr = config->SetValue(&id, &v);
    if (FAILED(hr)) return hr;
    return config->ApplyChanges(nullptr);
  }

  // The factory makes the filter use recording streams in place of the real engine. Each test gets
  // a new fixture and with it a new rig.
  HalcydRig rig{CreateRecordingDecoderStream};
};

// One picture comes out per sample. The first luma byte depends on the picture's number, so a
// repeated or swapped picture would show even with correct times.
TEST_F(PinsStreaming, DeliversEachPictureWithItsTimesAndSize) {
  Start();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(rig.Feed(Timed(i)), S_OK);
  EXPECT_EQ(rig.EndOfStream(), S_OK);
  const auto samples = rig.sink->Samples();
  ASSERT_EQ(samples.size(), 4u);
  for (size_t i = 0; i < samples.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(samples[i].actual, LONG(kQcifYv12));
    EXPECT_EQ(samples[i].start, REFERENCE_TIME(i) * kFrame);
    // The engine gave no duration: the frame duration first, then the
    // distance from the picture before.
    EXPECT_EQ(samples[i].stop, REFERENCE_TIME(i + 1) * kFrame);
    EXPECT_TRUE(samples[i].sync);
    EXPECT_FALSE(samples[i].preroll);
    EXPECT_EQ(samples[i].bytes[0], StubLuma(0, 0, int(i)));
  }
  EXPECT_TRUE(rig.sink->EndOfStreamSeen());
}

// The starts are about 33.37 ms apart, as at 29.97 pictures a second. The first picture has no
// predecessor and takes the 400000 default; the third lasts 667333 - 333667 = 333666. Each
// sample's own stop is just one unit after its start, which shows that it is not used.
TEST_F(PinsStreaming, PictureDurationFollowsTheDistanceBetweenPictures) {
  Start();
  const REFERENCE_TIME starts[] = {0, 333667, 667333, 1001000};
  for (REFERENCE_TIME start : starts) {
    FeedSample s = Timed(0);
    s.start = start;
    s.stop = start + 1;
    EXPECT_EQ(rig.Feed(s), S_OK);
  }
  const auto samples = rig.sink->Samples();
  ASSERT_EQ(samples.size(), 4u);
  EXPECT_EQ(samples[0].stop, kFrame);
  EXPECT_EQ(samples[1].stop, 333667 + 333667);
  EXPECT_EQ(samples[2].stop, 667333 + 333666);
}

// The first start is 4294967096, just under 2^32, and the next lies beyond it. Cut to 32 bits, the
// second would read 399800 and time would seem to run backwards.
TEST_F(PinsStreaming, TimesBeyondThirtyTwoBitsKeepTheirDuration) {
  StubScript script;
  script.duration = 0;
  Start(script);
  const REFERENCE_TIME base = (REFERENCE_TIME(1) << 32) - 200;  // about 430 s
  for (int i = 0; i < 3; ++i) {
    FeedSample s = Timed(i);
    s.start = base + i * kFrame;
    EXPECT_EQ(rig.Feed(s), S_OK);
  }
  const auto samples = rig.sink->Samples();
  ASSERT_EQ(samples.size(), 3u);
  // Begins at 1 because the first picture has no distance to measure and takes the default
  // duration.
  for (size_t i = 1; i < samples.size(); ++i) {
    EXPECT_EQ(samples[i].start, base + REFERENCE_TIME(i) * kFrame);
    EXPECT_EQ(samples[i].stop - samples[i].start, kFrame);
  }
}

// The picture starts at 800000 and must stop at 923456; a duration from the engine takes
// precedence over the 400000 default.
TEST_F(PinsStreaming, EngineDurationIsKept) {
  StubScript script;
  script.duration = 123456;
  Start(script);
  EXPECT_EQ(rig.Feed(Timed(2)), S_OK);
  const auto samples = rig.sink->Samples();
  ASSERT_EQ(samples.size(), 1u);
  EXPECT_EQ(samples[0].stop, 2 * kFrame + 123456);
}

struct TimeCase {
  const char* name;
  bool start, stop;
  int64_t expected;  // time handed to the engine
};

class EngineTimestamp : public PinsStreaming, public testing::WithParamInterface<TimeCase> {};

// A start without a stop counts as no time at all, so the engine gets kNoSampleTime and not the
// start. The last recorded call is the one that belongs to this sample.
TEST_P(EngineTimestamp, OnlyAFullyTimedSampleGivesItsStart) {
  Start();
  FeedSample s = Timed(3);
  if (!GetParam().start) s.start.reset();
  if (!GetParam().stop) s.stop.reset();
  ASSERT_EQ(rig.Feed(s), S_OK);
  const auto times = Calls("SET_SAMPLE_TIME");
  ASSERT_FALSE(times.empty());
  EXPECT_EQ(times.back().time, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Samples, EngineTimestamp,
                         testing::Values(TimeCase{"StartAndStop", true, true, 3 * kFrame},
                                         TimeCase{"StartOnly", true, false, mpeg4dec::kNoSampleTime},
                                         TimeCase{"NoTimes", false, false, mpeg4dec::kNoSampleTime}),
                         [](const auto& info) { return std::string(info.param.name); });

// All three samples reach the engine, because later pictures may refer to earlier ones; just the
// third, at 800000, goes downstream. Hiding a picture is no error, so each feed still returns
// S_OK.
TEST_F(PinsStreaming, PrerollAndNegativeTimePicturesAreDecodedButNotShown) {
  Start();
  FeedSample preroll = Timed(0);
  preroll.preroll = true;
  EXPECT_EQ(rig.Feed(preroll), S_OK);
  FeedSample early = Timed(1);
  early.start = -kFrame;
  early.stop = 0;
  EXPECT_EQ(rig.Feed(early), S_OK);
  EXPECT_EQ(rig.Feed(Timed(2)), S_OK);
  EXPECT_EQ(Calls("Push").size(), 3u);
  const auto samples = rig.sink->Samples();
  ASSERT_EQ(samples.size(), 1u);
  EXPECT_EQ(samples[0].start, 2 * kFrame);
}

// What a sample lets out is judged by the picture's own time, not by the
// sample's: an engine holds references back, so a sample before the start
// (an MP4 picture past the edit's end, stamped before the start) lets out
// one shown after it. Times in frames.
struct LetOutCase {
  const char* name;
  struct Sample {
    std::optional<int> start;  // none: no time
    bool preroll;
  };
  // The first three fields of a row run in parallel: sample i lets out picture i. `shown` is what
  // remains of the pictures, in the same order.
  std::vector<Sample> samples;
  // The start of the picture each sample lets out.
  std::vector<int> pictures;
  std::vector<int> shown;
};
// Lets googletest print the case's name on a failure in place of a dump of the object's bytes.
void PrintTo(const LetOutCase& c, std::ostream* os) { *os << c.name; }
class PicturesLetOut : public PinsStreaming, public testing::WithParamInterface<LetOutCase> {};

TEST_P(PicturesLetOut, AreShownByTheirOwnTimes) {
  const LetOutCase& c = GetParam();
  StubScript script;
  for (int start : c.pictures) script.pictureStarts.push_back(start * kFrame);
  Start(script);
  for (size_t i = 0; i < c.samples.size(); ++i) {
    FeedSample sample = Timed(int(i));
    // Timed always sets both times, so they are cleared first and set again only if the case has a
    // start.
    sample.start = sample.stop = std::nullopt;
    if (c.samples[i].start) {
      sample.start = *c.samples[i].start * kFrame;
      sample.stop = *sample.start + kFrame;
    }
    sample.preroll = c.samples[i].preroll;
    EXPECT_EQ(rig.Feed(sample), S_OK);
  }
  std::vector<int> shown;
  for (const auto& sample : rig.sink->Samples()) {
    EXPECT_FALSE(sample.preroll);
    // The starts are whole multiples of kFrame, so the division brings back the case's numbers
    // exactly.
    shown.push_back(int(sample.start / kFrame));
  }
  EXPECT_EQ(shown, c.shown);
}

// Take the marked-preroll case: the sample at -3 lets out picture -3, which lies before the start
// and is dropped. The preroll sample at -1 lets out picture 0, later than the sample itself, so it
// is shown. The plain sample at 1 shows picture 1. A preroll sample without a time offers nothing
// to compare with, so what it lets out stays hidden.
INSTANTIATE_TEST_SUITE_P(
    Cases, PicturesLetOut,
    testing::Values(
        // The last P-VOP of an MP4 lies past the edit's end: the P-VOP before
        // it comes out while it is decoded, then the B-VOP shown between them.
        LetOutCase{"AReferenceLetOutBySampleBeforeTheStart", {{0, false}, {2, false}, {-2, false}, {3, false}},
                   {0, 1, 2, 3}, {0, 1, 2, 3}},
        LetOutCase{"AReferenceLetOutBySampleMarkedPreroll", {{-3, true}, {-1, true}, {1, false}},
                   {-3, 0, 1}, {0, 1}},
        LetOutCase{"APictureBeforeTheStartLetOutByASampleAfterIt", {{0, false}, {1, false}}, {-1, 1}, {1}},
        // A sample marked preroll at the time of the first picture shown
        // (one time stamp for two pictures): its own picture is not shown,
        // one timed after it is.
        LetOutCase{"APrerollSampleAtTheStartKeepsItsOwnPictureBack", {{0, true}, {0, true}, {0, false}},
                   {0, 1, 2}, {1, 2}},
        LetOutCase{"APrerollSampleWithoutATimeKeepsAllItLetsOutBack", {{std::nullopt, true}, {2, false}},
                   {1, 2}, {2}}),
    [](const auto& info) { return std::string(info.param.name); });

// A fresh engine holds no input, so the mark on the first sample leads to no clearing and is not
// passed on. The same mark on the second sample does both.
TEST_F(PinsStreaming, FirstSampleStartsTheEngineEvenWhenMarkedDiscontinuous) {
  Start();
  EXPECT_EQ(rig.Feed(Timed(0, true)), S_OK);
  EXPECT_TRUE(Calls("CLEAR_INPUT").empty());
  EXPECT_EQ(rig.Feed(Timed(1, true)), S_OK);
  EXPECT_EQ(Calls("CLEAR_INPUT").size(), 1u);
  const auto samples = rig.sink->Samples();
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_FALSE(samples[0].discontinuity);
  EXPECT_TRUE(samples[1].discontinuity);
}

// The sample is accepted with S_OK, so upstream carries on, yet the engine is not called for it.
TEST_F(PinsStreaming, EmptySamplesAreNotDecoded) {
  Start();
  FeedSample empty;
  empty.start = 0;
  EXPECT_EQ(rig.Feed(empty), S_OK);
  EXPECT_TRUE(Calls("Push").empty());
}

// The pins are connected but the filter was never paused. S_FALSE tells the source to stop sending
// without reporting an error.
TEST_F(PinsStreaming, SamplesWhileStoppedAreRefused) {
  Start({}, MEDIASUBTYPE_YV12, false);
  EXPECT_EQ(rig.Feed(Timed(0)), S_FALSE);
  EXPECT_TRUE(Calls("Push").empty());
}

// With 0 as the answer to each push the filter makes no progress, so the loop has to end by its
// own limit.
TEST_F(PinsStreaming, AnEngineThatKeepsAskingForTheSameBytesEndsTheLoop) {
  StubScript script;
  script.pushResult = 0;
  Start(script);
  EXPECT_EQ(rig.Feed(Timed(0)), S_OK);
  // Measured on the first sample, then compared with the second: an equal count shows that the
  // limit starts anew for each sample.
  const size_t perSample = Calls("Push").size();
  EXPECT_EQ(rig.Feed(Timed(1)), S_OK);
  // A few calls per sample at most, the same for every sample.
  EXPECT_LE(perSample, 16u);
  EXPECT_EQ(Calls("Push").size(), 2 * perSample);
}

// Each sample takes its own call and one owed call, so two samples make four. The loop must not
// take a missing picture as the sign that the engine is done.
TEST_F(PinsStreaming, EveryCallTheEngineAsksForIsMadeEvenWithoutAPictureToShow) {
  // Preroll pictures are decoded, not converted: the engine reports none.
  StubScript script;
  script.callsOwed = 1;
  script.pictureEveryPush = false;
  Start(script);
  EXPECT_EQ(rig.Feed(Timed(0)), S_OK);
  EXPECT_EQ(rig.Feed(Timed(1)), S_OK);
  EXPECT_EQ(Calls("Push").size(), 4u);
}

// Two owed calls make three pushes per sample, six in all. Although stopping begins during the
// second sample's first delivery, its two remaining calls are still made, so the engine is not
// left in the middle of a sample; their pictures are not delivered.
TEST_F(PinsStreaming, AnOutputSampleLostMidSampleStillLetsTheEngineFinishIt) {
  StubScript script;
  script.callsOwed = 2;
  Start(script);
  EXPECT_EQ(rig.Feed(Timed(0)), S_OK);
  const size_t shown = rig.sink->SampleCount();
  // Stopping begins while the first picture of the next sample is delivered.
  rig.sink->onReceive = [&](IMediaSample*) { rig.filter->State().stopping = true; };
  EXPECT_EQ(rig.Feed(Timed(1)), S_FALSE);
  EXPECT_EQ(Calls("Push").size(), 6u);
  EXPECT_EQ(rig.sink->SampleCount(), shown + 1);
}

// One picture from the sample and two from draining make three. Exactly two Drain calls are made,
// and the end of stream goes out after the last picture.
TEST_F(PinsStreaming, EndOfStreamDrainsBufferedPictures) {
  StubScript script;
  script.drainPictures = 2;
  Start(script);
  EXPECT_EQ(rig.Feed(Timed(0)), S_OK);
  EXPECT_EQ(rig.EndOfStream(), S_OK);
  EXPECT_EQ(rig.sink->SampleCount(), 3u);
  EXPECT_EQ(Calls("Drain").size(), 2u);
  const auto events = rig.sink->Events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), "EndOfStream");
}

// A renderer waits for this notice to finish playback, so it must be sent even if no picture ever
// was.
TEST_F(PinsStreaming, EndOfStreamWithNothingBufferedStillGoesDownstream) {
  Start();
  EXPECT_EQ(rig.EndOfStream(), S_OK);
  EXPECT_EQ(rig.sink->SampleCount(), 0u);
  EXPECT_TRUE(rig.sink->EndOfStreamSeen());
}

// The flush itself does not touch the engine; the clearing is put off until the next sample
// arrives. The order matters: a push before the clearing would join new data to the remains of the
// old.
TEST_F(PinsStreaming, FlushClearsTheEngineInputBeforeTheNextSample) {
  Start();
  EXPECT_EQ(rig.Feed(Timed(0)), S_OK);
  EXPECT_EQ(rig.input->BeginFlush(), S_OK);
  EXPECT_EQ(rig.input->EndFlush(), S_OK);
  EXPECT_TRUE(Calls("CLEAR_INPUT").empty());
  EXPECT_EQ(rig.Feed(Timed(1)), S_OK);
  const auto names = StubCallNames();
  const auto clear = std::find(names.begin(), names.end(), "CLEAR_INPUT");
  ASSERT_NE(clear, names.end());
  EXPECT_NE(std::find(clear, names.end(), "Push"), names.end());
  const auto events = rig.sink->Events();
  EXPECT_NE(std::find(events.begin(), events.end(), "BeginFlush"), events.end());
  EXPECT_NE(std::find(events.begin(), events.end(), "EndFlush"), events.end());
  EXPECT_EQ(rig.sink->SampleCount(), 2u);
}

// In contrast to a flush, a new segment clears the engine's input at once, without waiting for a
// sample. The sink's pin must receive the segment's own start time, 10.
TEST_F(PinsStreaming, NewSegmentClearsTheEngineInputAndGoesDownstream) {
  Start();
  EXPECT_EQ(rig.Feed(Timed(0)), S_OK);
  EXPECT_EQ(rig.input->NewSegment(10, 20, 1.0), S_OK);
  EXPECT_EQ(Calls("CLEAR_INPUT").size(), 1u);
  const auto events = rig.sink->Events();
  EXPECT_NE(std::find(events.begin(), events.end(), "NewSegment"), events.end());
  EXPECT_EQ(rig.sink->Input()->CurrentStartTime(), 10);
}

// After the first S_FALSE the second picture is not offered, yet both samples are accepted and
// decoded. Downstream's refusal is not handed back to the source as an error.
TEST_F(PinsStreaming, ARefusingDownstreamStopsFurtherOffersUntilTheNextRun) {
  Start();
  rig.sink->receiveResults[0] = S_FALSE;
  EXPECT_EQ(rig.Feed(Timed(0)), S_OK);
  EXPECT_EQ(rig.Feed(Timed(1)), S_OK);
  EXPECT_EQ(rig.sink->ReceiveCalls(), 1u);
  EXPECT_EQ(Calls("Push").size(), 2u);
}

// The setting keeps its default here and no lateness is reported, so the mode sent to the engine
// must be 0, whatever value the setting itself has.
TEST_F(PinsStreaming, SkipModeThreeNeverReachesTheEngine) {
  Start();
  for (int i = 0; i < 3; ++i) rig.Feed(Timed(i));
  const auto options = Calls("SET_OPTIONS");
  ASSERT_FALSE(options.empty());
  for (const auto& c : options) EXPECT_EQ(c.options.skipMode, 0u);
}

// Five samples lead to a single call: options are compared with what the engine already has, not
// sent again with each sample.
TEST_F(PinsStreaming, OptionsGoToTheEngineOncePerChange) {
  Start();
  for (int i = 0; i < 5; ++i) rig.Feed(Timed(i));
  EXPECT_EQ(Calls("SET_OPTIONS").size(), 1u);
}

// ---- the quality rule ---------------------------------------------------------

struct QualityCase {
  // All lateness is in units of 100 ns, so 3000000 is 300 ms and 1000000 is 100 ms.
  const char* name;
  int pictures;             // decoded before the message under test
  REFERENCE_TIME sustained;  // lateness the renderer reports after each of them (0: none)
  REFERENCE_TIME late;
  uint32_t expected;         // skip mode the next sample is decoded with
};

class QualityRule : public PinsStreaming, public testing::WithParamInterface<QualityCase> {};

// Each round feeds a picture first and reports lateness after it, as a renderer would. The message
// under test acts on the sample after it, so one more is fed before looking.
TEST_P(QualityRule, TurnsLatenessIntoASkipMode) {
  Start();
  int t = 0;
  Quality q;
  for (int i = 0; i < GetParam().pictures; ++i) {
    rig.Feed(Timed(t++));
    if (GetParam().sustained != 0) {
      q.Late = GetParam().sustained;
      ASSERT_EQ(rig.output->Notify(nullptr, q), S_OK);
    }
  }
  q.Late = GetParam().late;
  ASSERT_EQ(rig.output->Notify(nullptr, q), S_OK);
  rig.Feed(Timed(t++));
  const auto options = Calls("SET_OPTIONS");
  ASSERT_FALSE(options.empty());
  // Options are sent on a change only, so the last entry is the mode in force even if it was sent
  // for an earlier sample.
  EXPECT_EQ(options.back().options.skipMode, GetParam().expected);
}

// The picture counts lie on both sides of the limit of 30: after 21 pictures at 300 ms the mode is
// still 1, after 33 it has moved on to 2. The rows with 40 start from mode 2, to show that 300 ms
// keeps it and 100 ms takes it back to 1.
INSTANTIATE_TEST_SUITE_P(
    Lateness, QualityRule,
    testing::Values(
        // Both applications of one message: 0 → 1, then 1 stays (n = 0 ≤ 30).
        QualityCase{"VeryLateFromAllSkipsB", 1, 0, 3000000, 1},
        QualityCase{"VeryLateForTwentyPicturesStillSkipsB", 21, 3000000, 3000000, 1},
        QualityCase{"VeryLateForThirtyPicturesSkipsBAndP", 33, 3000000, 3000000, 2},
        QualityCase{"VeryLateWhileSkippingBAndPStays", 40, 3000000, 3000000, 2},
        QualityCase{"LateBetweenThresholdsSkipsB", 1, 0, 1000000, 1},
        QualityCase{"LateBetweenThresholdsAfterSkippingBAndPSkipsB", 40, 3000000, 1000000, 1},
        // Below 75 ms a reduced mode is dropped before the next sample.
        QualityCase{"SlightlyLateDecodesAll", 25, 3000000, 500000, 0},
        QualityCase{"OnTimeDecodesAll", 5, 3000000, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// With a fixed mode the message is answered S_FALSE, meaning not acted on, and the engine gets the
// configured 2 despite 300 ms of lateness.
TEST_F(PinsStreaming, QualityMessagesAreIgnoredUnlessSkipModeObeysThem) {
  Start();
  ASSERT_EQ(SetSetting(mpeg4dec::decoder_params::kSkipMode, 2), S_OK);
  Quality q;
  q.Late = 3000000;
  EXPECT_EQ(rig.output->Notify(nullptr, q), S_FALSE);
  rig.Feed(Timed(0));
  EXPECT_EQ(Calls("SET_OPTIONS").back().options.skipMode, 2u);
}

// A single message is sent; after it the pictures alone bring the mode back. Each takes its 40 ms
// off the lateness, and 100 - 40 - 40 = 20 ms is below the limit. A further sample is needed to
// see it, because the mode travels with the next one decoded.
TEST_F(PinsStreaming, LatenessIsWorkedOffByThePicturesShown) {
  Start();
  rig.Feed(Timed(0));
  Quality q;
  q.Late = 1000000;  // 100 ms: skipping B until 25 ms are left
  rig.output->Notify(nullptr, q);
  rig.Feed(Timed(1));
  EXPECT_EQ(Calls("SET_OPTIONS").back().options.skipMode, 1u);
  rig.Feed(Timed(2));  // 60 ms left after the first, 20 ms after the second
  rig.Feed(Timed(3));
  EXPECT_EQ(Calls("SET_OPTIONS").back().options.skipMode, 0u);
}

// After a seek the pictures before the target are decoded while the clock
// already runs: the first ones shown come late, and the renderer says so.
// That lateness is the seek's, and no B pictures are skipped for it.
class AfterASeek : public PinsStreaming {
 protected:
  // Plays two pictures, then seeks: a discontinuity and `preroll` pictures
  // before the target (negative times). Returns the next picture's number.
  int SeekWithPreroll(int preroll) {
    Start();
    rig.Feed(Timed(0));
    rig.Feed(Timed(1));
    // For 5 the numbers run from -5 to -1, so the target is picture 0, and only the first carries
    // the discontinuity.
    for (int i = 0; i < preroll; ++i) rig.Feed(Timed(i - preroll, i == 0));
    return 0;
  }
  // A picture shown, then the renderer's lateness for it.
  void ShowLate(int& t, REFERENCE_TIME late) {
    // The message must come after the picture it is about, since the filter counts the pictures
    // shown since the seek.
    rig.Feed(Timed(t++));
    Quality q;
    q.Late = late;
    ASSERT_EQ(rig.output->Notify(nullptr, q), S_OK);
  }
  uint32_t NextSkipMode(int& t) {
    // Asking costs a picture: the sample fed here is shown as well and moves `t` on, which the
    // counts in the tests include.
    rig.Feed(Timed(t++));
    return Calls("SET_OPTIONS").back().options.skipMode;
  }
};

// Three late pictures and the one fed by NextSkipMode are fewer than the five prerolled, so even
// 300 ms changes nothing. The sink holds two pictures from before the seek and four after it; no
// prerolled one is among them.
TEST_F(AfterASeek, LatenessWhileThePrerollIsMadeUpSkipsNothing) {
  int t = SeekWithPreroll(5);
  for (REFERENCE_TIME late : {3000000, 2000000, 1000000}) ShowLate(t, late);
  EXPECT_EQ(NextSkipMode(t), 0u);
  EXPECT_EQ(rig.sink->Samples().size(), 2u + 4u);
}

// The first query already shows the fourth picture and still gets 0. Afterwards 100 ms is enough
// for mode 1, where 300 ms had no effect before.
TEST_F(AfterASeek, LatenessCountsAgainOnceAsManyPicturesWereShownAsPrerolled) {
  int t = SeekWithPreroll(3);
  for (int i = 0; i < 3; ++i) ShowLate(t, 3000000);
  EXPECT_EQ(NextSkipMode(t), 0u);
  ShowLate(t, 1000000);  // the fifth picture shown: past the three
  EXPECT_EQ(NextSkipMode(t), 1u);
}

// Only three late reports for five prerolled pictures, so the count alone would still excuse the
// last. The 10 ms report in between ends the allowance early, and the 100 ms after it counts.
TEST_F(AfterASeek, LatenessCountsAgainOnceAPictureCameInTime) {
  int t = SeekWithPreroll(5);
  ShowLate(t, 2000000);
  ShowLate(t, 100000);  // caught up
  ShowLate(t, 1000000);
  EXPECT_EQ(NextSkipMode(t), 1u);
}

// ---- output formats -----------------------------------------------------------

TEST_F(PinsStreaming, RgbConnectionsTellTheEngineTheyAreBottomUp) {
  // A positive height in a bitmap header means the bottom row comes first. The filter passes this
  // to the engine as a negative height, -144, and a picture takes 176 * 144 * 4 = 101376 bytes.
  Start({}, MEDIASUBTYPE_RGB32);
  const auto mt = rig.output->CurrentMediaType();
  EXPECT_EQ(mt.subtype, MEDIASUBTYPE_RGB32);
  EXPECT_TRUE(rig.filter->State().bottomUp);
  EXPECT_EQ(rig.filter->Holder().OutputDesc().height, -144);
  rig.Feed(Timed(0));
  // Looked up after the first sample is fed, so the description checked is the one the engine was
  // really opened with.
  const auto opens = Calls("OPEN");
  ASSERT_FALSE(opens.empty());
  EXPECT_EQ(opens.back().desc.fourcc, MakeFourcc("BGR4"));
  EXPECT_EQ(rig.sink->Samples().at(0).actual, 176 * 144 * 4);
}

// The proposal belongs to the caller and must still say -144 afterwards. The filter's own copy
// holds 144 with bottomUp false, so the direction is kept in the flag and not in the stored
// height.
TEST_F(PinsStreaming, ATopDownRgbProposalIsAppliedAsBottomUpWithoutTouchingTheProposal) {
  Start({}, MEDIASUBTYPE_RGB32, false);
  CMediaType proposal;
  ASSERT_EQ(rig.output->GetMediaType(10, &proposal), S_OK);
  auto* info = reinterpret_cast<VIDEOINFOHEADER*>(proposal.Format());
  info->bmiHeader.biHeight = -144;
  ASSERT_EQ(rig.output->SetOutputType(proposal), S_OK);
  EXPECT_EQ(info->bmiHeader.biHeight, -144);
  EXPECT_FALSE(rig.filter->State().bottomUp);
  EXPECT_EQ(rig.filter->State().outputFormat.bmiHeader.biHeight, 144);
  EXPECT_EQ(rig.filter->Holder().OutputDesc().height, 144);
}

TEST_F(PinsStreaming, VmrDeinterlacingMarksSamplesThroughTheirProperties) {
  Start({}, MEDIASUBTYPE_YV12, false);
  // Set before pausing, so that the first picture is already delivered under the new setting.
  ASSERT_EQ(SetSetting(mpeg4dec::decoder_params::kDeinterlace, 3), S_OK);
  ASSERT_EQ(rig.Pause(), S_OK);
  rig.Feed(Timed(1));
  const auto samples = rig.sink->Samples();
  ASSERT_EQ(samples.size(), 1u);
  // The mask demands these bits and allows others. The start time is checked as well, because
  // marking a sample through its properties must not lose its times.
  EXPECT_EQ(samples[0].sampleFlags & 0x111u, 0x111u);
  EXPECT_EQ(samples[0].typeSpecificFlags, 4u);
  EXPECT_EQ(samples[0].start, kFrame);
  // The offered type has to agree with the marks on the samples, since the renderer sees the type
  // first.
  CMediaType offered;
  ASSERT_EQ(rig.output->GetMediaType(1, &offered), S_OK);
  EXPECT_EQ(VideoInfo2(offered)->dwInterlaceFlags, 0x81u);
}

TEST_F(PinsStreaming, OutputTypesNeedAConnectedInput) {
  // The script is shared by all tests of the program, so it is reset even though nothing is
  // connected here.
  SetStubScript({});
  CMediaType mt;
  EXPECT_EQ(rig.output->GetMediaType(0, &mt), VFW_E_NOT_CONNECTED);
  EXPECT_EQ(rig.output->CheckMediaType(&mt), VFW_E_NOT_CONNECTED);
  ALLOCATOR_PROPERTIES props;
  ComPtr<IMemAllocator> allocator;
  ASSERT_EQ(CMemAllocator::Create(allocator.ReleaseAndGetAddressOf()), S_OK);
  // The allocator is a real one, so the refusal comes from the missing connection; its code
  // differs from the one for the type calls.
  EXPECT_EQ(rig.output->DecideBufferSize(allocator.Get(), &props), E_UNEXPECTED);
}

// First through a sink that takes nothing else, then directly. The direct check takes an offered
// type and swaps only the subtype, so size and format block cannot be the cause of the refusal.
TEST_F(PinsStreaming, OutputRefusesYvyu) {
  SetStubScript({});
  ASSERT_EQ(rig.ConnectInput(CompressedType("mp4v", 176, 144)), S_OK);
  rig.sink->accepted = {SinkType(MEDIASUBTYPE_YVYU)};
  EXPECT_NE(rig.ConnectOutput(), S_OK);
  CMediaType yvyu;
  ASSERT_EQ(rig.output->GetMediaType(0, &yvyu), S_OK);
  yvyu.SetSubtype(&MEDIASUBTYPE_YVYU);
  EXPECT_EQ(rig.output->CheckMediaType(&yvyu), VFW_E_TYPE_NOT_ACCEPTED);
}

// ---- size changes -------------------------------------------------------------

TEST_F(PinsStreaming, ANewCodedSizeTakenDynamicallyTravelsWithTheFirstNewPicture) {
  StubScript script;
  script.width = 352;
  script.height = 288;
  script.resizeAtPush = 2;
  script.resizeWidth = 176;
  script.resizeHeight = 144;
  Start(script);
  // Set after Start, so the answer is kept for the size change and not used up while connecting.
  rig.sink->dynamicQueryAnswers = {S_OK};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(rig.Feed(Timed(i)), S_OK);
  const auto samples = rig.sink->Samples();
  ASSERT_GE(samples.size(), 3u);
  EXPECT_EQ(samples[0].actual, 352 * 288 * 3 / 2);
  EXPECT_FALSE(samples[0].type.has_value());
  // The picture of the push that changed the size is not shown.
  const auto& first = samples[2];
  ASSERT_TRUE(first.type.has_value());
  const VIDEOINFOHEADER2* v2 = VideoInfo2(*first.type);
  ASSERT_NE(v2, nullptr);
  EXPECT_EQ(v2->bmiHeader.biWidth, 176);
  EXPECT_EQ(v2->bmiHeader.biHeight, 144);
  EXPECT_EQ(first.actual, LONG(kQcifYv12));
  // The type travels once: if a fourth picture arrived, it must come without one.
  EXPECT_FALSE(samples.back().type.has_value() && samples.size() > 3 && &samples.back() != &first);
  EXPECT_EQ(VideoInfo2(rig.output->CurrentMediaType())->bmiHeader.biWidth, 176);
}

// The picture grows from 38016 to 152064 bytes while the agreed buffers stay small. The sink
// declines the new type and the graph declines to reconnect, so the old type remains, and what is
// delivered must still fit it.
TEST_F(PinsStreaming, ARefusedSizeChangeKeepsTheOldTypeAndNeverOverflowsTheBuffer) {
  StubScript script;
  script.width = 176;
  script.height = 144;
  script.resizeAtPush = 1;
  script.resizeWidth = 352;
  script.resizeHeight = 288;
  Start(script);
  rig.sink->dynamicQueryAnswers = {S_FALSE};
  rig.graph->reconnectAnswer = VFW_E_WRONG_STATE;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(rig.Feed(Timed(i)), S_OK);
  // Reconnecting through the graph is the second way, tried after the sink has said no.
  EXPECT_GE(rig.graph->reconnectCalls, 1);
  EXPECT_EQ(VideoInfo2(rig.output->CurrentMediaType())->bmiHeader.biWidth, 176);
  for (const auto& s : rig.sink->Samples()) {
    EXPECT_EQ(s.actual, LONG(kQcifYv12));
    EXPECT_FALSE(s.type.has_value());
  }
}

// ---- seeking ----------------------------------------------------------------

TEST_F(PinsStreaming, SeekingOnTheOutputPassesToTheInputsPeer) {
  // Filled before connecting, so the source has its ten samples, 400 ms in all, when the duration
  // is asked.
  for (int i = 0; i < 10; ++i) rig.sourceSamples.push_back({Timed(i).bytes, i * kFrame, (i + 1) * kFrame});
  Start({}, MEDIASUBTYPE_YV12, false);
  ComPtr<IMediaSeeking> seeking;
  ASSERT_EQ(rig.output->QueryInterface(IID_IMediaSeeking, seeking.ReleaseAndGetVoidAddress()), S_OK);
  LONGLONG duration = 0;
  EXPECT_EQ(seeking->GetDuration(&duration), S_OK);
  EXPECT_EQ(duration, 10 * kFrame);
  ComPtr<IMediaPosition> position;
  EXPECT_EQ(rig.output->QueryInterface(IID_IMediaPosition, position.ReleaseAndGetVoidAddress()), S_OK);
  // Without an upstream peer there is nothing to seek.
  seeking = nullptr;
  position = nullptr;
  // Each end of a connection is disconnected separately, so both calls are needed. The seeking
  // interface can still be queried afterwards; it is its calls that report the missing connection.
  ASSERT_EQ(rig.source->Output()->Disconnect(), S_OK);
  ASSERT_EQ(rig.input->Disconnect(), S_OK);
  ASSERT_EQ(rig.output->QueryInterface(IID_IMediaSeeking, seeking.ReleaseAndGetVoidAddress()), S_OK);
  EXPECT_EQ(seeking->GetDuration(&duration), VFW_E_NOT_CONNECTED);
}

// ---- flow control and stopping -----------------------------------------------

class OutputFlowControl : public testing::TestWithParam<dshow_test::FlowCase> {};

// The pin is neither connected nor streaming, so the block states are tested by themselves. The
// cases are shared; the query shows that this pin offers the interface.
TEST_P(OutputFlowControl, MovesThroughTheBlockStatesWithTheirCodes) {
  HalcydRig rig{CreateRecordingDecoderStream};
  ASSERT_NE(rig.output, nullptr);
  ComPtr<IPinFlowControl> flow;
  ASSERT_EQ(rig.output->QueryInterface(IID_IPinFlowControl, flow.ReleaseAndGetVoidAddress()), S_OK);
  dshow_test::RunFlowCase(*rig.output, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputFlowControl, testing::ValuesIn(dshow_test::FlowControlCases()),
                         dshow_test::FlowCaseName);

TEST_F(PinsStreaming, PausingWhileTheOutputIsBlockedWaitsForUnblock) {
  Start({}, MEDIASUBTYPE_YV12, false);
  // Without an event the call blocks the pin before it returns, so Pause is sure to find it
  // blocked.
  ASSERT_EQ(rig.output->Block(AM_PIN_FLOW_CONTROL_BLOCK, nullptr), S_OK);
  // Marks that Pause has not returned yet; any other value in `paused` is its result.
  constexpr HRESULT kNotYet = MakeHResult(0x8000000Au);
  std::atomic<HRESULT> paused{kNotYet};
  // Pause has to run on its own thread, because the unblocking that releases it comes from this
  // one.
  std::thread pauser([&] { paused = rig.filterRef->Pause(); });
  // Gives the thread time to reach the wait; a Pause that ignored the block would have returned by
  // then.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(paused, kNotYet);
  ASSERT_EQ(rig.output->Block(0, nullptr), S_OK);
  EXPECT_TRUE(dshow_test::BoundedWait([&] { return paused != kNotYet; }, 1000));
  pauser.join();
  EXPECT_EQ(paused, S_OK);
}

TEST_F(PinsStreaming, StopReturnsPromptlyWhileTheSinkHoldsADelivery) {
  for (int i = 0; i < 50; ++i) rig.sourceSamples.push_back({Timed(i).bytes, i * kFrame, (i + 1) * kFrame});
  Start({}, MEDIASUBTYPE_YV12, false);
  // The gate is closed before running, so the very first delivery is held inside the sink.
  rig.sink->CloseGate();
  ASSERT_EQ(rig.Run(), S_OK);
  // Stop is called only once a delivery is known to be stuck; otherwise the test could pass
  // without one.
  ASSERT_TRUE(rig.sink->WaitForGatedReceive(2000));
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(rig.Stop(), S_OK);
  // The gate is still closed here, so Stop has to free the held delivery itself and must not wait
  // for it.
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(1));
  rig.sink->OpenGate();
}

TEST_F(PinsStreaming, StopWithABlockPendingReturnsPromptlyAndCompletesTheBlock) {
  for (int i = 0; i < 50; ++i) rig.sourceSamples.push_back({Timed(i).bytes, i * kFrame, (i + 1) * kFrame});
  Start({}, MEDIASUBTYPE_YV12, false);
  ASSERT_EQ(rig.Run(), S_OK);
  ASSERT_TRUE(rig.sink->WaitForCount(3, 2000));
  Event blocked(true);
  // With an event the call returns at once, and the block completes later, when the pin is no
  // longer in use.
  ASSERT_EQ(rig.output->Block(AM_PIN_FLOW_CONTROL_BLOCK, &blocked), S_OK);
  // Streaming counts as one use until Stop.
  EXPECT_EQ(rig.output->CurrentBlockState(), CDynamicOutputPin::kPending);
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(rig.Stop(), S_OK);
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(1));
  // A wait of 0 ms does not give the event any more time: it must already be set when Stop
  // returns. The pin then stays blocked until it is expressly released.
  EXPECT_TRUE(blocked.Wait(0));
  EXPECT_EQ(rig.output->CurrentBlockState(), CDynamicOutputPin::kBlocked);
  EXPECT_EQ(rig.output->Block(0, nullptr), S_OK);
}

}  // namespace
}  // namespace halcyd_test
