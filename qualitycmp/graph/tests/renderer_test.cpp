// The comparison renderer on its own: one picture per release, the first
// picture once whichever side of Run it arrives, waits that every state
// change ends, the types it takes, stride, rcSource, negative heights, short
// samples and the picture offset.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "platform/com/module_loader.h"
#include "qualitycmp/core/picture_shift.h"
#include "qualitycmp/graph/tests/renderer_fixture.h"
#include "tests/dshow/bounded_wait.h"

namespace {

using namespace renderer_test;

// The size is kept small and even both ways, because 4:2:0 pictures with an odd side are refused.
constexpr int kW = 16, kH = 8;
// For 16 x 8 this is 192 bytes: 128 of luma and two chroma planes of 32 each.
const size_t kYv12Bytes = kW * kH * 3 / 2;

// The tests call this again to get the expected bytes, so they rely on the same size and index k
// giving the same picture each time. Pictures(1)[0] must equal Pictures(2)[0].
std::vector<std::vector<uint8_t>> Pictures(int count, size_t size = kYv12Bytes) {
  std::vector<std::vector<uint8_t>> pictures;
  for (int k = 0; k < count; ++k) pictures.push_back(PatternPicture(size, k));
  return pictures;
}

// No further picture arrives while nothing is released.
void ExpectNoMoreThan(RecordingSink& sink, size_t count) {
  // A picture that should not come sends no signal, so the check gives it 50 ms to show up. The
  // count must already have been reached when this is called, since a smaller number fails the
  // comparison too.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(sink.Pictures().size(), count);
}

TEST(SablemereRenderer, EachReleaseLetsExactlyOnePictureThroughThenTheEnd) {
  RendererGraph g(VideoType(MEDIASUBTYPE_YV12, kW, kH), MEDIASUBTYPE_YV12, Pictures(3));
  ASSERT_EQ(g.Connect(), S_OK);
  ASSERT_TRUE(SUCCEEDED(g.Control()->Run()));
  // Running alone delivers nothing: the first picture is held until a release is given.
  ExpectNoMoreThan(g.Sink(), 0);
  const auto expected = Pictures(3);
  // Each round gives one release, waits for the picture it lets through, then checks that no
  // second one slips by. In round k = 1 the sink must go from one picture to two and stay there.
  for (size_t k = 0; k < 3; ++k) {
    g.Renderer()->ReleasePicture();
    ASSERT_TRUE(g.Sink().WaitForPictures(k + 1));
    ExpectNoMoreThan(g.Sink(), k + 1);
    const Delivered d = g.Sink().Pictures()[k];
    EXPECT_EQ(d.bytes, expected[k]) << "picture " << k;
    EXPECT_EQ(d.width, kW);
    EXPECT_EQ(d.height, kH);
    EXPECT_EQ(d.format, CVideoFrame::kYv12);
  }
  // Three releases were used up by three pictures, so nothing has asked for the end yet and it
  // must not have been reported.
  EXPECT_EQ(g.Sink().Ends(), 0);
  // The end answers the release that asks past the last picture, once.
  g.Renderer()->ReleasePicture();
  EXPECT_TRUE(dshow_test::BoundedWait([&] { return g.Sink().Ends() == 1; }, 10000));
  EXPECT_TRUE(g.Sink().Errors().empty());
}

TEST(SablemereRenderer, AReleaseGivenBeforeTheEndArrivesIsAnsweredByTheEnd) {
  RendererGraph g(VideoType(MEDIASUBTYPE_YV12, kW, kH), MEDIASUBTYPE_YV12, Pictures(1));
  ASSERT_EQ(g.Connect(), S_OK);
  ASSERT_TRUE(SUCCEEDED(g.Control()->Run()));
  // Two releases are given back to back for a single picture, so they must be counted and not
  // merged. The first is used by the picture and the second has to last until the end of the
  // stream arrives; if it were lost, the end would not be reported.
  g.Renderer()->ReleasePicture();
  g.Renderer()->ReleasePicture();
  EXPECT_TRUE(g.Sink().WaitForPictures(1));
  EXPECT_TRUE(dshow_test::BoundedWait([&] { return g.Sink().Ends() == 1; }, 10000));
  EXPECT_EQ(g.Sink().Pictures().size(), 1u);
}

// The paused picture is delivered while paused only when it was already
// released; running the graph then never delivers it a second time.
TEST(SablemereRenderer, FirstPictureReleasedBeforePauseIsDeliveredOnce) {
  RendererGraph g(VideoType(MEDIASUBTYPE_YV12, kW, kH), MEDIASUBTYPE_YV12, Pictures(2));
  ASSERT_EQ(g.Connect(), S_OK);
  // The release is given before the graph leaves the stopped state, so it has to be remembered
  // until the first picture arrives during the pause.
  g.Renderer()->ReleasePicture();
  // The result is not checked, because Pause may return S_FALSE while the graph is still changing
  // state. WaitForCue below is what confirms the change.
  g.Control()->Pause();
  ASSERT_TRUE(g.Sink().WaitForPictures(1));
  ASSERT_TRUE(g.WaitForCue());
  // The picture delivered during the pause is still the current sample when the graph starts to
  // run, so this is where a second delivery could happen. The count must stay at 1 until the next
  // release.
  ASSERT_TRUE(SUCCEEDED(g.Control()->Run()));
  ExpectNoMoreThan(g.Sink(), 1);
  g.Renderer()->ReleasePicture();
  ASSERT_TRUE(g.Sink().WaitForPictures(2));
  ExpectNoMoreThan(g.Sink(), 2);
  const auto expected = Pictures(2);
  EXPECT_EQ(g.Sink().Pictures()[0].bytes, expected[0]);
  EXPECT_EQ(g.Sink().Pictures()[1].bytes, expected[1]);
}

TEST(SablemereRenderer, FirstPictureReleasedAfterRunIsDeliveredOnce) {
  RendererGraph g(VideoType(MEDIASUBTYPE_YV12, kW, kH), MEDIASUBTYPE_YV12, Pictures(2));
  ASSERT_EQ(g.Connect(), S_OK);
  g.Control()->Pause();
  // Pausing completes although nothing was released.
  ASSERT_TRUE(g.WaitForCue());
  ExpectNoMoreThan(g.Sink(), 0);
  ASSERT_TRUE(SUCCEEDED(g.Control()->Run()));
  // Neither the pause nor the run counts as a release, so the cued picture is still held back
  // after both.
  ExpectNoMoreThan(g.Sink(), 0);
  g.Renderer()->ReleasePicture();
  ASSERT_TRUE(g.Sink().WaitForPictures(1));
  // The single release after Run may let through only the cued picture; the second one needs its
  // own release.
  ExpectNoMoreThan(g.Sink(), 1);
  g.Renderer()->ReleasePicture();
  ASSERT_TRUE(g.Sink().WaitForPictures(2));
  const auto expected = Pictures(2);
  EXPECT_EQ(g.Sink().Pictures()[0].bytes, expected[0]);
  EXPECT_EQ(g.Sink().Pictures()[1].bytes, expected[1]);
}

// Whatever interrupts a renderer waiting for its release returns at once
// (the wait holds no lock), and the waiting picture is not delivered.
enum class Interruption { kStop, kPause, kBeginFlush };

class WaitingRenderer : public testing::TestWithParam<Interruption> {};

TEST_P(WaitingRenderer, InterruptionReturnsWithinOneSecond) {
  RendererGraph g(VideoType(MEDIASUBTYPE_YV12, kW, kH), MEDIASUBTYPE_YV12, Pictures(2));
  ASSERT_EQ(g.Connect(), S_OK);
  ASSERT_TRUE(SUCCEEDED(g.Control()->Run()));
  // Nothing reports that the renderer has begun to wait, so the test allows 30 ms for the first
  // sample to reach it.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the first picture is waiting
  // The interrupting call runs on its own thread so that the test can put a time limit on it. The
  // lambda uses g by reference; the future is declared after g and joins its thread when
  // destroyed, so g outlives the call.
  auto done = std::async(std::launch::async, [&] {
    switch (GetParam()) {
      case Interruption::kStop: return g.Control()->Stop();
      case Interruption::kPause: return g.Control()->Pause();
      // The result under test is that of BeginFlush. EndFlush follows at once so that the pin is
      // not left flushing when the graph is stopped.
      case Interruption::kBeginFlush: {
        ComPtr<IPin> in;
        g.Renderer()->FindPin(u"In", in.ReleaseAndGetAddressOf());
        HRESULT hr = in->BeginFlush();
        in->EndFlush();
        return hr;
      }
    }
    // The three enumerators return inside the switch, so this only gives a value to the path after
    // it and would make the test fail if a new enumerator had no case.
    return E_FAIL;
  });
  ASSERT_EQ(done.wait_for(std::chrono::seconds(1)), std::future_status::ready);
  EXPECT_TRUE(SUCCEEDED(done.get()));
  if (GetParam() != Interruption::kPause) ExpectNoMoreThan(g.Sink(), 0);
  // After a pause or a flush the graph is still active, so it is stopped before it is torn down.
  // In the stop case this is simply a second Stop.
  g.Control()->Stop();
}

INSTANTIATE_TEST_SUITE_P(States, WaitingRenderer,
                         testing::Values(Interruption::kStop, Interruption::kPause, Interruption::kBeginFlush),
                         [](const auto& info) {
                           // The names become part of the test names, where GoogleTest accepts
                           // only letters, digits and underscores and needs each one to be
                           // different.
                           return info.param == Interruption::kStop    ? "Stop"
                                  : info.param == Interruption::kPause ? "Pause"
                                                                       : "BeginFlush";
                         });

TEST(SablemereRenderer, BypassPassesPicturesWithoutWaitingOrDelivering) {
  RendererGraph g(VideoType(MEDIASUBTYPE_YV12, kW, kH), MEDIASUBTYPE_YV12, Pictures(3));
  ASSERT_EQ(g.Connect(), S_OK);
  // Bypass has to be on before Run, otherwise the first picture would already be waiting for a
  // release.
  g.Renderer()->SetBypass(true);
  ASSERT_TRUE(SUCCEEDED(g.Control()->Run()));
  // Nothing waits: the stream reaches its end without a release.
  EXPECT_TRUE(dshow_test::BoundedWait([&] { return g.Renderer()->IsEndOfStream(); }, 10000));
  // Bypass lifts the wait for pictures but not for the end: the stream is over, yet the sink hears
  // of it only in answer to a release.
  g.Renderer()->ReleasePicture();
  EXPECT_TRUE(dshow_test::BoundedWait([&] { return g.Sink().Ends() == 1; }, 10000));
  EXPECT_TRUE(g.Sink().Pictures().empty());
}

TEST(SablemereRenderer, ShortSampleIsNotDeliveredAndReportsAnError) {
  auto samples = Pictures(2);
  // The sample is one byte short, 191 instead of 192, which is the smallest shortage the size
  // check has to notice.
  samples[0].resize(kYv12Bytes - 1);
  RendererGraph g(VideoType(MEDIASUBTYPE_YV12, kW, kH), MEDIASUBTYPE_YV12, samples);
  ASSERT_EQ(g.Connect(), S_OK);
  ASSERT_TRUE(SUCCEEDED(g.Control()->Run()));
  // The short sample uses up this release: it is answered by an error instead of a picture, and
  // the renderer does not move on to the next sample by itself.
  g.Renderer()->ReleasePicture();
  ASSERT_TRUE(dshow_test::BoundedWait([&] { return g.Sink().Errors().size() == 1; }, 10000));
  ExpectNoMoreThan(g.Sink(), 0);
  // The next picture still comes on the next release.
  g.Renderer()->ReleasePicture();
  ASSERT_TRUE(g.Sink().WaitForPictures(1));
  // The first picture the sink receives is the second sample of the source, so index 0 is compared
  // with index 1.
  EXPECT_EQ(g.Sink().Pictures()[0].bytes, Pictures(2)[1]);
}

// One media type offered to a renderer set up for one subtype, with the result CheckMediaType must
// give. The name only labels a failure.
struct TypeCase {
  const char* name;
  CMediaType type;
  // The subtype passed to SetSubtype; GUID_NULL stands for a renderer with nothing configured,
  // which must refuse even a good YV12 type.
  GUID accepted;
  HRESULT expected;
};

TEST(SablemereRenderer, TakesOnlyTheConfiguredSubtypeWithAPlainVideoHeader) {
  // The format type claims a VIDEOINFOHEADER but no format block is allocated, so a check that
  // trusted the format type alone would read through a null pointer.
  CMediaType noFormat(MEDIATYPE_Video);
  noFormat.subtype = MEDIASUBTYPE_YV12;
  noFormat.formattype = FORMAT_VideoInfo;
  // This starts as an acceptable type and only its major type is changed, so nothing else can be
  // the reason for the refusal. The other refused rows likewise change one thing; 16386 x 2, for
  // instance, is even both ways and breaks only the width limit.
  CMediaType audio = VideoType(MEDIASUBTYPE_YV12, kW, kH);
  audio.majortype = MEDIATYPE_Audio;
  const TypeCase cases[] = {
      {"YV12", VideoType(MEDIASUBTYPE_YV12, kW, kH), MEDIASUBTYPE_YV12, S_OK},
      {"UYVY", VideoType(MEDIASUBTYPE_UYVY, kW, kH), MEDIASUBTYPE_UYVY, S_OK},
      {"negative height", VideoType(MEDIASUBTYPE_YV12, kW, -kH), MEDIASUBTYPE_YV12, S_OK},
      {"VIDEOINFOHEADER2", VideoType(MEDIASUBTYPE_YV12, kW, kH, {}, FORMAT_VideoInfo2), MEDIASUBTYPE_YV12,
       E_INVALIDARG},
      {"another subtype", VideoType(MEDIASUBTYPE_UYVY, kW, kH), MEDIASUBTYPE_YV12, E_INVALIDARG},
      {"nothing configured", VideoType(MEDIASUBTYPE_YV12, kW, kH), GUID_NULL, E_INVALIDARG},
      {"no format block", noFormat, MEDIASUBTYPE_YV12, E_INVALIDARG},
      {"audio", audio, MEDIASUBTYPE_YV12, E_INVALIDARG},
      {"odd width", VideoType(MEDIASUBTYPE_YV12, 15, kH), MEDIASUBTYPE_YV12, E_INVALIDARG},
      {"odd 4:2:0 height", VideoType(MEDIASUBTYPE_YV12, kW, 7), MEDIASUBTYPE_YV12, E_INVALIDARG},
      {"zero width", VideoType(MEDIASUBTYPE_YV12, 0, kH), MEDIASUBTYPE_YV12, E_INVALIDARG},
      {"wider than 16384", VideoType(MEDIASUBTYPE_UYVY, 16386, 2), MEDIASUBTYPE_UYVY, E_INVALIDARG},
  };
  for (const TypeCase& c : cases) {
    HRESULT hr = S_OK;
    ComPtr<CSablemereRenderer> renderer;
    // Attach takes over the reference that Create hands out without adding another. Each case gets
    // a new renderer, so no subtype carries over from the case before.
    renderer.Attach(CSablemereRenderer::Create(nullptr, 1, &hr));
    renderer->SetSubtype(c.accepted);
    EXPECT_EQ(renderer->CheckMediaType(&c.type), c.expected) << c.name;
  }
  HRESULT hr = S_OK;
  ComPtr<CSablemereRenderer> renderer;
  renderer.Attach(CSablemereRenderer::Create(nullptr, 1, &hr));
  // A null type is reported as E_POINTER, not E_INVALIDARG, even though no subtype has been
  // configured here.
  EXPECT_EQ(renderer->CheckMediaType(nullptr), E_POINTER);
  // A refused type never connects.
  RendererGraph g(VideoType(MEDIASUBTYPE_YV12, kW, kH, {}, FORMAT_VideoInfo2), MEDIASUBTYPE_YV12, Pictures(1));
  // The same refusal must hold during a real pin connection: the source offers only the
  // VIDEOINFOHEADER2 type, so no other type is left to agree on.
  EXPECT_TRUE(FAILED(g.Connect()));
}

TEST(SablemereRenderer, ReportsItsClassWithoutBeingRegistered) {
  HRESULT hr = S_OK;
  ComPtr<CSablemereRenderer> renderer;
  renderer.Attach(CSablemereRenderer::Create(nullptr, 1, &hr));
  CLSID clsid = GUID_NULL;
  ASSERT_EQ(renderer->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_SablemereRenderer);
  ComPtr<IBaseFilter> made;
  // The class has an identifier but COM cannot create it, so code that needs the renderer has to
  // go through Create.
  EXPECT_TRUE(FAILED(CoCreateInstance(CLSID_SablemereRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                      made.ReleaseAndGetVoidAddress())));
}

TEST(SablemereRenderer, NegativeHeightDeliversTheTopDownPictureAndItsShift) {
  RendererGraph g(VideoType(MEDIASUBTYPE_YV12, kW, -kH), MEDIASUBTYPE_YV12, Pictures(2));
  ASSERT_EQ(g.Connect(), S_OK);
  // The header carries -8, which marks a top-down picture; the renderer reports the plain row
  // count 8.
  EXPECT_EQ(g.Renderer()->Height(), kH);
  ASSERT_TRUE(SUCCEEDED(g.Control()->Run()));
  g.Renderer()->ReleasePicture();
  ASSERT_TRUE(g.Sink().WaitForPictures(1));
  // The bytes come out in the order in which they lie in the buffer, so the negative sign must not
  // turn the rows over.
  EXPECT_EQ(g.Sink().Pictures()[0].bytes, Pictures(1)[0]);
  EXPECT_EQ(g.Sink().Pictures()[0].height, kH);
  // The offset is set between the two releases. The expected picture is computed with the positive
  // height, so the sign in the header must not reverse the direction of the shift.
  g.Renderer()->SetOffset(2, 0);
  g.Renderer()->ReleasePicture();
  ASSERT_TRUE(g.Sink().WaitForPictures(2));
  std::vector<uint8_t> shifted(kYv12Bytes);
  ShiftPicture(CVideoFrame::kYv12, kW, kH, Pictures(2)[1].data(), shifted.data(), 2, 0);
  EXPECT_EQ(g.Sink().Pictures()[1].bytes, shifted);
  // This guards the comparison above: if the shift had produced only zeros, an empty picture would
  // have matched as well.
  EXPECT_NE(shifted, std::vector<uint8_t>(kYv12Bytes, 0));
}

// Rows are copied with the buffer's stride into the visible window: a
// 384-sample buffer showing 352 columns delivers those 352, unsheared.
struct WindowCase {
  const char* name;
  GUID subtype;
  // The stride counts samples, not bytes: 384 means 384 bytes per luma row in YV12 but 768 bytes
  // per row in UYVY. Together with rows it describes the whole buffer, not the visible part.
  int stride, rows;
  // This goes into the media type as rcSource.
  RECT source;
  int width, height;  // delivered
};

class VisibleWindow : public testing::TestWithParam<WindowCase> {};

TEST_P(VisibleWindow, DeliversTheWindowsRowsAndColumns) {
  const WindowCase& c = GetParam();
  const bool uyvy = c.subtype == MEDIASUBTYPE_UYVY;
  // A 384 x 16 buffer takes 12288 bytes as UYVY and 9216 as YV12. The whole buffer is filled with
  // the pattern, so bytes from outside the window would show up in the comparison.
  const size_t bufferBytes = uyvy ? size_t(c.stride) * c.rows * 2 : size_t(c.stride) * c.rows * 3 / 2;
  RendererGraph g(VideoType(c.subtype, c.stride, c.rows, c.source), c.subtype, Pictures(1, bufferBytes));
  ASSERT_EQ(g.Connect(), S_OK);
  ASSERT_TRUE(SUCCEEDED(g.Control()->Run()));
  g.Renderer()->ReleasePicture();
  ASSERT_TRUE(g.Sink().WaitForPictures(1));
  const Delivered d = g.Sink().Pictures()[0];
  ASSERT_EQ(d.width, c.width);
  ASSERT_EQ(d.height, c.height);
  const auto in = Pictures(1, bufferBytes)[0];
  // The origin is taken from the rectangle, or is 0 where the rectangle is empty. For {8, 4, 40,
  // 12} it gives left 8 and top 4. The window that does not fit its buffer starts at 0, 0, so the
  // same formula covers the full picture delivered there.
  const int left = c.source.right > 0 ? c.source.left : 0, top = c.source.bottom > 0 ? c.source.top : 0;
  std::vector<uint8_t> expected;
  // UYVY is packed with two bytes per pixel, so both the column offset and the row length are
  // doubled.
  if (uyvy) {
    for (int r = 0; r < c.height; ++r)
      for (int x = 0; x < 2 * c.width; ++x) expected.push_back(in[size_t(2) * (size_t(c.stride) * (top + r) + left) + x]);
  } else {
    // In the inner window the first luma byte expected is 64 * 4 + 8 = 264, and each following row
    // starts 64 bytes later although only 32 are taken.
    for (int r = 0; r < c.height; ++r)
      for (int x = 0; x < c.width; ++x) expected.push_back(in[size_t(c.stride) * (top + r) + left + x]);
    // The chroma planes start after the full luma plane of the buffer, not after the visible part.
    // With stride 64 and 16 rows, luma is 1024 and each chroma plane 256 bytes at stride 32, so
    // the window's first chroma byte is 1024 + 32 * 2 + 4 = 1092 and that of the second plane
    // 1348.
    const size_t luma = size_t(c.stride) * c.rows;
    for (size_t plane = 0; plane < 2; ++plane)
      for (int r = 0; r < c.height / 2; ++r)
        for (int x = 0; x < c.width / 2; ++x)
          expected.push_back(in[luma + plane * luma / 4 + size_t(c.stride / 2) * (top / 2 + r) + left / 2 + x]);
  }
  EXPECT_EQ(d.bytes, expected);
}

// The last row asks for 64 columns of a buffer 32 wide; the window is dropped as a whole and the
// full 32 x 8 picture is delivered, not a clipped one.
INSTANTIATE_TEST_SUITE_P(
    Layouts, VisibleWindow,
    testing::Values(WindowCase{"Yv12Stride384Shows352", MEDIASUBTYPE_YV12, 384, 16, {0, 0, 352, 16}, 352, 16},
                    WindowCase{"UyvyStride384Shows352", MEDIASUBTYPE_UYVY, 384, 16, {0, 0, 352, 16}, 352, 16},
                    WindowCase{"Yv12InnerWindow", MEDIASUBTYPE_YV12, 64, 16, {8, 4, 40, 12}, 32, 8},
                    WindowCase{"WindowOutsideTheBufferIsIgnored", MEDIASUBTYPE_YV12, 32, 8, {0, 0, 64, 8}, 32, 8}),
    [](const auto& info) { return std::string(info.param.name); });

// A new offset moves the picture on show at once (announced as moved, not
// as a new picture) and every later picture.
struct OffsetCase {
  const char* name;
  GUID subtype;
  // The signs go unchanged to both SetOffset and ShiftPicture, so the two must agree on their
  // meaning.
  int rows, columns;
};

class PictureOffset : public testing::TestWithParam<OffsetCase> {};

TEST_P(PictureOffset, MovesThePictureOnShowAndTheNextOnes) {
  const OffsetCase& c = GetParam();
  const int format = c.subtype == MEDIASUBTYPE_UYVY ? CVideoFrame::kUyvy : CVideoFrame::kYv12;
  const size_t size = size_t(CVideoFrame::ByteSize(format, kW, kH));
  RendererGraph g(VideoType(c.subtype, kW, kH), c.subtype, Pictures(2, size));
  ASSERT_EQ(g.Connect(), S_OK);
  ASSERT_TRUE(SUCCEEDED(g.Control()->Run()));
  g.Renderer()->ReleasePicture();
  ASSERT_TRUE(g.Sink().WaitForPictures(1));
  // No wait follows before Moved is checked, so the sink must have been told of the moved picture
  // by the time SetOffset returns.
  g.Renderer()->SetOffset(c.rows, c.columns);
  const auto in = Pictures(2, size);
  std::vector<uint8_t> moved(size), next(size);
  // Both expected pictures are shifted from the untouched inputs. The picture on show must
  // therefore be redone from its original and not from bytes that were already moved.
  ShiftPicture(format, kW, kH, in[0].data(), moved.data(), c.rows, c.columns);
  ShiftPicture(format, kW, kH, in[1].data(), next.data(), c.rows, c.columns);
  ASSERT_EQ(g.Sink().Moved().size(), 1u);
  EXPECT_EQ(g.Sink().Moved()[0].bytes, moved);
  // The move must not be counted as a delivery, because a count of pictures would then run ahead
  // of the releases given.
  EXPECT_EQ(g.Sink().Pictures().size(), 1u);
  g.Renderer()->ReleasePicture();
  ASSERT_TRUE(g.Sink().WaitForPictures(2));
  EXPECT_EQ(g.Sink().Pictures()[1].bytes, next);
}

// The last row moves by odd amounts, which do not divide evenly over chroma planes that have half
// the rows and columns.
INSTANTIATE_TEST_SUITE_P(Offsets, PictureOffset,
                         testing::Values(OffsetCase{"Yv12TwoRowsUp", MEDIASUBTYPE_YV12, 2, 0},
                                         OffsetCase{"UyvyFourColumnsLeft", MEDIASUBTYPE_UYVY, 0, -4},
                                         OffsetCase{"Yv12BothWays", MEDIASUBTYPE_YV12, -3, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
