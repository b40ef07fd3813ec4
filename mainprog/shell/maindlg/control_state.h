#pragma once
// What the main dialog's menu, toolbar and buttons show for a state:
// enabled and checked per command id, computed without touching a widget
// so that the dialog only applies the rows.

#include <cstdint>
#include <vector>

#include "mainprog/backend/app_settings.h"

// The facts the controls depend on. `fileOpen` is false while a file is
// still opening, so the controls stay as without a file until it is open.
struct ShellState {
  bool fileOpen = false;
  int32_t streamKind = 0;  // 1 MPEG with an index file, 2 MP4, 3 AVI
  bool h264View = false;
  bool playing = false;  // the player state is 2 (running)
  const AppSettings* settings = nullptr;
};

struct CommandState {
  int32_t id = 0;
  bool enabled = false;
  bool checked = false;
  bool operator==(const CommandState&) const = default;
};

// Menu 129's items with a state of their own, in menu order.
std::vector<CommandState> UpdateMenuState(const ShellState& state);
// Toolbar 136's buttons, in toolbar order (separators left out).
std::vector<CommandState> UpdateToolbarState(const ShellState& state);

// The dialog's buttons and windows apart from menu and toolbar.
struct ControlsState {
  bool navigationEnabled = false;  // 1077, 1012, 1013, 1076, "Find..." 1025, mode list 1014
  bool playEnabled = false;        // ">" 1035
  bool showPauseIcon = false;      // 1035 shows pause (149) instead of play (148)
  bool infoWindowShown = false;
  bool clearInfoPages = false;  // the File and MB pages emptied (no file)
  bool operator==(const ControlsState&) const = default;
};
ControlsState UpdateControls(const ShellState& state);
