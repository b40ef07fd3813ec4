#pragma once
// What a graph manager is made with in tests: a notifier and an owner that
// write down what they are told, and codec views without a decoder.

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <chrono>
#include <thread>

#include "mainprog/backend/graph/graph_manager.h"
#include "mainprog/backend/indexing/index_builder_client.h"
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
    ++total_;
    posted_.notify_all();
  }
  void ResetColourMode() override { ++colourResets; }
  int Count(EngineMessage message) const {
    std::lock_guard lock(mutex_);
    const auto found = counts_.find(message);
    return found == counts_.end() ? 0 : found->second;
  }
  // Waits up to `timeout` for more than `seen` messages in all, as a
  // window's message loop waits for its next message; returns how many
  // have come.
  int WaitBeyond(int seen, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    posted_.wait_for(lock, timeout, [&] { return total_ > seen; });
    return total_;
  }
  int colourResets = 0;

 private:
  mutable std::mutex mutex_;
  std::condition_variable posted_;
  std::map<EngineMessage, int> counts_;
  int total_ = 0;
};

class FakeViewFactory : public CodecViewFactory {
 public:
  std::unique_ptr<CodecView> Create(int codecKind) override {
    created.push_back(codecKind);
    return std::make_unique<FakeCodecView>(16, 16);
  }
  std::vector<int> created;
};

// An owner whose index step runs the index builder to the end (or answers
// as told), writing down what it was asked and told.
class IndexingOwner : public NavigatorOwner {
 public:
  bool MustBuildIndex() override { return mustBuild; }
  int RunIndexCreation(int32_t kind, const std::string& mediaFile, const std::string& indexFile) override {
    ++indexSteps;
    if (answer != IDOK || kind != 1) return answer;
    CIndexBuilderClient client;
    if (client.Open(mediaFile) != S_OK || client.SetIndexFile(indexFile) != S_OK || client.Start() != S_OK)
      return IDCANCEL;
    HRESULT hr = 0;
    for (int i = 0; i < 6000 && hr == 0; ++i) {
      hr = client.GetProgress(nullptr);
      if (hr == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return hr == 1 ? IDOK : IDCANCEL;
  }
  void SetMediaFileName(const std::string& name) override { mediaName = name; }
  void SetIndexFileName(const std::string& name) override { indexName = name; }

  bool mustBuild = true;
  int answer = IDOK;
  int indexSteps = 0;
  std::string mediaName, indexName;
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
