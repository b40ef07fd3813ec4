// A filter put between the decoder and the renderer of an opened stream:
// one that loses a picture, one that gives up, one that cannot seek. And
// the clock taken away from the graph and given back.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>

#include "mainprog/backend/tests/opened_stream.h"
#include "tests/dshow/mock_filter.h"
#include "tests/support/sanitizer.h"

namespace {

using namespace std::chrono_literals;
using dshow_test::MockFilter;
using dshow_test::MockTransform;
using pelisk_test::OpenedStream;

// The pin the renderer's input is connected to, and the renderer's input.
struct RendererLink {
  ComPtr<IPin> decoderOut, rendererIn;
  CMediaType type;
};

RendererLink FindRendererLink(IGraphBuilder* graph) {
  RendererLink link;
  ComPtr<IBaseFilter> renderer;
  if (FAILED(graph->FindFilterByName(u"Render", renderer.ReleaseAndGetAddressOf()))) return link;
  ComPtr<IEnumPins> pins;
  renderer->EnumPins(pins.ReleaseAndGetAddressOf());
  if (pins->Next(1, link.rendererIn.ReleaseAndGetAddressOf(), nullptr) != S_OK) return link;
  link.rendererIn->ConnectedTo(link.decoderOut.ReleaseAndGetAddressOf());
  if (link.decoderOut) link.rendererIn->ConnectionMediaType(&link.type);
  return link;
}

// Stops the opened stream's graph and puts `filter` (input `in`, output
// `out`) between the decoder and the renderer, on the type they agreed.
void InsertBeforeRenderer(OpenedStream& stream, IBaseFilter* filter, IPin* in, IPin* out) {
  IGraphBuilder* graph = stream.manager->Graph();
  stream.manager->Stop(false);
  stream.manager->WaitForStableState();
  RendererLink link = FindRendererLink(graph);
  ASSERT_TRUE(link.decoderOut);
  ASSERT_EQ(graph->Disconnect(link.decoderOut.Get()), S_OK);
  ASSERT_EQ(graph->Disconnect(link.rendererIn.Get()), S_OK);
  ASSERT_EQ(graph->AddFilter(filter, u"Inserted"), S_OK);
  ASSERT_EQ(graph->ConnectDirect(link.decoderOut.Get(), in, &link.type), S_OK);
  ASSERT_EQ(graph->ConnectDirect(out, link.rendererIn.Get(), &link.type), S_OK);
}

// A copying transform on the decoder's output type.
ComPtr<MockTransform> TransformOnRendererType(OpenedStream& stream) {
  const RendererLink link = FindRendererLink(stream.manager->Graph());
  ComPtr<MockTransform> transform;
  transform.Attach(MockTransform::Create("Inserted", nullptr, link.type, link.type, false));
  // Room for a whole picture of the largest fixture, and more.
  transform->Output()->Script().buffers = {2, 1 << 21, 1, 0};
  return transform;
}

class InsertedFilter : public ::testing::TestWithParam<const char*> {};

// A picture lost on its way to the renderer takes no record: the pictures
// after it still get the statistics taken from themselves, not those of
// the picture after them.
TEST_P(InsertedFilter, APictureLostBeforeTheRendererLeavesTheOthersOnTheirRecords) {
  OpenedStream stream(GetParam());
  ASSERT_NO_FATAL_FAILURE(stream.Open());
  ComPtr<MockTransform> transform = TransformOnRendererType(stream);
  constexpr int kLost = 9;  // the tenth picture the renderer would have had
  std::atomic<int> received = 0;
  std::atomic<bool> armed = false;
  auto pass = transform->Input()->onReceive;
  transform->Input()->onReceive = [&, pass](IMediaSample* sample) -> HRESULT {
    if (armed.load() && received.fetch_add(1) == kLost) return S_OK;
    return pass(sample);
  };
  ASSERT_NO_FATAL_FAILURE(
      InsertBeforeRenderer(stream, transform.Get(), transform->Input(), transform->Output()));
  ASSERT_EQ(stream.navigator.GoToFrame(0, true), S_OK);
  const size_t before = stream.hashes.All().size();
  armed = true;
  ASSERT_EQ(stream.manager->PlayFromCurrentFrame(), S_OK);
  ASSERT_TRUE(stream.WaitForEnd(20s));

  const std::vector<std::string> all = stream.hashes.All();
  const std::set<std::string> shown(all.begin() + std::ptrdiff_t(before), all.end());
  std::vector<int32_t> lost;
  for (size_t number = 0; number < stream.expected.size(); ++number)
    if (!shown.count(stream.expected[number])) lost.push_back(int32_t(number));
  ASSERT_EQ(lost.size(), 1u) << ::testing::PrintToString(lost);
  for (int32_t number = 0; number < int32_t(stream.expected.size()); ++number) {
    const int32_t position = stream.navigator.FrameIndexFromSample(number);
    if (number == lost[0]) {
      // Never the picture after it, as a counter of pictures would have it.
      EXPECT_NE(stream.HashOnRecord(position), stream.expected[size_t(number + 1)]);
      continue;
    }
    EXPECT_EQ(stream.HashOnRecord(position), stream.expected[size_t(number)]) << "picture " << number;
  }
}

// A filter that gives up on a picture ends the stream as its end would,
// with the cause kept; the owner's pause then holds.
TEST_P(InsertedFilter, AFilterGivingUpEndsTheStreamWithItsError) {
  OpenedStream stream(GetParam());
  ASSERT_NO_FATAL_FAILURE(stream.Open());
  ComPtr<MockTransform> transform = TransformOnRendererType(stream);
  constexpr HRESULT kFailure = E_OUTOFMEMORY;
  std::atomic<int> received = 0;
  std::atomic<bool> armed = false;
  auto pass = transform->Input()->onReceive;
  MockTransform* raw = transform.Get();
  transform->Input()->onReceive = [&, pass, raw](IMediaSample* sample) -> HRESULT {
    if (!armed.load() || received.fetch_add(1) < 5) return pass(sample);
    raw->NotifyEvent(EC_ERRORABORT, kFailure, 0);
    return kFailure;
  };
  ASSERT_NO_FATAL_FAILURE(
      InsertBeforeRenderer(stream, transform.Get(), transform->Input(), transform->Output()));
  ASSERT_EQ(stream.navigator.GoToFrame(0, true), S_OK);
  armed = true;
  ASSERT_EQ(stream.manager->PlayFromCurrentFrame(), S_OK);
  ASSERT_TRUE(stream.WaitForEnd(10s));
  EXPECT_EQ(stream.manager->Error().GetText(), "EC_ERRORABORT");
  EXPECT_EQ(stream.manager->Error().GetCode(), kFailure);
  EXPECT_EQ(stream.navigator.PauseAndWait(10), S_OK);
  EXPECT_EQ(stream.manager->GetState(0), kPlayerPaused);
}

INSTANTIATE_TEST_SUITE_P(RealStreams, InsertedFilter, ::testing::Values("ves_mpeg2.m2v", "avi_xvid_bf1_mp3.avi"),
                         [](const auto& info) { return test_support::FixtureTestName(info.param); });

// A filter that passes pictures on but answers no seeking: the graph
// cannot tell the duration, and says so.
TEST(InsertedFilterWithoutSeeking, TheDurationIsZeroWithTheMessage) {
  OpenedStream stream("ves_mpeg2.m2v");
  ASSERT_NO_FATAL_FAILURE(stream.Open());
  const RendererLink link = FindRendererLink(stream.manager->Graph());
  ComPtr<MockFilter> filter;
  filter.Attach(MockFilter::Create("NoSeeking", nullptr));
  dshow_test::PinScript in, out;
  in.accepted.push_back(link.type);
  out.offered.push_back(link.type);
  out.accepted.push_back(link.type);
  dshow_test::MockInputPin* input = filter->AddInput(u"In", in);
  dshow_test::MockOutputPin* output = filter->AddOutput(u"Out", out);
  ASSERT_NO_FATAL_FAILURE(InsertBeforeRenderer(stream, filter.Get(), input, output));
  ASSERT_GT(stream.navigator.Duration(), 0);
  EXPECT_EQ(stream.manager->GetDuration(), 0);
  EXPECT_EQ(stream.parts.messages.Texts(), std::vector<std::string>{"Error: GetDuration() FAILED"});
}

// Playing the whole stream, clock off and on: the time taken.
std::chrono::milliseconds PlayThrough(OpenedStream& stream) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(stream.navigator.GoToFrame(0, true), S_OK);
  EXPECT_EQ(stream.manager->PlayFromCurrentFrame(), S_OK);
  EXPECT_TRUE(stream.WaitForEnd(20s));
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

// Without the clock every picture is shown as soon as it is decoded; with
// it again, at the stream's pace (50 pictures at 25 a second). Decoding the
// stream takes well under its two seconds, so the run without the clock ends
// first; how much earlier depends on the machine. Under a sanitizer on a busy
// machine the decoding alone can take longer than the pace, so there only
// the pace is checked.
TEST(GraphClock, TakenAwayPicturesComeAtOnceGivenBackTheyComeAtTheStreamsPace) {
  OpenedStream stream("ves_mpeg2.m2v");
  ASSERT_NO_FATAL_FAILURE(stream.Open());
  ASSERT_EQ(stream.expected.size(), 50u);
  const std::chrono::milliseconds unpaced = PlayThrough(stream);
  ASSERT_EQ(stream.navigator.PauseAndWait(10), S_OK);
  ASSERT_EQ(stream.navigator.SetUseClock(true), S_OK);
  const std::chrono::milliseconds paced = PlayThrough(stream);
  EXPECT_GE(paced, 1800ms);
  if (test_support::kSanitizerSlowdown == 1) {
    EXPECT_LT(unpaced + 300ms, paced) << unpaced.count() << " ms unpaced";
  }
}

}  // namespace
