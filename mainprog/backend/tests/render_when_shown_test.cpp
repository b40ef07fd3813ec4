// Pictures published undrawn and drawn only when taken: the surface's
// side (who draws, when, and that the streaming side never waits), and
// RenderFrameWhenShown in lockstep with RenderFrame, which draws at once.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "mainprog/backend/render/recording_canvas.h"
#include "mainprog/backend/render/render_frame.h"
#include "mainprog/backend/tests/fake_codec_view.h"
#include "mainprog/backend/tests/video_types.h"

namespace {

using namespace pelisk_test;
using namespace std::chrono_literals;

// Locks the back buffer and publishes it with a drawing that marks it
// `value` and counts itself.
HRESULT PublishUndrawn(RenderSurface& surface, uint8_t value, std::atomic<int>* draws) {
  uint8_t* bits = nullptr;
  ptrdiff_t pitch = 0;
  const HRESULT hr = surface.LockRenderSurface(&bits, &pitch);
  if (FAILED(hr)) return hr;
  // The drawing may run long after this returns, on whichever thread takes the picture. It
  // therefore holds `value` by copy and writes through the picture it is given; the counter behind
  // `draws` must outlive the waiting drawing.
  return surface.PresentUndrawn([value, draws](RgbPicture& picture) {
    picture.bits[0] = value;
    draws->fetch_add(1);
  });
}

TEST(RenderSurfaceUndrawn, OnlyTheNewestPictureIsDrawnAndOnlyOnceWhenTaken) {
  RenderSurface surface;
  ASSERT_EQ(surface.Create(16, 8), S_OK);
  // Two counters tell a replaced drawing from the one that must run; a single one could not show
  // which had been skipped.
  std::atomic<int> older{0}, newest{0};
  ASSERT_EQ(PublishUndrawn(surface, 1, &older), S_OK);
  ASSERT_EQ(PublishUndrawn(surface, 2, &older), S_OK);
  ASSERT_EQ(PublishUndrawn(surface, 3, &newest), S_OK);
  EXPECT_EQ(older.load() + newest.load(), 0);
  auto shown = surface.Published();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->bits[0], 3);
  // Taking again gives the same picture without a second drawing, so the count below is still 1.
  EXPECT_EQ(surface.Published(), shown);
  EXPECT_EQ(older.load(), 0);
  EXPECT_EQ(newest.load(), 1);
}

// A waiting drawing must not run once its picture is no longer the newest: it would waste work
// here, and after Destroy it would write to a picture the surface has given up.
TEST(RenderSurfaceUndrawn, APictureDrawnAtOnceOrADestroyedSurfaceDropsTheWaitingDrawing) {
  RenderSurface surface;
  ASSERT_EQ(surface.Create(16, 8), S_OK);
  std::atomic<int> draws{0};
  ASSERT_EQ(PublishUndrawn(surface, 1, &draws), S_OK);
  uint8_t* bits = nullptr;
  ptrdiff_t pitch = 0;
  ASSERT_EQ(surface.LockRenderSurface(&bits, &pitch), S_OK);
  bits[0] = 9;
  ASSERT_EQ(surface.Present(), S_OK);
  EXPECT_EQ(surface.Published()->bits[0], 9);
  ASSERT_EQ(PublishUndrawn(surface, 2, &draws), S_OK);
  surface.Destroy();
  EXPECT_EQ(surface.Published(), nullptr);
  EXPECT_EQ(draws.load(), 0);
}

// The three refusals are told apart by state: no buffers at all, buffers but no lock, and a lock
// but an empty drawing. None may leave a picture for Published().
TEST(RenderSurfaceUndrawn, WithoutALockedBackBufferOrDrawingNothingIsPublished) {
  RenderSurface surface;
  EXPECT_EQ(surface.PresentUndrawn([](RgbPicture&) {}), E_POINTER);
  ASSERT_EQ(surface.Create(16, 8), S_OK);
  EXPECT_EQ(surface.PresentUndrawn([](RgbPicture&) {}), E_POINTER);
  uint8_t* bits = nullptr;
  ptrdiff_t pitch = 0;
  ASSERT_EQ(surface.LockRenderSurface(&bits, &pitch), S_OK);
  EXPECT_EQ(surface.PresentUndrawn(nullptr), E_POINTER);
  EXPECT_EQ(surface.Published(), nullptr);
}

// The window draws a taken picture while the streaming thread goes on
// locking and publishing: it never waits for the drawing, never gets the
// buffer being drawn, and a second taker waits for the drawing instead of
// getting the picture half drawn.
TEST(RenderSurfaceUndrawn, TheStreamingSideNeverWaitsForADrawingNorGetsItsBuffer) {
  RenderSurface surface;
  ASSERT_EQ(surface.Create(16, 8), S_OK);
  // Two signals fix the order of the threads: `drawingStarted` tells this thread that the window
  // is inside the drawing, and `streamed` lets the drawing finish once this thread has published
  // all its pictures.
  std::promise<void> streamed;
  std::shared_future<void> streamedDone = streamed.get_future().share();
  std::promise<void> drawingStarted;
  // Set when the drawing gives up after 10 seconds, so that a streaming side held up by the
  // drawing fails the test instead of hanging it.
  std::atomic<bool> waitedInVain{false};
  uint8_t* drawn = nullptr;
  {
    uint8_t* bits = nullptr;
    ptrdiff_t pitch = 0;
    ASSERT_EQ(surface.LockRenderSurface(&bits, &pitch), S_OK);
    drawn = bits;
    // Runs on the window's thread, inside Published(), and uses this function's locals by
    // reference; both takers are joined before those go out of scope. It must run only once, as a
    // second set_value would throw.
    ASSERT_EQ(surface.PresentUndrawn([&](RgbPicture& picture) {
      drawingStarted.set_value();
      if (streamedDone.wait_for(10s) != std::future_status::ready) waitedInVain = true;
      // Leaves the second taker time to arrive while this drawing is still unfinished.
      std::this_thread::sleep_for(20ms);
      picture.bits[0] = 5;
    }),
              S_OK);
  }
  std::shared_ptr<const RgbPicture> firstTaker, secondTaker;
  std::thread window([&] { firstTaker = surface.Published(); });
  if (drawingStarted.get_future().wait_for(10s) != std::future_status::ready) {
    // A std::thread destroyed while joinable ends the whole program, so the join comes before FAIL
    // returns.
    window.join();
    FAIL() << "the taken picture was not drawn";
  }
  // The drawing waits for this thread: a lock it shared would hang here.
  std::atomic<int> draws{0};
  // Four rounds make the surface reuse its buffers, so the one being drawn would turn up if it
  // were ever offered.
  for (int i = 0; i < 4; ++i) {
    uint8_t* bits = nullptr;
    ptrdiff_t pitch = 0;
    ASSERT_EQ(surface.LockRenderSurface(&bits, &pitch), S_OK);
    EXPECT_NE(bits, drawn);
    ASSERT_EQ(surface.Present(), S_OK);
  }
  // This becomes the newest picture while the older one is still being drawn, so the second taker
  // must get 7 and not 5.
  ASSERT_EQ(PublishUndrawn(surface, 7, &draws), S_OK);
  streamed.set_value();
  std::thread another([&] { secondTaker = surface.Published(); });
  window.join();
  another.join();
  EXPECT_FALSE(waitedInVain.load());
  ASSERT_NE(firstTaker, nullptr);
  // The first taker keeps the picture it began with, although five newer ones were published
  // meanwhile.
  EXPECT_EQ(firstTaker->bits.get(), drawn);
  EXPECT_EQ(firstTaker->bits[0], 5);
  ASSERT_NE(secondTaker, nullptr);
  EXPECT_EQ(secondTaker->bits[0], 7);
  EXPECT_EQ(draws.load(), 1);
}

// ---- RenderFrameWhenShown against RenderFrame ------------------------------------------------

// A view that draws no overlays and says so.
class QuietView : public FakeCodecView {
 public:
  using FakeCodecView::FakeCodecView;
  HRESULT DrawOverlays(OverlayCanvas&) override {
    ++draws;
    return S_OK;
  }
  // With this answer a picture can wait undrawn even when an overlay target is given; a view that
  // does draw has its overlays drawn at once.
  bool DrawsOverlays() override { return false; }
};

// Keeps what the overlays drew: a view drawing nothing may as well not be
// asked.
class RecordingTarget : public OverlayTarget {
 public:
  OverlayCanvas& Begin(uint8_t*, ptrdiff_t, int, int) override {
    canvas.Clear();
    return canvas;
  }
  // Appended at each End, so the calls of all pictures are compared in order. A Begin and End with
  // nothing drawn between them leaves no trace, which lets the postponed side skip them.
  void End() override { calls.insert(calls.end(), canvas.Calls().begin(), canvas.Calls().end()); }
  RecordingCanvas canvas;
  std::vector<std::string> calls;
};

enum class ViewKind { kNone, kDrawing, kQuiet };

struct Case {
  const char* name;
  PictureFormat format;
  int width, height;
  int surfaceWidth, surfaceHeight;  // 0: the picture's
  ViewKind view;
  bool solidFields, overlays;
  std::vector<int32_t> modes;  // one picture each, in turn
  int interlaceView;
  bool pictureNeverFilled;
};

// One side of the lockstep: its surface, view and overlay target.
struct Side {
  // Both views get the same answer about fields, so the kind chosen changes only whether overlays
  // are drawn.
  explicit Side(const Case& c) : drawing(16, 16), quiet(16, 16) {
    drawing.solidFields = quiet.solidFields = c.solidFields;
    // Only 0 stands for the picture's own size; the -1 of the NoSurface case goes to Create as it
    // is. The result is kept, not asserted, because both sides may fail as long as they fail
    // alike.
    created = surface.Create(c.surfaceWidth ? c.surfaceWidth : c.width, c.surfaceHeight ? c.surfaceHeight : c.height);
  }
  CodecView* View(ViewKind kind) {
    // The casts give the branches one common type, as the two views are different classes.
    return kind == ViewKind::kDrawing ? static_cast<CodecView*>(&drawing)
           : kind == ViewKind::kQuiet ? static_cast<CodecView*>(&quiet)
                                      : nullptr;
  }
  RenderSurface surface;
  FakeCodecView drawing;
  QuietView quiet;
  RecordingTarget target;
  HRESULT created;
};

std::vector<uint8_t> Pixels(const std::shared_ptr<const RgbPicture>& picture) {
  if (!picture) return {};
  const uint8_t* bits = picture->bits.get();
  // Takes the full pitch of each row, so bytes beyond the picture's width are compared as well.
  return std::vector<uint8_t>(bits, bits + picture->pitch * picture->height);
}

// Found by GoogleTest through the argument's type; without it a failing case would be printed as
// raw bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class WhenShownLockstep : public testing::TestWithParam<Case> {};

// Both sides get the same pictures and settings. They must agree on each answer, on each picture
// taken, and at the end on the overlay calls.
TEST_P(WhenShownLockstep, EveryTakenPictureAndAnswerIsThatOfTheImmediateDrawing) {
  const Case& c = GetParam();
  Side now(c), later(c);
  ASSERT_EQ(now.created, later.created);
  // Seeded from the size alone, so a failing case repeats with the same pictures: 64 by 32 gives
  // 64 * 131 + 32 = 8416.
  std::mt19937 random(uint32_t(c.width * 131 + c.height));
  for (size_t i = 0; i < c.modes.size(); ++i) {
    // A new sample for each turn, shared with the postponed drawing: the drawing reads it only
    // when the picture is taken, so reusing one sample would change a picture still waiting.
    auto picture = std::make_shared<CQuorvelVideoSample>();
    if (!c.pictureNeverFilled) {
      std::vector<uint8_t> bytes(size_t(CQuorvelVideoSample::ByteSizeOf(c.format, c.width, c.height)));
      for (uint8_t& b : bytes) b = uint8_t(random());
      FillSample(*picture, c.format, c.width, c.height, bytes);
    }
    AppSettings settings;
    settings.m_eVPresentMode = c.modes[i];
    settings.m_eInterlaceView = c.interlaceView;
    const HRESULT drawnNow =
        RenderFrame(now.surface, *picture, now.View(c.view), settings, c.overlays ? &now.target : nullptr);
    const HRESULT drawnLater = RenderFrameWhenShown(later.surface, picture, later.View(c.view), settings,
                                                    c.overlays ? &later.target : nullptr);
    // The postponed side must give its answer before anything is drawn, so a wrong size, a missing
    // surface or an unknown mode has to be noticed when publishing and not when the picture is
    // taken.
    ASSERT_EQ(drawnLater, drawnNow) << "picture " << i;
    // Every second picture is replaced before anyone takes it.
    if (i % 2 == 0 && i + 1 < c.modes.size()) continue;
    const auto shownNow = now.surface.Published(), shownLater = later.surface.Published();
    // Where nothing could be rendered both must be null; Pixels then gives two empty vectors,
    // which compare equal.
    ASSERT_EQ(shownLater == nullptr, shownNow == nullptr) << "picture " << i;
    EXPECT_TRUE(Pixels(shownLater) == Pixels(shownNow)) << "picture " << i;
  }
  EXPECT_EQ(later.target.calls, now.target.calls);
  EXPECT_EQ(later.drawing.draws.load(), now.drawing.draws.load());
}

// The pictures taken are numbers 1, 3 and 5, so the pixels compared are those of modes 1, 3 and 2.
// Changing the order or length of the list changes which modes are compared.
const std::vector<int32_t> kAllModes{0, 1, 2, 3, 0, 2};

// Besides ordinary pictures the cases cover an odd size (37 by 11), a 32 by 16 picture on a 16 by
// 16 surface, modes outside 0 to 3, and a sample that never received any bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, WhenShownLockstep,
    testing::Values(
        Case{"Yv12EveryModeNoView", PictureFormat::kYv12, 64, 32, 0, 0, ViewKind::kNone, false, false, kAllModes, 0,
             false},
        Case{"Yv12OddSizeKernelOutsideItsLimits", PictureFormat::kYv12, 37, 11, 0, 0, ViewKind::kNone, false, false,
             kAllModes, 0, false},
        Case{"UyvyEveryMode", PictureFormat::kUyvy, 48, 20, 0, 0, ViewKind::kQuiet, false, true, kAllModes, 0, false},
        Case{"SolidFieldsTheViewAsksFor", PictureFormat::kYv12, 32, 18, 0, 0, ViewKind::kQuiet, true, true, kAllModes,
             1, false},
        Case{"SolidFieldsTheViewRefuses", PictureFormat::kYv12, 32, 18, 0, 0, ViewKind::kQuiet, false, false, kAllModes,
             1, false},
        Case{"SolidFieldsWithoutView", PictureFormat::kYv12, 32, 18, 0, 0, ViewKind::kNone, false, true, kAllModes, 1,
             false},
        Case{"OverlaysDrawnAtOnce", PictureFormat::kYv12, 32, 32, 0, 0, ViewKind::kDrawing, true, true, kAllModes, 1,
             false},
        Case{"OverlayTargetWithoutView", PictureFormat::kYv12, 32, 32, 0, 0, ViewKind::kNone, false, true, kAllModes, 0,
             false},
        Case{
            "UnknownModes", PictureFormat::kYv12, 16, 16, 0, 0, ViewKind::kQuiet, false, true, {4, -1, 0, 7}, 0, false},
        Case{"SurfaceOfAnotherSize",
             PictureFormat::kYv12,
             32,
             16,
             16,
             16,
             ViewKind::kQuiet,
             false,
             true,
             {0, 1},
             0,
             false},
        Case{"NoSurface", PictureFormat::kYv12, 16, 16, -1, 16, ViewKind::kNone, false, false, {0, 1}, 0, false},
        Case{"PictureNeverFilled", PictureFormat::kYv12, 16, 16, 0, 0, ViewKind::kQuiet, false, true, {0, 1}, 0, true}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The surface is a valid one, so E_POINTER here comes from the null picture and not from missing
// buffers.
TEST(RenderFrameWhenShown, WithoutAPictureAnswersEPointer) {
  RenderSurface surface;
  ASSERT_EQ(surface.Create(16, 16), S_OK);
  EXPECT_EQ(RenderFrameWhenShown(surface, nullptr, nullptr, AppSettings(), nullptr), E_POINTER);
  EXPECT_EQ(surface.Published(), nullptr);
}

}  // namespace
