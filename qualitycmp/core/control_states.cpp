/*
 * Builds lists of control settings from the transport state, from a command or for a missing pair,
 * out of small helpers that make or append entries. Nothing is kept between calls, so the result
 * depends on the arguments alone. What a list leaves out matters as much as what it holds: running
 * disables the offset, settings and graph controls, pausing and stopping do not mention them, and
 * the backward command is what enables them all again.
 */
#include "qualitycmp/core/control_states.h"

namespace {

using namespace control_id;

ControlSetting On(int id) { return {id, false, true, true}; }
ControlSetting Off(int id) { return {id, false, false, true}; }
// On, Off and Set all make a control visible, so a control hidden here comes back with the next
// list that names it, as run and pause do when the state changes.
ControlSetting Hidden(int id) { return {id, false, false, false}; }
ControlSetting Menu(int id, bool enabled) { return {id, true, enabled, true}; }
ControlSetting Set(int id, bool enabled) { return {id, false, enabled, true}; }

void AddCrop(std::vector<ControlSetting>* out, const ControlConditions& c) {
  out->push_back(On(kCrop));
  // The crop combo itself stays enabled, since choosing another mode there is what unlocks the
  // corners and the mouse.
  for (int id : {kCropX1, kCropY1, kCropX2, kCropY2, kCropByMouse}) out->push_back(Set(id, !c.cropNotUsed));
}

void AddPositioning(std::vector<ControlSetting>* out, const ControlConditions& c) {
  // Stepping back needs both sources positionable, while a slider depends on its own source alone:
  // with only raw1 set, step back and slider 1 are disabled and slider 2 stays enabled.
  out->push_back(Set(kStepBack, !c.raw1 && !c.raw2));
  out->push_back(Set(kSlider1, !c.raw1));
  out->push_back(Set(kSlider2, !c.raw2));
}

void AddOffsets(std::vector<ControlSetting>* out, bool enabled) {
  for (int id : {kOffsetRows, kOffsetColumns, kOffsetRowsSpin, kOffsetColumnsSpin}) out->push_back(Set(id, enabled));
}

}  // namespace

std::vector<ControlSetting> ControlsOfState(TransportState state, const ControlConditions& c) {
  std::vector<ControlSetting> out;
  switch (state) {
    case TransportState::kRunning:
      out = {On(kPause), Hidden(kRun), Off(kSettings), Menu(kMenuSettings, false), Menu(kMenuCloseBoth, false),
             Menu(kMenuCloseSecond, false)};
      AddOffsets(&out, false);
      for (int id : {kStepBoth, kStepBack, kBackward, kSlider1, kSlider2, kCrop, kDump, kCropByMouse, kCropX1, kCropY1,
                     kCropX2, kCropY2, kStepFirst, kStepSecond, kReset, kVisualisation, kChannel, kGraphFirst,
                     kGraphSecond, kLoadFirst, kLoadSecond, kScale})
        out.push_back(Off(id));
      break;
    case TransportState::kPaused: {
      out = {On(kRun), Hidden(kPause), On(kBackward), On(kStepBoth), On(kDump)};
      AddCrop(&out, c);
      for (int id : {kStepFirst, kStepSecond, kReset, kVisualisation, kLoadFirst, kLoadSecond}) out.push_back(On(id));
      AddPositioning(&out, c);
      // Scale and channel act on the pictures shown.
      out.push_back(Set(kScale, c.visualisation != 0));
      out.push_back(Set(kChannel, c.visualisation != 0));
      out.push_back(Menu(kMenuCloseBoth, true));
      out.push_back(Menu(kMenuCloseSecond, true));
      break;
    }
    case TransportState::kStopped:
      out = {On(kRun), Hidden(kPause), On(kLoadSecond), On(kLoadFirst), On(kDump), On(kBackward), On(kStepBoth)};
      AddCrop(&out, c);
      out.push_back(On(kStepFirst));
      out.push_back(On(kStepSecond));
      AddPositioning(&out, c);
      out.push_back(On(kScale));
      break;
  }
  // Comes after the switch so that it overrides every entry, menu items included. Visibility is
  // left alone, so the right one of run and pause still shows.
  if (c.indexing)
    for (ControlSetting& setting : out) setting.enabled = false;
  return out;
}

std::vector<ControlSetting> ControlsWithoutPair() { return {On(kSettings), Menu(kMenuSettings, true)}; }

std::vector<ControlSetting> ControlsOfCommand(TransportCommand command, const ControlConditions& c) {
  std::vector<ControlSetting> out;
  const bool positionable = !c.raw1 && !c.raw2;
  switch (command) {
    case TransportCommand::kStepFirst:
    case TransportCommand::kStepSecond:
      out = {On(kStepBoth), Set(kStepBack, positionable), Off(kSettings), Off(kGraphFirst), Off(kGraphSecond),
             Menu(kMenuSettings, false)};
      if (command == TransportCommand::kStepSecond) out.push_back(Off(kLoadSecond));
      AddOffsets(&out, false);
      break;
    case TransportCommand::kStepBoth:
      out = {Off(kRun), Off(kStepBoth), Off(kSettings), Off(kGraphFirst), Off(kGraphSecond),
             Menu(kMenuSettings, false)};
      AddOffsets(&out, false);
      break;
    case TransportCommand::kStepBack:
      AddOffsets(&out, false);
      break;
    case TransportCommand::kBackward:
      // Takes back what the step commands disabled, except for run and the second load button,
      // which are not listed and get their setting from the state lists.
      out = {On(kSettings), On(kStepBoth), Set(kStepBack, positionable), On(kGraphFirst), On(kGraphSecond),
             Menu(kMenuSettings, true), On(kReset), On(kChannel), On(kVisualisation)};
      AddOffsets(&out, true);
      break;
    case TransportCommand::kSliderSeek:
      out = {Off(kSettings), Off(kRun), Off(kPause), Off(kGraphFirst), Off(kGraphSecond)};
      AddOffsets(&out, false);
      break;
  }
  return out;
}
