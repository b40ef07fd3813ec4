/*
 * Passes the calls of the ShellEngine interface on to an EngineBridge and adds no state of its
 * own.
 */
#pragma once
// The file commands' engine: the engine bridge, whose open answers come
// back as its opened() signal.

#include "mainprog/backend/qt/engine_bridge.h"
#include "mainprog/shell/maindlg/shell_engine.h"

class BridgeShellEngine final : public ShellEngine {
 public:
  // The bridge is borrowed and not deleted here, so it must outlive this object.
  explicit BridgeShellEngine(EngineBridge* bridge) : bridge_(bridge) {}

  HRESULT MediaFileFromIndex(const std::string& path, std::string* mediaFile) override {
    // A static call that does not use the bridge, so an index can be looked up without touching
    // the file that is open.
    return CMNavigator::GetMediaFileFromIndex(path, mediaFile);
  }
  void Open(const std::string& indexFile, const std::string& mediaFile, bool buildIndex) override {
    bridge_->Open(indexFile, mediaFile, buildIndex);
  }
  void Close() override { bridge_->Close(); }
  void SetUseClock(bool useClock) override { bridge_->SetUseClock(useClock); }
  std::string UndecodedVideoFormat() const override { return bridge_->Navigator().UndecodedVideoFormat(); }

 private:
  EngineBridge* bridge_;
};
