#pragma once
// The developer mode's code word, typed with Ctrl+I, Ctrl+D and Ctrl+Q, and
// the items it adds to the dialog's context menu.

#include <cstdint>
#include <string>
#include <vector>

constexpr const char* kInternalModeCodeWord = "QIQID";

class HiddenModeLetters {
 public:
  // Keeps the last five letters; true when they now spell the code word
  // while the mode is off (the caller then switches it on).
  bool Feed(char letter, bool modeOn);
  const std::string& Letters() const { return letters_; }

 private:
  std::string letters_;
};

struct HiddenMenuItem {
  int32_t id = 0;
  const char* text = "";
  bool checkable = false;
  bool checked = false;
};

// "Show DSGraph...", "Update stat when play", "Use Clock", "Add Audio
// Decoding", checked from the three flags.
std::vector<HiddenMenuItem> HiddenSystemMenuItems(bool updateStatWhenPlay, bool useClock, bool addAudioDecoding);
