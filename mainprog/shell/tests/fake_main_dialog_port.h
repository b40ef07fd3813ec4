#pragma once
// A main dialog for the shell's tests: records what it is asked and answers
// with a settings record and a current picture the test sets.

#include <vector>

#include "mainprog/shell/main_dialog_port.h"

class FakeMainDialogPort : public MainDialogPort {
 public:
  struct GoTo {
    int32_t index;
    bool ensureVisible;
    bool force;
    bool operator==(const GoTo&) const = default;
  };

  void GoToFrame(int32_t index, bool ensureVisible, bool force) override {
    goTos.push_back({index, ensureVisible, force});
  }
  std::optional<FrameRecord> CurrentFrame() const override { return current; }
  AppSettings& Settings() override { return settings; }
  void UpdateInfoWindow(bool force) override { infoUpdates.push_back(force); }
  void InfoWindowHidden() override {
    ++hiddenCalls;
    settings.m_bDlgInfoVisible = 0;
  }

  AppSettings settings;
  std::optional<FrameRecord> current;
  std::vector<GoTo> goTos;
  std::vector<bool> infoUpdates;
  int hiddenCalls = 0;
};
