#pragma once
// What the codec views' tests share beside the decoder: the settings
// changed in one call, the overlays a set of switches draws, colours as text.

#include <functional>
#include <string>
#include <vector>

#include "mainprog/backend/render/codec_view.h"
#include "mainprog/backend/settings_store.h"

inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

namespace view_test {

void ChangeSettings(SettingsStore& settings, const std::function<void(AppSettings&)>& change);

// The calls of the overlays `switches` turns on (all others off), without
// the selection keeping.
std::vector<std::string> DrawnOverlays(CodecView& view, SettingsStore& settings,
                                       const std::function<void(AppSettings&)>& switches);

// Each overlay switch alone makes the view say it draws overlays (the
// picture is then drawn at once, with them); with none switched on it says
// it does not, and draws nothing.
void ExpectDrawsOverlaysAsSwitched(CodecView& view, SettingsStore& settings);

// "rrggbb" of a COLORREF as the recording canvas writes it.
std::string Hex(COLORREF colour);

}  // namespace view_test
