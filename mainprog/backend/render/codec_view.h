#pragma once
// The codec view: what the playback side and the user interface know of a
// decoder's per-picture data, whatever the codec. After each decoded
// picture the view copies the decoder's records; from its copy it draws the
// overlays, answers macroblock geometry and information, fills the
// picture's statistics and the headers tree and describes the stream.
//
// The view is shared by the streaming thread (fetch, draw, statistics) and
// the engine's other calls; every operation but IsInterlacedPicture and
// UseSolidFields holds the view lock for its whole duration.

#include <mutex>
#include <string>

#include "mainprog/backend/frame_records.h"
#include "mainprog/backend/render/overlay_canvas.h"
#include "mainprog/backend/settings_store.h"
#include "platform/com/com_ptr.h"
#include "platform/dshow/interfaces.h"

class HeaderTreeTarget;

// A further interface of the decoders, held while the view lives; none of
// its operations is called.
constexpr IID IID_DecoderExtra = MakeGuid("{08B81CB2-3380-4994-A4F3-F0B6E99747F4}");

class CodecView {
 public:
  CodecView() = default;
  CodecView(const CodecView&) = delete;
  CodecView& operator=(const CodecView&) = delete;
  virtual ~CodecView() = default;

  // Keeps the decoder (not owned) and the settings; E_FAIL when either is
  // null. Derived views call this first, then query their own interfaces.
  virtual HRESULT Connect(IBaseFilter* decoder, const SettingsStore* settings);

  // Copies the just-decoded picture's records from the decoder.
  virtual HRESULT FetchPictureData() = 0;
  // Draws the overlays the settings switch on, in picture coordinates.
  virtual HRESULT DrawOverlays(OverlayCanvas& canvas) = 0;
  // Whether DrawOverlays would draw anything now; a view that cannot tell
  // says it would.
  virtual bool DrawsOverlays() { return true; }
  // The 16 × 16 rectangle of the macroblock under (x, y); (0, 0, 16, 16)
  // outside the picture.
  virtual RECT* GetMbRect(RECT* rect, int x, int y) = 0;
  virtual int IsInterlacedPicture() = 0;
  // Whether this picture is shown as two separated fields.
  virtual bool UseSolidFields() = 0;
  // The information text of the macroblock whose top-left corner is (x, y).
  virtual HRESULT GetMbInfoText(int x, int y, std::string* text) = 0;
  virtual HRESULT FillHeadersTree(HeaderTreeTarget* target) = 0;
  virtual HRESULT GetStatistics(FrameStatistics* statistics) = 0;
  virtual HRESULT GetFileInfoText(StreamDescription* description) = 0;

 protected:
  // For views that draw only the overlays the settings switch on, and
  // only over a fetched picture.
  bool DrawsSwitchedOnOverlays();

  std::recursive_mutex lock_;
  IBaseFilter* decoder_ = nullptr;
  const SettingsStore* settings_ = nullptr;
  bool picturePresent_ = false;
  int heightInMbs_ = 0, widthInMbs_ = 0, height_ = 0, width_ = 0;
  int interlaced_ = 0;
  ComPtr<IUnknown> decoderExtra_;
};

// Whether the settings switch on any macroblock overlay.
bool AnyOverlaySwitchedOn(const AppSettings& settings);
