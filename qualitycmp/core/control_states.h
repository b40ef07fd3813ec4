#pragma once
// Which of the main dialog's controls the transport state and the commands
// enable, disable, show and hide, as data the dialog applies. Controls a
// state or command does not list keep what they have.

#include <vector>

enum class TransportState { kRunning, kPaused, kStopped };

enum class TransportCommand { kStepFirst, kStepSecond, kStepBoth, kStepBack, kBackward, kSliderSeek };

// Dialog control ids, and the system-menu items by their command ids.
namespace control_id {
constexpr int kOffsetRows = 1000, kOffsetColumns = 1024, kOffsetRowsSpin = 1074, kOffsetColumnsSpin = 1076;
constexpr int kLoadFirst = 1001, kLoadSecond = 1003, kGraphFirst = 1004, kGraphSecond = 1019;
constexpr int kRun = 1005, kPause = 1006, kBackward = 1065, kStepFirst = 1062, kStepSecond = 1063;
constexpr int kStepBoth = 1031, kStepBack = 1064, kReset = 1030, kDump = 1040, kCropByMouse = 1068;
constexpr int kSettings = 1067, kChannel = 1012, kVisualisation = 1011, kCrop = 1037, kScale = 1042;
constexpr int kCropX1 = 1033, kCropY1 = 1036, kCropX2 = 1034, kCropY2 = 1035;
constexpr int kSlider1 = 1018, kSlider2 = 1059;
constexpr int kMenuSettings = 16, kMenuCloseBoth = 96, kMenuCloseSecond = 128;
}  // namespace control_id

struct ControlSetting {
  int id = 0;
  bool menu = false;  // a system-menu item, `id` its command id
  bool enabled = false;
  bool shown = true;
  bool operator==(const ControlSetting&) const = default;
};

// What the dialog knows beside the state.
struct ControlConditions {
  bool raw1 = false, raw2 = false;  // the source cannot be positioned
  bool cropNotUsed = true;          // the crop combo is at "Not use"
  int visualisation = 3;            // 0 "No visualisation" … 3 "Subtraction"
  bool indexing = false;            // an index is being built: nothing the state lists is enabled
};

std::vector<ControlSetting> ControlsOfState(TransportState state, const ControlConditions& conditions);

// What the dialog sets once fewer than two sources are open: nothing plays,
// so the settings may change again, whatever the last command left.
std::vector<ControlSetting> ControlsWithoutPair();

// What a command sets beside the state it leaves (step both: button 1031
// stays disabled until its pair completes).
std::vector<ControlSetting> ControlsOfCommand(TransportCommand command, const ControlConditions& conditions);
