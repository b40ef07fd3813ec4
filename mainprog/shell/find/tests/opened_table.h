#pragma once
// A navigator opened on a table of pictures, and a main dialog that moves
// it at once, as the find dialog sees them.

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "mainprog/backend/navigator.h"
#include "mainprog/backend/tests/table_source.h"
#include "mainprog/shell/tests/fake_main_dialog_port.h"

namespace find_test {

class AcceptingPlayer : public NavigatorPlayer {
 public:
  HRESULT SeekToFrame(int32_t, bool) override { return S_OK; }
  HRESULT GetFileInfoText(StreamDescription*) override { return E_NOTIMPL; }
};

// The shell's fake main dialog, moving the navigator when asked.
class MovingMainDialog : public FakeMainDialogPort {
 public:
  explicit MovingMainDialog(CMNavigator* navigator) : navigator_(navigator) {}
  void GoToFrame(int32_t index, bool ensureVisible, bool force) override {
    FakeMainDialogPort::GoToFrame(index, ensureVisible, force);
    navigator_->GoToFrame(index, force);
  }
  std::optional<FrameRecord> CurrentFrame() const override {
    if (!navigator_->IsOpen()) return std::nullopt;
    return navigator_->GetCurrentFrame();
  }

 private:
  CMNavigator* navigator_;
};

struct OpenedTable {
  explicit OpenedTable(std::vector<TablePicture> pictures) : navigator(&store, nullptr, nullptr), dialog(&navigator) {
    auto source = std::make_unique<TableSource>(std::move(pictures));
    source->Open("media.m2v", 1 << 20);
    navigator.OpenFrameList(std::move(source), &player, kStreamMpeg, "/videos/media.m2v", 1 << 20);
  }
  SettingsStore store;
  AcceptingPlayer player;
  CMNavigator navigator;
  MovingMainDialog dialog;
};

}  // namespace find_test
