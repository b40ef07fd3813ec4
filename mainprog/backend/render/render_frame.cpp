/*
 * Converts a picture into the surface's back buffer and publishes it, either finished or with the
 * conversion left to whoever first asks for it. Both paths lock the surface first, which supplies
 * the buffer and its size, and hold the picture's own lock while they look at its size and pixels.
 */
#include "mainprog/backend/render/render_frame.h"

#include <algorithm>

#include "mainprog/backend/render/colour_modes.h"

HRESULT RenderFrame(RenderSurface& surface, const CQuorvelVideoSample& picture, CodecView* view,
                    const AppSettings& settings, OverlayTarget* overlays) {
  uint8_t* bits = nullptr;
  ptrdiff_t pitch = 0;
  int width = 0, height = 0;
  HRESULT hr = surface.LockRenderSurface(&bits, &pitch, &width, &height);
  if (FAILED(hr)) return hr;
  HRESULT converted;
  {
    std::lock_guard lock(picture.Lock());
    // A picture of another size than the surface would write past it.
    if (picture.Width() != width || picture.Height() != height)
      converted = E_FAIL;
    else
      converted = ConvertPicture(picture, settings.m_eVPresentMode, bits, pitch);
  }
  hr = surface.UnlockRenderSurface();
  // Leaving before Present keeps the last published picture in place; the surface still holds this
  // back buffer and hands it out again at the next lock.
  if (FAILED(converted)) return converted;
  if (settings.m_eInterlaceView == 1) {
    if (!view) {
      surface.Present();
      return hr;
    }
    // `bits` may still be written after the unlock, because the back buffer stays with this side
    // until Present.
    if (view->UseSolidFields()) SeparateFields(bits, pitch, height);
  }
  if (view && overlays) {
    view->DrawOverlays(overlays->Begin(bits, pitch, width, height));
    overlays->End();
  }
  surface.Present();
  return hr;
}

HRESULT RenderFrameWhenShown(RenderSurface& surface, std::shared_ptr<const CQuorvelVideoSample> picture,
                             CodecView* view, const AppSettings& settings, OverlayTarget* overlays) {
  if (!picture) return E_POINTER;
  if (view && overlays && view->DrawsOverlays()) return RenderFrame(surface, *picture, view, settings, overlays);
  uint8_t* bits = nullptr;
  ptrdiff_t pitch = 0;
  int width = 0, height = 0;
  const HRESULT hr = surface.LockRenderSurface(&bits, &pitch, &width, &height);
  if (FAILED(hr)) return hr;
  {
    std::lock_guard lock(picture->Lock());
    if (picture->Width() != width || picture->Height() != height) return E_FAIL;
    // The deferred drawing cannot return an error, so a conversion that would fail has to be
    // refused here, before anything is published.
    const HRESULT convertible = CheckConversion(*picture, settings.m_eVPresentMode, bits);
    if (FAILED(convertible)) return convertible;
  }
  const int32_t mode = settings.m_eVPresentMode;
  // Decided now and captured by value: the drawing may run later on another thread, so it must not
  // reach for `view` or `settings`.
  const bool separate = settings.m_eInterlaceView == 1 && view && view->UseSolidFields();
  surface.PresentUndrawn([picture = std::move(picture), mode, separate](RgbPicture& target) {
    {
      std::lock_guard lock(picture->Lock());
      ConvertPicture(*picture, mode, target.bits.get(), target.pitch);
    }
    if (separate) SeparateFields(target.bits.get(), target.pitch, target.height);
  });
  return surface.UnlockRenderSurface();
}
