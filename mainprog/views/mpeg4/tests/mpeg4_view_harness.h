#pragma once
// What the MPEG-4 / H.263 view is tested with: a decoder whose
// IDecoderFrameInfo hands out whatever record a test gives it, pictures
// built field by field, and a connected view with its settings.

#include <functional>
#include <string>
#include <vector>

#include "mainprog/backend/render/recording_canvas.h"
#include "mainprog/backend/settings_store.h"
#include "mainprog/views/mpeg4/mpeg4_view.h"
#include "mainprog/views/tests/view_rig.h"
#include "platform/dshow/filter.h"

namespace mpeg4_view_test {

using mpeg4dec::DecodedFrameInfo;
using mpeg4dec::MacroblockInfo;

class FrameInfoDecoder : public CBaseFilter, public mpeg4dec::IDecoderFrameInfo {
 public:
  explicit FrameInfoDecoder(bool withFrameInfo = true);
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
  int GetPinCount() override { return 0; }
  CBasePin* GetPin(int) override { return nullptr; }

  HRESULT GetFrameInfo(DecodedFrameInfo** out) override;
  DecodedFrameInfo* record = nullptr;  // what GetFrameInfo answers
  HRESULT answer = S_OK;

 private:
  CCritSec lock_;
  bool withFrameInfo_;
};

// A picture of W × H macroblocks, every one intra with quantiser 2 in
// packet 0, until a test says otherwise.
struct BuiltFrame {
  BuiltFrame(int width, int height);
  MacroblockInfo& Mb(int column, int row) { return mbs[size_t(row) * size_t(width) + size_t(column)]; }
  // The record with its macroblock pointer set, as the engine hands it out.
  DecodedFrameInfo* Record();

  int width, height;
  DecodedFrameInfo info{};
  std::vector<MacroblockInfo> mbs;
};

// A connected view with its decoder and settings.
struct ViewRig {
  ViewRig();
  HRESULT Show(BuiltFrame& frame);
  void Settings(const std::function<void(AppSettings&)>& change) { view_test::ChangeSettings(settings, change); }
  // The calls the overlays the settings switch on make, without the
  // selection keeping.
  std::vector<std::string> Drawn(const std::function<void(AppSettings&)>& switches) {
    return view_test::DrawnOverlays(view, settings, switches);
  }

  ComPtr<FrameInfoDecoder> decoder;
  SettingsStore settings;
  Mpeg4View view;
};

using view_test::Hex;

}  // namespace mpeg4_view_test
