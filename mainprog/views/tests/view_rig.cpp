/*
 * Drives a codec view through its settings and records what it draws. The helpers build on each
 * other: a change is published to the store, the view draws on a recording canvas, and the
 * recorded calls come back as text. The published settings stay in force afterwards, and the check
 * of the switches relies on that.
 */
#include "mainprog/views/tests/view_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "mainprog/backend/render/recording_canvas.h"

namespace view_test {

// Changes a copy and publishes it whole, so fields the callback leaves alone keep their current
// values.
void ChangeSettings(SettingsStore& settings, const std::function<void(AppSettings&)>& change) {
  AppSettings s = *settings.Current();
  change(s);
  settings.Publish(s);
}

std::vector<std::string> DrawnOverlays(CodecView& view, SettingsStore& settings,
                                       const std::function<void(AppSettings&)>& switches) {
  // Everything is cleared before the callback runs, so switches from an earlier call cannot leak
  // into this one.
  ChangeSettings(settings, [&](AppSettings& s) {
    s.m_bMbQuantVisible = s.m_bNumbersOnQuantizer = s.m_bMbSizeVisible = s.m_bMbSliceBndVisible = 0;
    s.m_bMbTypesVisible = s.m_bMbPartitionVisible = s.m_bMbMVectorsVisible = s.m_bFirstRefIDVisible = 0;
    switches(s);
  });
  RecordingCanvas canvas;
  // A failed expectation does not end the function; the calls recorded so far are still returned.
  EXPECT_EQ(view.DrawOverlays(canvas), S_OK);
  std::vector<std::string> calls = canvas.Calls();
  std::erase_if(calls, [](const std::string& c) { return c == "SaveSelection" || c == "RestoreSelection"; });
  return calls;
}

void ExpectDrawsOverlaysAsSwitched(CodecView& view, SettingsStore& settings) {
  const std::pair<const char*, int32_t AppSettings::*> switches[] = {
      {"quantiser", &AppSettings::m_bMbQuantVisible},      {"sizes", &AppSettings::m_bMbSizeVisible},
      {"boundaries", &AppSettings::m_bMbSliceBndVisible},  {"types", &AppSettings::m_bMbTypesVisible},
      {"partitions", &AppSettings::m_bMbPartitionVisible}, {"vectors", &AppSettings::m_bMbMVectorsVisible},
      {"references", &AppSettings::m_bFirstRefIDVisible}};
  for (const auto& [name, field] : switches) {
    // The drawn calls are ignored here; the call serves to leave exactly one switch on for the
    // question below.
    DrawnOverlays(view, settings, [field](AppSettings& s) { s.*field = 1; });
    EXPECT_TRUE(view.DrawsOverlays()) << name;
  }
  EXPECT_TRUE(DrawnOverlays(view, settings, [](AppSettings&) {}).empty());
  EXPECT_FALSE(view.DrawsOverlays());
}

std::string Hex(COLORREF colour) {
  // Six digits and the terminating null fit; small values are padded, so 0xff gives "0000ff".
  char text[8];
  std::snprintf(text, sizeof text, "%06x", colour);
  return text;
}

}  // namespace view_test
