// Pictures published undrawn and drawn only when taken: the surface's
// side (who draws, when, and that the streaming side never waits).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "mainprog/backend/render/render_surface.h"

namespace {

using namespace std::chrono_literals;

// Locks the back buffer and publishes it with a drawing that marks it
// `value` and counts itself.
HRESULT PublishUndrawn(RenderSurface& surface, uint8_t value, std::atomic<int>* draws) {
  uint8_t* bits = nullptr;
  ptrdiff_t pitch = 0;
  const HRESULT hr = surface.LockRenderSurface(&bits, &pitch);
  if (FAILED(hr)) return hr;
  return surface.PresentUndrawn([value, draws](RgbPicture& picture) {
    picture.bits[0] = value;
    draws->fetch_add(1);
  });
}

TEST(RenderSurfaceUndrawn, OnlyTheNewestPictureIsDrawnAndOnlyOnceWhenTaken) {
  RenderSurface surface;
  ASSERT_EQ(surface.Create(16, 8), S_OK);
  std::atomic<int> older{0}, newest{0};
  ASSERT_EQ(PublishUndrawn(surface, 1, &older), S_OK);
  ASSERT_EQ(PublishUndrawn(surface, 2, &older), S_OK);
  ASSERT_EQ(PublishUndrawn(surface, 3, &newest), S_OK);
  EXPECT_EQ(older.load() + newest.load(), 0);
  auto shown = surface.Published();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->bits[0], 3);
  EXPECT_EQ(surface.Published(), shown);
  EXPECT_EQ(older.load(), 0);
  EXPECT_EQ(newest.load(), 1);
}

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
  std::promise<void> streamed;
  std::shared_future<void> streamedDone = streamed.get_future().share();
  std::promise<void> drawingStarted;
  std::atomic<bool> waitedInVain{false};
  uint8_t* drawn = nullptr;
  {
    uint8_t* bits = nullptr;
    ptrdiff_t pitch = 0;
    ASSERT_EQ(surface.LockRenderSurface(&bits, &pitch), S_OK);
    drawn = bits;
    ASSERT_EQ(surface.PresentUndrawn([&](RgbPicture& picture) {
      drawingStarted.set_value();
      if (streamedDone.wait_for(10s) != std::future_status::ready) waitedInVain = true;
      std::this_thread::sleep_for(20ms);
      picture.bits[0] = 5;
    }),
              S_OK);
  }
  std::shared_ptr<const RgbPicture> firstTaker, secondTaker;
  std::thread window([&] { firstTaker = surface.Published(); });
  if (drawingStarted.get_future().wait_for(10s) != std::future_status::ready) {
    window.join();
    FAIL() << "the taken picture was not drawn";
  }
  // The drawing waits for this thread: a lock it shared would hang here.
  std::atomic<int> draws{0};
  for (int i = 0; i < 4; ++i) {
    uint8_t* bits = nullptr;
    ptrdiff_t pitch = 0;
    ASSERT_EQ(surface.LockRenderSurface(&bits, &pitch), S_OK);
    EXPECT_NE(bits, drawn);
    ASSERT_EQ(surface.Present(), S_OK);
  }
  ASSERT_EQ(PublishUndrawn(surface, 7, &draws), S_OK);
  streamed.set_value();
  std::thread another([&] { secondTaker = surface.Published(); });
  window.join();
  another.join();
  EXPECT_FALSE(waitedInVain.load());
  ASSERT_NE(firstTaker, nullptr);
  EXPECT_EQ(firstTaker->bits.get(), drawn);
  EXPECT_EQ(firstTaker->bits[0], 5);
  ASSERT_NE(secondTaker, nullptr);
  EXPECT_EQ(secondTaker->bits[0], 7);
  EXPECT_EQ(draws.load(), 1);
}

}  // namespace
