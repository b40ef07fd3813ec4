/*
 * Recognises a typed code word over a sliding window of letters and builds the menu rows for the
 * mode it unlocks.
 */
#include "mainprog/shell/maindlg/hidden_mode.h"

#include "mainprog/shell/maindlg/command_ids.h"

bool HiddenModeLetters::Feed(char letter, bool modeOn) {
  // Dropping the oldest letter first lets a stray one pass: after "XQIQI", a D pushes out the X
  // and leaves "QIQID".
  if (letters_.size() >= 5) letters_.erase(0, 1);
  letters_ += letter;
  return !modeOn && letters_ == kInternalModeCodeWord;
}

std::vector<HiddenMenuItem> HiddenSystemMenuItems(bool updateStatWhenPlay, bool useClock, bool addAudioDecoding) {
  using namespace pelisk_cmd;
  return {
      {kSysShowGraph, "Show DSGraph...", false, false},
      {kSysUpdateStatWhenPlay, "Update stat when play", true, updateStatWhenPlay},
      {kSysUseClock, "Use Clock", true, useClock},
      {kSysAddAudioDecoding, "Add Audio Decoding", true, addAudioDecoding},
  };
}
