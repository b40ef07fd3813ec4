#pragma once
// What the MPEG-2 view is tested with: a decoder that hands out whatever
// record a test gives it, pictures built field by field, and a connected
// view with its settings.

#include <functional>
#include <string>
#include <vector>

#include "mainprog/backend/render/recording_canvas.h"
#include "mainprog/backend/settings_store.h"
#include "mainprog/views/mpeg2/mpeg2_view.h"
#include "mainprog/views/tests/record_decoder.h"
#include "mainprog/views/tests/view_rig.h"

namespace mpeg2_view_test {

using namespace mpeg2_records;

// A picture of W × rows macroblocks, every one intra with quantiser code 2
// in slice 0, as an MPEG-2 I frame picture of a 4:2:0 interlaced Main
// profile sequence, 16 W × 16 rows pixels, until a test says otherwise.
struct BuiltPicture {
  BuiltPicture(int width, int rows, int pictureStructure = kMpeg2FramePicture);
  Mpeg2MbInfo& Mb(int column, int row) { return mbs[size_t(row) * size_t(width) + size_t(column)]; }
  // The record with its table linked, as the decoder hands it out.
  const Mpeg2PictureInfo* Record();

  int width, rows;
  Mpeg2PictureInfo info{};
  std::vector<Mpeg2MbInfo> mbs;
};

// Modes of an inter macroblock: direction flags and motion type bits.
inline constexpr int32_t kForward = kMpeg2MbForward, kBackward = kMpeg2MbBackward;
inline constexpr int32_t kMotion1 = 0x100, kMotion2 = 0x200, kMotion3 = 0x300;

struct ViewRig {
  ViewRig();
  // Hands `picture` to the decoder and fetches it.
  HRESULT Show(BuiltPicture& picture);
  void Settings(const std::function<void(AppSettings&)>& change) { view_test::ChangeSettings(settings, change); }
  // The calls of the overlays `switches` turns on (all others off), without
  // the selection keeping.
  std::vector<std::string> Drawn(const std::function<void(AppSettings&)>& switches) {
    return view_test::DrawnOverlays(view, settings, switches);
  }
  // The text of the macroblock at (x, y), or the failure's text.
  std::string Text(int x, int y);

  ComPtr<view_test::RecordDecoder> decoder;
  SettingsStore settings;
  Mpeg2View view;
};

using view_test::Hex;

}  // namespace mpeg2_view_test
