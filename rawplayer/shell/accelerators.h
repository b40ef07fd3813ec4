#pragma once
// The program's keys: one table, attached to every window of the program,
// each key a command of the main dialog.

#include <QKeySequence>
#include <vector>

enum AcceleratorCommand : int {
  kCmdVisualColour = 32771,
  kCmdVisualY = 32772,
  kCmdVisualU = 32774,
  kCmdVisualV = 32775,
  kCmdInspector = 32777,
  kCmdGrid = 32779,
  kCmdPreviousFrame = 32781,
  kCmdPreviousFramePad = 32782,
  kCmdNextFrame = 32783,
  kCmdNextFramePad = 32784,
  kCmdPlayForward = 32785,
  kCmdPlayForwardPad = 32786,
  kCmdPlayBackward = 32787,
  kCmdPlayBackwardPad = 32788,
  kCmdStop = 32789,
  kCmdFirstFrame = 32790,
  kCmdFirstFramePad = 32791,
  kCmdLastFrame = 32792,
  kCmdLastFramePad = 32793,
  kCmdShowSource = 32795,
  kCmdShowOriginal = 32796,
  kCmdShowResult = 32797,
  kCmdArrangement = 32799,
  kCmdReopenOriginal = 32803,
  kCmdNativeSize = 32811,
};

struct Accelerator {
  QKeySequence key;
  int command;
};

// Keys without modifiers; the digits 6 to 0 are bound to commands nothing
// handles.
const std::vector<Accelerator>& AcceleratorTable();
