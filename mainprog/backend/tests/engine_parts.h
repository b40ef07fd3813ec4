#pragma once
// What a graph manager is made with in tests: a notifier and an owner that
// write down what they are told, and codec views without a decoder.

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "mainprog/backend/graph/graph_manager.h"
#include "mainprog/backend/tests/fake_codec_view.h"
#include "mainprog/backend/video/headless_playback_window.h"

namespace pelisk_test {

class MessageLog : public Notifier {
 public:
  void Message(const std::string& text, const std::string& caption, MessageIcon) override {
    std::lock_guard lock(mutex_);
    texts_.push_back(caption + ": " + text);
  }
  std::vector<std::string> Texts() const {
    std::lock_guard lock(mutex_);
    return texts_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> texts_;
};

class PostLog : public GraphOwner {
 public:
  void Post(EngineMessage message) override {
    std::lock_guard lock(mutex_);
    ++counts_[message];
  }
  void ResetColourMode() override { ++colourResets; }
  int Count(EngineMessage message) const {
    std::lock_guard lock(mutex_);
    const auto found = counts_.find(message);
    return found == counts_.end() ? 0 : found->second;
  }
  int colourResets = 0;

 private:
  mutable std::mutex mutex_;
  std::map<EngineMessage, int> counts_;
};

class FakeViewFactory : public CodecViewFactory {
 public:
  std::unique_ptr<CodecView> Create(int codecKind) override {
    created.push_back(codecKind);
    return std::make_unique<FakeCodecView>(16, 16);
  }
  std::vector<int> created;
};

// A manager with all its parts, none of them shared with another.
struct EngineParts {
  MessageLog messages;
  PostLog owner;
  SettingsStore settings;
  FakeViewFactory views;
  HeadlessWindowFactory windows{&messages};

  GraphManagerParts For(CMNavigator* navigator = nullptr) {
    return {navigator, &settings, &owner, &messages, &views, &windows};
  }
  void SetRegister(uint32_t bits) {
    AppSettings changed = *settings.Current();
    changed.m_dwRegister = bits;
    settings.Publish(changed);
  }
};

}  // namespace pelisk_test
