#pragma once
// What the graph manager needs from the program around it, as interfaces:
// the owner it posts its messages to, the video window, and factories for
// the window and the codec view (the program makes the real ones, tests
// headless ones).

#include <memory>
#include <string>

#include "mainprog/backend/render/codec_view.h"
#include "mainprog/backend/render/render_frame.h"
#include "mainprog/backend/render/render_surface.h"

// The owner's message numbers (WM_USER + n) the engine posts.
enum class EngineMessage : int {
  kPictureShown = 0x402,  // after every delivered picture
  kEndOfStream = 0x403,
  kFirstPicture = 0x408,  // once per opened stream
};

class GraphOwner {
 public:
  virtual ~GraphOwner() = default;
  // Posted, never awaited; may be called on any engine thread.
  virtual void Post(EngineMessage message) = 0;
  // Engine threads never write settings: the owner resets the colour mode
  // when a new graph asks for it.
  virtual void ResetColourMode() = 0;
};

// The video window as the engine drives it.
class PlaybackWindow {
 public:
  virtual ~PlaybackWindow() = default;
  virtual RenderSurface& Surface() = 0;
  // The canvas the codec view's overlays go onto; null draws none.
  virtual OverlayTarget* Overlays() = 0;
  // The picture size; the display is rebuilt when it changed.
  virtual HRESULT SetPictureSize(int width, int height) = 0;
  // A new picture was published on the surface.
  virtual void PicturePublished() = 0;
  virtual void UpdateWindowSize(int width, int height, int scaleMode) = 0;
  virtual void Show(int showCommand) = 0;
  virtual void SetTitle(const std::string& title) = 0;
  virtual HRESULT SaveBitmap(const std::string& path) = 0;
  // The selected macroblock's rectangle, in picture coordinates.
  virtual RECT Selection() = 0;
};

class VideoWindowFactory {
 public:
  virtual ~VideoWindowFactory() = default;
  // A window for pictures of width × height with `view`'s overlays; null
  // with a failure in *hr when it cannot be made.
  virtual std::unique_ptr<PlaybackWindow> Create(int width, int height, CodecView* view, HRESULT* hr) = 0;
};

// Codec kinds: 1 MPEG-2, 2 AVC, 3 MPEG-4.
enum CodecKind : int { kCodecNone = 0, kCodecMpeg2 = 1, kCodecAvc = 2, kCodecMpeg4 = 3 };

class CodecViewFactory {
 public:
  virtual ~CodecViewFactory() = default;
  // Null when there is no view for the kind.
  virtual std::unique_ptr<CodecView> Create(int codecKind) = 0;
};
