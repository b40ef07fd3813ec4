/*
 * Drives a RenderSurface and RenderFrame with small hand-made pictures and checks the answers and
 * bytes that come back. The surface tests lock the back buffer, write its first byte, present it
 * and read that byte again through Published(), so one byte tells which picture is shown. The
 * frame tests use a grey sample whose row numbers can be read off the output, rendered with or
 * without a view and an overlay target. Create comes before the first lock; without it both
 * locking and presenting answer E_POINTER. Memory that runs out on request lets the tests reach
 * the failure paths.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "mainprog/backend/render/recording_canvas.h"
#include "mainprog/backend/render/render_frame.h"
#include "mainprog/backend/tests/fake_codec_view.h"
#include "mainprog/backend/tests/video_types.h"
#include "platform/dshow/filter.h"

namespace {

using namespace pelisk_test;

// Gives RenderFrame a canvas that records calls instead of drawing, and keeps the buffer address
// so that a test can tell which picture the overlays went to.
class RecordingTarget : public OverlayTarget {
 public:
  OverlayCanvas& Begin(uint8_t* bits, ptrdiff_t, int width, int height) override {
    began = bits;
    // Cleared for each picture, so Calls() holds the overlays of the last one only.
    canvas.Clear();
    size = {width, height};
    return canvas;
  }
  void End() override { ++ended; }
  RecordingCanvas canvas;
  uint8_t* began = nullptr;
  std::pair<int, int> size;
  int ended = 0;
};

// Joins caption and text into one string for a single comparison: caption "error" gives "error:
// E_OUTOFMEMORY…". The icon is not kept.
class NotifierLog : public Notifier {
 public:
  void Message(const std::string& text, const std::string& caption, MessageIcon) override {
    messages.push_back(caption + ": " + text);
  }
  std::vector<std::string> messages;
};

// A grey picture whose luma rows are 16, 17, 18 …
CQuorvelVideoSample& RowPicture(CQuorvelVideoSample& sample, int width, int height) {
  // The 128 left in both chroma planes is neutral, so the picture is grey and only the luma rows
  // tell anything.
  std::vector<uint8_t> bytes(size_t(CQuorvelVideoSample::ByteSizeOf(PictureFormat::kYv12, width, height)), 128);
  // Luma comes first in YV12, with rows `width` bytes apart here. Row values stay distinct up to
  // 240 rows (16 + 239 = 255); the tallest picture in these tests has 16.
  for (int r = 0; r < height; ++r) std::fill_n(bytes.begin() + r * width, width, uint8_t(16 + r));
  FillSample(sample, PictureFormat::kYv12, width, height, bytes);
  return sample;
}

// A picture taken with Published() belongs to its holder for as long as it is held: later locks
// must pick other memory, or the window would see its picture change while showing it.
TEST(RenderSurface, PublishesTheBackBufferAndNeverHandsOutAHeldPictureForWriting) {
  RenderSurface surface;
  ASSERT_EQ(surface.Create(16, 8), S_OK);
  EXPECT_EQ(surface.Published(), nullptr);
  uint8_t* bits = nullptr;
  ptrdiff_t pitch = 0;
  int w = 0, h = 0;
  ASSERT_EQ(surface.LockRenderSurface(&bits, &pitch, &w, &h), S_OK);
  // 16 pixels of 4 bytes each.
  EXPECT_EQ(pitch, 64);
  EXPECT_EQ(w, 16);
  EXPECT_EQ(h, 8);
  bits[0] = 1;
  ASSERT_EQ(surface.Present(), S_OK);
  auto held = surface.Published();
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->bits[0], 1);
  // Every further back buffer differs from the one the window holds.
  for (int i = 2; i < 10; ++i) {
    ASSERT_EQ(surface.LockRenderSurface(&bits, &pitch), S_OK);
    EXPECT_NE(bits, held->bits.get());
    bits[0] = uint8_t(i);
    ASSERT_EQ(surface.Present(), S_OK);
    EXPECT_EQ(surface.Published()->bits[0], i);
  }
  EXPECT_EQ(held->bits[0], 1);
}

// The converters' wide stores stay within cache lines only from a line
// start; the bytes come zeroed (a new display is black).
TEST(RenderSurface, PictureMemoryStartsOnACacheLineAndIsZeroed) {
  // The sizes include some that are no multiple of 64, such as 60 and 12000, so alignment can't
  // come from the size alone.
  for (size_t bytes :
       {size_t{1}, size_t{4}, size_t{60}, size_t{64 * 4}, size_t{1000 * 4 * 3}, size_t{1920 * 1080 * 4}}) {
    const PictureBits bits = AllocatePictureBits(bytes);
    ASSERT_NE(bits, nullptr) << bytes;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(bits.get()) % 64, 0u) << bytes;
    EXPECT_TRUE(std::all_of(bits.get(), bits.get() + bytes, [](uint8_t b) { return b == 0; })) << bytes;
    std::fill_n(bits.get(), bytes, uint8_t{0xA5});  // every byte is the picture's to write
  }
  // A request that can't be met gives null, not an exception; callers test the pointer.
  EXPECT_EQ(AllocatePictureBits(SIZE_MAX), nullptr);
}

// E_POINTER stands for "no buffers" in both calls. A refused size, here a width of 0, leaves the
// surface not created.
TEST(RenderSurface, WithoutBuffersLockAndPresentAnswerEPointer) {
  RenderSurface surface;
  uint8_t* bits = nullptr;
  ptrdiff_t pitch = 0;
  EXPECT_EQ(surface.LockRenderSurface(&bits, &pitch), E_POINTER);
  EXPECT_EQ(surface.Present(), E_POINTER);
  EXPECT_EQ(surface.Create(0, 8), E_INVALIDARG);
  EXPECT_FALSE(surface.IsCreated());
}

// Picture memory that counts what it gives and runs out after `limit`.
struct CountedMemory {
  explicit CountedMemory(int limit = 1 << 30) : limit(limit) {}
  // The function returned keeps a pointer to this object, so the object must outlive the surface
  // using it. The tests declare it before the surface, which is therefore destroyed first.
  RenderSurface::PictureMemory Memory() {
    return [this](size_t bytes) {
      // Tested before counting, so a refused request does not raise `given`: with a limit of 2 the
      // third request gets null and the count stays at 2.
      if (given == limit) return PictureBits();
      ++given;
      return AllocatePictureBits(bytes);
    };
  }
  int limit;
  int given = 0;
};

// Locks the back buffer, marks it `value` and publishes it.
HRESULT DrawAndPublish(RenderSurface& surface, uint8_t value) {
  uint8_t* bits = nullptr;
  ptrdiff_t pitch = 0;
  const HRESULT hr = surface.LockRenderSurface(&bits, &pitch);
  // A failed lock leaves `bits` unset; returning here hands its error to the test and publishes
  // nothing.
  if (FAILED(hr)) return hr;
  bits[0] = value;
  return surface.Present();
}

TEST(RenderSurface, TakesTwoBuffersAndAThirdOnlyWhileTheWindowHoldsAnOlderPicture) {
  CountedMemory memory;
  RenderSurface surface(nullptr, memory.Memory());
  ASSERT_EQ(surface.Create(16, 8), S_OK);
  // Create takes both buffers at once, before any picture is drawn.
  EXPECT_EQ(memory.given, 2);
  // The window lets go of each picture for the next: two serve.
  for (int i = 0; i < 5; ++i) ASSERT_EQ(DrawAndPublish(surface, uint8_t(i)), S_OK);
  EXPECT_EQ(memory.given, 2);
  // It holds the published picture, then a newer one is published.
  auto held = surface.Published();
  // The loop's last picture, 4, is held. Picture 7 goes into the other buffer, so two still serve;
  // for picture 8 one buffer is held and the other is published, and a third is needed.
  ASSERT_EQ(DrawAndPublish(surface, 7), S_OK);
  EXPECT_EQ(memory.given, 2);
  ASSERT_EQ(DrawAndPublish(surface, 8), S_OK);
  EXPECT_EQ(memory.given, 3);
  EXPECT_EQ(held->bits[0], 4);
}

// The limit selects the buffer that fails: 0 refuses the first, 1 grants the first and refuses the
// second. Each case expects one message, naming that buffer.
TEST(RenderSurface, ADisplayWhoseBuffersCannotBeHadIsNotCreatedAndSaysSo) {
  // The first buffer is the back buffer, the second the render buffer.
  const std::pair<int, const char*> cases[] = {
      {0, "error: E_OUTOFMEMORY\nin CreateWindowedDisplay() function (CreateSurface(BackBuffer))"},
      {1, "error: E_OUTOFMEMORY\nin CreateWindowedDisplay() function (CreateSurface(RenderBuffer)"}};
  for (const auto& [limit, text] : cases) {
    CountedMemory memory(limit);
    NotifierLog notifier;
    RenderSurface surface(&notifier, memory.Memory());
    EXPECT_EQ(surface.Create(16, 8, RenderSurface::Creation::kWindow), E_FAIL);
    EXPECT_FALSE(surface.IsCreated());
    // With a limit of 1 a buffer had already been given, yet the surface must behave as one
    // without buffers.
    EXPECT_EQ(DrawAndPublish(surface, 1), E_POINTER);
    EXPECT_EQ(notifier.messages, std::vector<std::string>{text}) << "buffers given: " << limit;
  }
}

// Out of memory for a third buffer: that picture is not drawn, the shown
// one stays, and the next picture draws again once the window lets go.
TEST(RenderSurface, ABufferThatCannotBeHadLaterIsOutOfMemoryForThatPictureOnly) {
  // Just what Create takes, so the first extra buffer asked for is refused.
  CountedMemory memory(2);
  RenderSurface surface(nullptr, memory.Memory());
  ASSERT_EQ(surface.Create(16, 8), S_OK);
  ASSERT_EQ(DrawAndPublish(surface, 1), S_OK);
  auto held = surface.Published();
  ASSERT_EQ(DrawAndPublish(surface, 2), S_OK);
  EXPECT_EQ(DrawAndPublish(surface, 3), E_OUTOFMEMORY);
  EXPECT_EQ(surface.Published()->bits[0], 2);
  CQuorvelVideoSample picture;
  RowPicture(picture, 16, 8);
  // RenderFrame hands on the lock's error unchanged instead of turning it into its own E_FAIL.
  EXPECT_EQ(RenderFrame(surface, picture, nullptr, AppSettings(), nullptr), E_OUTOFMEMORY);
  held.reset();
  ASSERT_EQ(DrawAndPublish(surface, 4), S_OK);
  EXPECT_EQ(surface.Published()->bits[0], 4);
}

TEST(RenderFrame, ConvertsDrawsTheViewsOverlaysAndPublishes) {
  RenderSurface surface;
  ASSERT_EQ(surface.Create(32, 16), S_OK);
  CQuorvelVideoSample picture;
  RowPicture(picture, 32, 16);
  FakeCodecView view(32, 16);
  RecordingTarget target;
  AppSettings settings;
  settings.m_eVPresentMode = 1;
  ASSERT_EQ(RenderFrame(surface, picture, &view, settings, &target), S_OK);
  auto shown = surface.Published();
  ASSERT_NE(shown, nullptr);
  // Row 5 has luma 16 + 5 = 21, which this present mode carries to the output unscaled.
  EXPECT_EQ(shown->Row(5)[0], 21);
  // The overlays are drawn into the very buffer that is then published, not into a copy.
  EXPECT_EQ(target.began, shown->bits.get());
  EXPECT_EQ(target.ended, 1);
  // Just the first four calls are compared; the view may draw more after them.
  const std::vector<std::string> first{"SetPen 0000ff 0", "MoveTo 0 0", "LineTo 15 0", "LineTo 15 15"};
  ASSERT_GE(target.canvas.Calls().size(), first.size());
  EXPECT_TRUE(std::equal(first.begin(), first.end(), target.canvas.Calls().begin()));
}

// `separated` selects the expected row order, and `overlayDraws` is how often the view must have
// been asked to draw.
struct FieldCase {
  const char* name;
  int interlaceView;
  bool withView, solidFields;
  bool separated;
  int overlayDraws;
};

class RenderFrameFields : public testing::TestWithParam<FieldCase> {};

TEST_P(RenderFrameFields, SeparatesFieldsOnlyWhenTheSettingAndTheViewSaySo) {
  const FieldCase& c = GetParam();
  RenderSurface surface;
  ASSERT_EQ(surface.Create(16, 4), S_OK);
  CQuorvelVideoSample picture;
  RowPicture(picture, 16, 4);
  FakeCodecView view(16, 4);
  view.solidFields = c.solidFields;
  RecordingTarget target;
  AppSettings settings;
  settings.m_eVPresentMode = 1;
  settings.m_eInterlaceView = c.interlaceView;
  ASSERT_EQ(RenderFrame(surface, picture, c.withView ? &view : nullptr, settings, &target), S_OK);
  auto shown = surface.Published();
  ASSERT_NE(shown, nullptr);
  // Indexed by `separated`. With fields apart, rows 0 and 2 come first, then 1 and 3, which turns
  // 16, 17, 18, 19 into 16, 18, 17, 19.
  const uint8_t rows[2][4] = {{16, 17, 18, 19}, {16, 18, 17, 19}};
  for (int r = 0; r < 4; ++r) EXPECT_EQ(shown->Row(r)[0], rows[c.separated][r]) << r;
  // In the case without a view the object exists but is not passed on, so its count must stay 0.
  EXPECT_EQ(view.draws.load(), c.overlayDraws);
}

// The first case has a view that says yes while the setting is 0, the third the reverse: either
// one alone leaves the rows in order.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderFrameFields,
    testing::Values(FieldCase{"MacroblockPairs", 0, true, true, false, 1},
                    FieldCase{"SolidFieldsViewSaysYes", 1, true, true, true, 1},
                    FieldCase{"SolidFieldsViewSaysNo", 1, true, false, false, 1},
                    FieldCase{"SolidFieldsWithoutView", 1, false, false, false, 0}),
    [](const testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

// The picture is neither scaled nor cropped to fit, and nothing is published in its place.
TEST(RenderFrame, APictureOfAnotherSizeThanTheSurfaceIsNotDrawn) {
  RenderSurface surface;
  ASSERT_EQ(surface.Create(16, 4), S_OK);
  CQuorvelVideoSample picture;
  RowPicture(picture, 32, 16);
  AppSettings settings;
  EXPECT_EQ(RenderFrame(surface, picture, nullptr, settings, nullptr), E_FAIL);
  EXPECT_EQ(surface.Published(), nullptr);
}

TEST(RenderFrame, WithoutASurfaceReturnsTheLockFailure) {
  RenderSurface surface;
  CQuorvelVideoSample picture;
  RowPicture(picture, 16, 4);
  EXPECT_EQ(RenderFrame(surface, picture, nullptr, AppSettings(), nullptr), E_POINTER);
}

// A decoder filter without pins, with or without the extra interface.
class DecoderStub : public CBaseFilter {
 public:
  explicit DecoderStub(bool extra) : CBaseFilter("DecoderStub", nullptr, &lock_, GUID_NULL), extra_(extra) {}
  int GetPinCount() override { return 0; }
  CBasePin* GetPin(int) override { return nullptr; }
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
    // The filter's own IBaseFilter pointer is enough here, as the test asks only whether the view
    // holds the interface.
    if (riid == IID_DecoderExtra && extra_) return GetInterface(static_cast<IBaseFilter*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
  }

 private:
  CCritSec lock_;
  bool extra_;
};

TEST(CodecView, ConnectNeedsDecoderAndSettingsAndTakesTheExtraInterfaceWhenThere) {
  SettingsStore settings;
  for (bool extra : {false, true}) {
    FakeCodecView view(32, 32);
    ComPtr<DecoderStub> decoder(new DecoderStub(extra));
    IBaseFilter* filter = decoder.Get();
    // A refused Connect must leave no decoder behind, whichever argument was missing.
    EXPECT_EQ(view.Connect(nullptr, &settings), E_FAIL);
    EXPECT_EQ(view.Connect(filter, nullptr), E_FAIL);
    EXPECT_EQ(view.Decoder(), nullptr);
    EXPECT_EQ(view.Connect(filter, &settings), S_OK);
    EXPECT_EQ(view.Decoder(), filter);
    EXPECT_EQ(view.HoldsDecoderExtra(), extra);
  }
}

}  // namespace
