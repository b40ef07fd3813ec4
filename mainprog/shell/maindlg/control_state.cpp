/*
 * Works out how the menu, toolbar and controls should look from one ShellState, without touching a
 * widget. The menu and toolbar functions return rows of id, enabled and checked, and both read the
 * overlay switches from one table, so the two stay in step. They fall back to default settings
 * when the state has none. Nothing is carried over between calls.
 */
#include "mainprog/shell/maindlg/control_state.h"

#include "mainprog/shell/maindlg/command_ids.h"

using namespace pelisk_cmd;

namespace {

// Shared by menu and toolbar, so Save Index is enabled in both or in neither.
bool IndexSavable(const ShellState& state) { return state.fileOpen && state.streamKind == 1; }

// The six overlay switches in menu and toolbar order.
struct OverlayFlag {
  int32_t id;
  // A pointer to member: `s.*overlay.flag` reads the named field from whichever settings record is
  // in use.
  int32_t AppSettings::*flag;
};
constexpr OverlayFlag kOverlays[] = {
    {kSliceBoundaries, &AppSettings::m_bMbSliceBndVisible}, {kPartitions, &AppSettings::m_bMbPartitionVisible},
    {kMotionVectors, &AppSettings::m_bMbMVectorsVisible},   {kQuantizer, &AppSettings::m_bMbQuantVisible},
    {kMbTypes, &AppSettings::m_bMbTypesVisible},            {kMbSize, &AppSettings::m_bMbSizeVisible},
};

}  // namespace

std::vector<CommandState> UpdateMenuState(const ShellState& state) {
  static const AppSettings kDefaults;
  const AppSettings& s = state.settings ? *state.settings : kDefaults;
  const bool g = state.fileOpen;
  std::vector<CommandState> rows = {
      {kSaveIndex, IndexSavable(state), false},
      {kClose, g, false},
  };
  // The ids run from 32789 to 32792. A stored mode of 2 checks 32791, "U", and a value outside
  // 0..3 checks none.
  for (int32_t mode = 0; mode < 4; ++mode) rows.push_back({kColourYuv + mode, g, s.m_eVPresentMode == mode});
  rows.push_back({kPairMb, g, s.m_eInterlaceView == 0});
  rows.push_back({kSolidFields, g, s.m_eInterlaceView == 1});
  rows.push_back({kAverageBitrate, g, s.m_bBRLinesAvgVisible != 0});
  rows.push_back({kInstantBitrate, g, s.m_bBRLinesMomVisible != 0});
  rows.push_back({kCurrentBitrate, g, s.m_bBRLinesCurVisible != 0});
  rows.push_back({kCoefficientsSize, g, s.m_bCBTCoeffVisible != 0});
  rows.push_back({kMvSize, g, s.m_bCBMVVisible != 0});
  // Needs the H.264 view as well as an open file, unlike its neighbours.
  rows.push_back({kIPredSize, g && state.h264View, s.m_bCBIPredVisible != 0});
  rows.push_back({kInfo, g, s.m_bDlgInfoVisible != 0});
  // Listed one by one because 32802 and 32804 are not adjacent. A stored scale of 3 checks
  // kScale100: 32805 - 32804 + 2 = 3.
  for (int32_t id : {kScale25, kScale50, kScale100, kScale200, kScale400})
    rows.push_back({id, g, ScaleOfCommand(id) == s.m_nVideoScale});
  for (const OverlayFlag& overlay : kOverlays) rows.push_back({overlay.id, g, s.*overlay.flag != 0});
  rows.push_back({kSavePicture, g, false});
  return rows;
}

std::vector<CommandState> UpdateToolbarState(const ShellState& state) {
  static const AppSettings kDefaults;
  const AppSettings& s = state.settings ? *state.settings : kDefaults;
  const bool open = state.fileOpen;
  std::vector<CommandState> rows = {
      {kOpen, true, false},
      {kSaveIndex, IndexSavable(state), false},
      {kBitrateLinesDrop, open, false},
      {kColourSpaceDrop, open, false},
      {kZoomDrop, open, false},
      {kInfo, open, open && s.m_bDlgInfoVisible != 0},
  };
  // A button shows as pressed only with a file open, whereas the menu keeps its check marks while
  // disabled.
  for (const OverlayFlag& overlay : kOverlays) rows.push_back({overlay.id, open, open && s.*overlay.flag != 0});
  return rows;
}

ControlsState UpdateControls(const ShellState& state) {
  const bool stopped = !state.playing;
  ControlsState controls;
  // During playback navigation is off but play stays enabled, with the pause icon shown.
  controls.navigationEnabled = state.fileOpen && stopped;
  controls.playEnabled = state.fileOpen;
  controls.showPauseIcon = !stopped;
  // Missing settings count as hidden here; the defaults are not consulted.
  const bool infoVisible = state.settings && state.settings->m_bDlgInfoVisible != 0;
  // Without a file the window is not shown, but the user's setting is left as it is.
  controls.infoWindowShown = state.fileOpen && infoVisible;
  controls.clearInfoPages = !state.fileOpen;
  return controls;
}
