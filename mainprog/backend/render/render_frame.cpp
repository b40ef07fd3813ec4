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
  if (FAILED(converted)) return converted;
  if (settings.m_eInterlaceView == 1) {
    if (!view) {
      surface.Present();
      return hr;
    }
    if (view->UseSolidFields()) SeparateFields(bits, pitch, height);
  }
  if (view && overlays) {
    view->DrawOverlays(overlays->Begin(bits, pitch, width, height));
    overlays->End();
  }
  surface.Present();
  return hr;
}
