#pragma once
// MainDialogPort: what Pelisk's dialogs and the chart bar ask of the main
// dialog. The main dialog implements it; tests use a fake. Every call comes
// from the user interface's thread.

#include <cstdint>
#include <optional>

#include "mainprog/backend/app_settings.h"
#include "mainprog/backend/frame_records.h"

class MainDialogPort {
 public:
  virtual ~MainDialogPort() = default;

  // Moves to the picture at stream-order position `index`; when the move
  // succeeds the chart follows (scrolling it into view with
  // `ensureVisible`), and the controls are brought up to date. `force`
  // seeks even when `index` is already current.
  virtual void GoToFrame(int32_t index, bool ensureVisible, bool force) = 0;
  // The current picture, none without an open file.
  virtual std::optional<FrameRecord> CurrentFrame() const = 0;
  // The live settings record: readers see the user's latest choices.
  virtual AppSettings& Settings() = 0;

  // The information window asks for its pages to be filled (all of them
  // with `force`, else the shown one and the Picture page).
  virtual void UpdateInfoWindow(bool force) = 0;
  // The information window was closed by its user: "Info" is unchecked.
  virtual void InfoWindowHidden() = 0;
};
