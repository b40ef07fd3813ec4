#include "mainprog/views/tests/view_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "mainprog/backend/render/recording_canvas.h"

namespace view_test {

void ChangeSettings(SettingsStore& settings, const std::function<void(AppSettings&)>& change) {
  AppSettings s = *settings.Current();
  change(s);
  settings.Publish(s);
}

std::vector<std::string> DrawnOverlays(CodecView& view, SettingsStore& settings,
                                       const std::function<void(AppSettings&)>& switches) {
  ChangeSettings(settings, [&](AppSettings& s) {
    s.m_bMbQuantVisible = s.m_bNumbersOnQuantizer = s.m_bMbSizeVisible = s.m_bMbSliceBndVisible = 0;
    s.m_bMbTypesVisible = s.m_bMbPartitionVisible = s.m_bMbMVectorsVisible = s.m_bFirstRefIDVisible = 0;
    switches(s);
  });
  RecordingCanvas canvas;
  EXPECT_EQ(view.DrawOverlays(canvas), S_OK);
  std::vector<std::string> calls = canvas.Calls();
  std::erase_if(calls, [](const std::string& c) { return c == "SaveSelection" || c == "RestoreSelection"; });
  return calls;
}

std::string Hex(COLORREF colour) {
  char text[8];
  std::snprintf(text, sizeof text, "%06x", colour);
  return text;
}

}  // namespace view_test
