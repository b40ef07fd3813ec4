#pragma once
// One picture onto the screen: convert the last picture into the back
// buffer in the chosen colour mode, separate the fields when asked, let
// the codec view draw its overlays, publish. Runs on the streaming (or
// engine) thread; the window only ever sees published pictures.

#include <memory>

#include "mainprog/backend/app_settings.h"
#include "mainprog/backend/render/codec_view.h"
#include "mainprog/backend/render/render_surface.h"
#include "mainprog/backend/render/video_sample.h"

// The canvas the overlays are drawn with, over the back buffer.
class OverlayTarget {
 public:
  virtual ~OverlayTarget() = default;
  virtual OverlayCanvas& Begin(uint8_t* bits, ptrdiff_t pitch, int width, int height) = 0;
  virtual void End() = 0;
};

// `view` and `overlays` may be null (no overlays). Returns the surface's
// lock failure, the conversion's failure, or S_OK.
HRESULT RenderFrame(RenderSurface& surface, const CQuorvelVideoSample& picture, CodecView* view,
                    const AppSettings& settings, OverlayTarget* overlays);

// The same picture drawn only when someone takes it from the surface: when
// no overlays are drawn, the back buffer is published with the conversion
// (and the field separation the view asks for now) still to do, holding
// `picture`, which nobody may change from then on. With overlays, the
// view's data of this picture is needed, so it is drawn at once as above.
// The answers are those of RenderFrame.
HRESULT RenderFrameWhenShown(RenderSurface& surface, std::shared_ptr<const CQuorvelVideoSample> picture,
                             CodecView* view, const AppSettings& settings, OverlayTarget* overlays);
