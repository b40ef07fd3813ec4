/*
 * Tests seeking through the filter graph, by frame number and by media time, while paused, running
 * and after the end of the stream. FrameSeeking::Build connects a source, a transform and a
 * renderer and fetches the seeking and control interfaces, so it has to run before the helpers
 * that use them. The transform's call log shows whether a seek flushed the chain, and the renderer
 * keeps the pictures it was given, which are compared with byte ranges cut from the stream file.
 * Most playing tests remove the clock so that pictures are rendered without waiting. The last test
 * builds its chain from registered modules instead.
 */
#include <algorithm>
#include <thread>

#include "platform/dshow/errors.h"
#include "platform/dshow/graph/pin_walk.h"
#include "platform/dshow/tests/graph_fixture.h"
#include "platform/text/utf.h"
#include "tests/dshow/bounded_wait.h"
#include "tests/dshow/mock_filter.h"
#include "tests/dshow/null_renderer.h"
#include "tests/dshow/push_source.h"
#include "tests/support/test_data.h"

namespace {

using namespace dshow_test;

constexpr const char* kStream = "es_mpeg4.m4v";

// Packet N of FFmpeg's listing, in file order: the bytes it covers.
std::vector<uint8_t> Packet(size_t n) {
  const auto rows = test_support::ReadCsv(std::string(kStream) + ".packets.csv");
  std::vector<std::string> sizes = test_support::CsvColumn(rows, "size");
  std::vector<std::string> positions = test_support::CsvColumn(rows, "pos");
  std::vector<std::pair<size_t, size_t>> packets;  // pos, size
  for (size_t i = 0; i < sizes.size(); ++i) packets.emplace_back(std::stoul(positions[i]), std::stoul(sizes[i]));
  // Pairs sort by position first, which turns the listing's order into file order. With (100, 20)
  // listed before (0, 100), Packet(1) is bytes 100 to 119.
  std::sort(packets.begin(), packets.end());
  const std::vector<uint8_t> file = test_support::ReadTestData(kStream);
  // An empty result stands for a packet past the listing or one that runs over the end of the
  // file.
  if (n >= packets.size() || packets[n].first + packets[n].second > file.size()) return {};
  return std::vector<uint8_t>(file.begin() + packets[n].first, file.begin() + packets[n].first + packets[n].second);
}

// The header row is not a packet: 51 rows mean 50 packets. The listing must have at least that
// row, or the subtraction wraps.
size_t PacketCount() { return test_support::ReadCsv(std::string(kStream) + ".packets.csv").size() - 1; }

class FrameSeeking : public GraphTest {
 public:
  // source (pictures of the stream) → transform → renderer
  void Build(int64_t fpsNumerator, int64_t fpsDenominator) {
    // Create hands over one reference and Add takes it into filters_, so the raw source_ and
    // renderer_ pointers stay valid as long as filters_ holds them.
    source_ = PushSource::Create(VideoOf("MP4V"));
    source_->LoadElementaryStream(test_support::ReadTestData(kStream), EsKind::Mpeg4Part2, UNITS / 25);
    source_->StampAtRate(fpsNumerator, fpsDenominator);
    source_->bufferCount = 2;
    auto* t = MockTransform::Create("T", &log, VideoOf("MP4V"), VideoOf("YV12"), false);
    t->Output()->Script().buffers = {2, 1 << 20, 1, 0};
    renderer_ = NullRenderer::Create();
    filters_ = {Add(source_, u"Source"), Add(t, u"T"), Add(renderer_, u"Renderer")};
    // ConnectDirect puts no other filter between the two pins, so the chain is exactly these
    // three. The null media type leaves the choice to the pins.
    ASSERT_EQ(graph->ConnectDirect(Pin(filters_[0].Get(), u"Out").Get(), Pin(filters_[1].Get(), u"In").Get(), nullptr),
              S_OK);
    ASSERT_EQ(graph->ConnectDirect(Pin(filters_[1].Get(), u"Out").Get(), Pin(filters_[2].Get(), u"In").Get(), nullptr),
              S_OK);
    seeking_ = As<IMediaSeeking>();
    control_ = As<IMediaControl>();
  }
  // The position is in the current time format: frames after SetTimeFormat, otherwise units of 100
  // ns. The stop position is left as it is, which is why its pointer may be null.
  HRESULT SeekTo(LONGLONG position) {
    return seeking_->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
  }
  LONGLONG Position() {
    // Starts at a value no test expects, so a failed call cannot pass for position 0.
    LONGLONG p = -1;
    EXPECT_EQ(seeking_->GetCurrentPosition(&p), S_OK);
    return p;
  }
  // Returns -1 when no event arrives within ms milliseconds. The event's two parameters are
  // dropped.
  LONG WaitEvent(int ms) {
    LONG code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    return As<IMediaEventEx>()->GetEvent(&code, &p1, &p2, ms) == S_OK ? code : -1;
  }
  // Picks the flush and segment calls out of the transform's log, in the order they came. Entries
  // from earlier steps count too, so tests clear the log just before the seek they examine.
  std::vector<std::string> FlushCalls() {
    std::vector<std::string> calls;
    for (const std::string& e : log.With("T."))
      if (e == "T.BeginFlush" || e == "T.EndFlush" || e == "T.NewSegment") calls.push_back(e);
    return calls;
  }

  PushSource* source_ = nullptr;
  NullRenderer* renderer_ = nullptr;
  std::vector<ComPtr<IBaseFilter>> filters_;
  ComPtr<IMediaSeeking> seeking_;
  ComPtr<IMediaControl> control_;
};

// The rate is a fraction because 30000/1001 has no exact decimal form.
struct SeekCase {
  const char* name;
  size_t frame;
  int64_t fpsNumerator, fpsDenominator;
};

class PausedFrameSeek : public FrameSeeking, public testing::WithParamInterface<SeekCase> {};

TEST_P(PausedFrameSeek, ShowsPacketNThenCountsFramesFromIt) {
  const SeekCase& c = GetParam();
  Build(c.fpsNumerator, c.fpsDenominator);
  ASSERT_EQ(seeking_->SetTimeFormat(&TIME_FORMAT_FRAME), S_OK);
  EXPECT_EQ(seeking_->IsUsingTimeFormat(&TIME_FORMAT_FRAME), S_OK);
  LONGLONG duration = 0;
  ASSERT_EQ(seeking_->GetDuration(&duration), S_OK);
  EXPECT_EQ(duration, LONGLONG(PacketCount()));
  ASSERT_EQ(As<IMediaFilter>()->SetSyncSource(nullptr), S_OK);  // render as fast as the pictures come
  // Pause may succeed before a picture has arrived, so GetState below waits up to five seconds for
  // the change to finish.
  ASSERT_TRUE(SUCCEEDED(control_->Pause()));
  OAFilterState state;
  ASSERT_EQ(control_->GetState(5000, &state), S_OK);
  EXPECT_EQ(Position(), 0);

  log.Clear();
  ASSERT_EQ(SeekTo(LONGLONG(c.frame)), S_OK);
  ASSERT_EQ(control_->GetState(5000, &state), S_OK);
  EXPECT_EQ(state, State_Paused);
  // Exactly one flush, finished before the new segment is announced.
  EXPECT_EQ(FlushCalls(), (std::vector<std::string>{"T.BeginFlush", "T.EndFlush", "T.NewSegment"}));
  std::vector<std::vector<uint8_t>> shown = renderer_->PausedPictures();
  // One picture from the first pause and one from the seek, so the last entry is the sought one.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown.back(), Packet(c.frame));
  EXPECT_EQ(Position(), LONGLONG(c.frame));

  ASSERT_TRUE(SUCCEEDED(control_->Run()));
  // Waiting for the end of the stream makes the render count below final.
  EXPECT_EQ(WaitEvent(10000), EC_COMPLETE);
  // The held picture is rendered again on Run, then one per picture.
  const LONGLONG rendered = renderer_->Renders();
  EXPECT_EQ(rendered, LONGLONG(PacketCount() - c.frame));
  // With 50 packets and frame 17, 33 pictures are rendered and the position ends at 17 + 33 - 1 =
  // 49, the last frame.
  EXPECT_EQ(Position(), LONGLONG(c.frame) + rendered - 1);
  control_->Stop();
  EXPECT_EQ(Position(), LONGLONG(c.frame));  // the sought start stays after Stop
}

// At 25 pictures a second frame 17 starts at exactly 6,800,000 units. At 30000/1001 frame 23
// starts at 7,674,333.3, so those cases also depend on the rounding between frames and time.
// Last25 reads the packet listing while the cases are being registered, before any test runs.
INSTANTIATE_TEST_SUITE_P(Frames, PausedFrameSeek,
                         testing::Values(SeekCase{"First25", 0, 25, 1}, SeekCase{"Middle25", 17, 25, 1},
                                         SeekCase{"Last25", PacketCount() - 1, 25, 1},
                                         SeekCase{"Middle2997", 23, 30000, 1001},
                                         SeekCase{"Late2997", 41, 30000, 1001}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameSeeking, ARunningSeekResumesWithTheStreamTimeReset) {
  Build(25, 1);
  ASSERT_EQ(seeking_->SetTimeFormat(&TIME_FORMAT_FRAME), S_OK);
  ASSERT_TRUE(SUCCEEDED(control_->Run()));
  // The clock is left in place here, so twelve renders mean that stream time has moved well past
  // zero before the seek.
  ASSERT_TRUE(BoundedWait([&] { return renderer_->Renders() >= 12; }, 5000));
  const size_t before = renderer_->RenderLog().size();
  ASSERT_EQ(SeekTo(5), S_OK);
  OAFilterState state;
  EXPECT_EQ(control_->GetState(0, &state), S_OK);
  EXPECT_EQ(state, State_Running);
  // Five entries are needed from the first new picture on; the sixth leaves room for an old
  // picture rendered between reading the log size and the flush.
  ASSERT_TRUE(BoundedWait([&] { return renderer_->RenderLog().size() >= before + 6; }, 5000));
  // Hides the fixture's call log for the rest of the test.
  std::vector<NullRenderer::Render> log = renderer_->RenderLog();
  // After the seek the stamps count from 0 again and are waited for: the
  // fifth picture comes picture times after the first, not at once as it
  // would if the old stream time still ran (half a second ahead). Half the
  // four picture times allows for a late first picture on a busy machine.
  size_t first = before;
  while (first < log.size() && log[first].start != 0) ++first;
  // Keeps the index below in range, also when no picture stamped 0 was found.
  ASSERT_LT(first + 4, log.size());
  EXPECT_EQ(log[first + 4].start, 4 * UNITS / 25);
  // 2 * UNITS / 25 is 800,000 units, or 80 ms.
  EXPECT_GE(log[first + 4].clockTime - log[first].clockTime, 2 * UNITS / 25);
  EXPECT_GE(Position(), 5);
  control_->Stop();
}

TEST_F(FrameSeeking, ASeekResetsTheCompletionCount) {
  Build(25, 1);
  ASSERT_EQ(seeking_->SetTimeFormat(&TIME_FORMAT_FRAME), S_OK);
  ASSERT_EQ(As<IMediaFilter>()->SetSyncSource(nullptr), S_OK);
  ASSERT_TRUE(SUCCEEDED(control_->Run()));
  EXPECT_EQ(WaitEvent(10000), EC_COMPLETE);
  // The graph is still running after its end of stream, so the seek alone has to bring the last
  // three pictures and a second completion, with no new Run.
  ASSERT_EQ(SeekTo(LONGLONG(PacketCount()) - 3), S_OK);
  EXPECT_EQ(WaitEvent(10000), EC_COMPLETE);
  // A short wait to show that the seek produced one completion and not two.
  EXPECT_EQ(WaitEvent(50), -1);
  EXPECT_EQ(Position(), LONGLONG(PacketCount()) - 1);
  control_->Stop();
}

TEST_F(FrameSeeking, BeyondTheDurationIsRefusedAndNothingChanges) {
  Build(25, 1);
  ASSERT_EQ(seeking_->SetTimeFormat(&TIME_FORMAT_FRAME), S_OK);
  ASSERT_TRUE(SUCCEEDED(control_->Pause()));
  OAFilterState state;
  ASSERT_EQ(control_->GetState(5000, &state), S_OK);
  // Moves away from 0 first, so that an unchanged position can be told from a reset one.
  ASSERT_EQ(SeekTo(5), S_OK);
  ASSERT_EQ(control_->GetState(5000, &state), S_OK);
  log.Clear();
  EXPECT_EQ(SeekTo(LONGLONG(PacketCount()) + 1), E_INVALIDARG);
  EXPECT_EQ(SeekTo(-1), E_INVALIDARG);
  // The range check has to come before the flush; otherwise a refused seek would already have
  // thrown away the held picture.
  EXPECT_TRUE(FlushCalls().empty());
  EXPECT_EQ(control_->GetState(0, &state), S_OK);
  EXPECT_EQ(state, State_Paused);
  EXPECT_EQ(Position(), 5);
  control_->Stop();
}

TEST_F(FrameSeeking, MediaTimeCountsFromTheSoughtTime) {
  Build(25, 1);
  ASSERT_EQ(As<IMediaFilter>()->SetSyncSource(nullptr), S_OK);
  ASSERT_TRUE(SUCCEEDED(control_->Pause()));
  // No time format is set, so this is media time: 4,000,000 units, or 0.4 s, the start of picture
  // 10 at 25 a second.
  ASSERT_EQ(SeekTo(10 * UNITS / 25), S_OK);
  OAFilterState state;
  ASSERT_EQ(control_->GetState(5000, &state), S_OK);
  EXPECT_EQ(renderer_->PausedPictures().back(), Packet(10));
  EXPECT_EQ(Position(), 10 * UNITS / 25);
  control_->Stop();
}

TEST_F(GraphTest, FramesAreRefusedWhenTheSourceHasNoPictureDuration) {
  PushSource* source = PushSource::Create(VideoOf("YV12"));
  // Two samples with no picture rate set on the source, which leaves the graph nothing to convert
  // frames with.
  source->samples.resize(2);
  ComPtr<IBaseFilter> s = Add(source, u"S");
  ComPtr<IBaseFilter> r = Add(NullRenderer::Create(), u"R");
  ASSERT_EQ(graph->ConnectDirect(Pin(s.Get(), u"Out").Get(), Pin(r.Get(), u"In").Get(), nullptr), S_OK);
  ComPtr<IMediaSeeking> seeking = As<IMediaSeeking>();
  // S_FALSE is the interface's answer for "not supported", and it counts as success, so SUCCEEDED
  // would not tell the two apart.
  EXPECT_EQ(seeking->IsFormatSupported(&TIME_FORMAT_FRAME), S_FALSE);
  EXPECT_EQ(seeking->IsFormatSupported(&TIME_FORMAT_MEDIA_TIME), S_OK);
  EXPECT_EQ(seeking->SetTimeFormat(&TIME_FORMAT_FRAME), E_INVALIDARG);
  GUID format;
  // The refused SetTimeFormat must leave the earlier format in force.
  seeking->GetTimeFormat(&format);
  EXPECT_EQ(format, TIME_FORMAT_MEDIA_TIME);
}

// The whole road: registered modules found by graph building, then
// played, paused, sought in frames and stopped.
class RegisteredChain : public FrameSeeking {
 public:
  void SetUp() override {
    FrameSeeking::SetUp();
    // The modules must be registered before the test body, where AddSourceFilter and Connect look
    // filters up.
    ASSERT_EQ(RegisterServerFile(MOCK_FILTERS_MODULE_PATH), S_OK);
  }
};

TEST_F(RegisteredChain, FileSourceDemuxDecoderRendererPlaysPausesSeeksAndStops) {
  ComPtr<IBaseFilter> source;
  ASSERT_EQ(graph->AddSourceFilter(Utf8ToUtf16(test_support::TestDataPath(kStream)).c_str(), u"File",
                                   source.ReleaseAndGetAddressOf()),
            S_OK);
  renderer_ = NullRenderer::Create();
  // The renderer takes only decoded pictures, so the graph cannot finish the connection without a
  // decoder.
  renderer_->acceptedSubtypes = {MEDIASUBTYPE_YV12};
  ComPtr<IBaseFilter> sink = Add(renderer_, u"Renderer");
  // Unlike ConnectDirect, Connect may add filters between the two pins; the check below looks for
  // the demux and the decoder it has to find.
  ASSERT_EQ(graph->Connect(Pin(source.Get(), u"Output").Get(), Pin(sink.Get(), u"In").Get()), S_OK);
  EXPECT_EQ(Describe().find("\"demux\"") != std::string::npos && Describe().find("\"decoder\"") != std::string::npos,
            true)
      << Describe();
  seeking_ = As<IMediaSeeking>();
  control_ = As<IMediaControl>();
  ASSERT_EQ(seeking_->SetTimeFormat(&TIME_FORMAT_FRAME), S_OK);
  ASSERT_EQ(As<IMediaFilter>()->SetSyncSource(nullptr), S_OK);

  ASSERT_TRUE(SUCCEEDED(control_->Run()));
  EXPECT_EQ(WaitEvent(10000), EC_COMPLETE);
  EXPECT_EQ(Position(), LONGLONG(PacketCount()) - 1);
  ASSERT_TRUE(SUCCEEDED(control_->Pause()));
  ASSERT_EQ(SeekTo(12), S_OK);
  OAFilterState state;
  ASSERT_EQ(control_->GetState(5000, &state), S_OK);
  EXPECT_EQ(state, State_Paused);
  EXPECT_EQ(renderer_->PausedPictures().back(), Packet(12));
  EXPECT_EQ(Position(), 12);
  ASSERT_TRUE(SUCCEEDED(control_->Run()));
  EXPECT_EQ(WaitEvent(10000), EC_COMPLETE);
  EXPECT_EQ(Position(), LONGLONG(PacketCount()) - 1);
  EXPECT_EQ(control_->Stop(), S_OK);
  // No second completion and no error may be left in the queue after Stop.
  EXPECT_EQ(WaitEvent(0), -1);
}

}  // namespace
