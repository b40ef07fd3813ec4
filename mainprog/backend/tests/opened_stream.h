#pragma once
// A real stream opened as the program opens it, with views that hash every
// picture they take statistics from, and the pictures FFmpeg decodes.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "mainprog/backend/frame_list.h"
#include "mainprog/backend/navigator.h"
#include "mainprog/backend/tests/engine_parts.h"
#include "mainprog/backend/tests/hashing_codec_view.h"
#include "mainprog/backend/tests/pelisk_components.h"
#include "moduleconfig/interfaces.h"
#include "mpeg4dec/filter/decoder_params.h"
#include "platform/com/variant.h"
#include "tests/dshow/temp_registry.h"
#include "tests/support/test_data.h"

namespace pelisk_test {

// Hashing views that set the MPEG-4 decoder they are connected to to its
// float IDCT, which FFmpeg's simple IDCT (the oracles') matches bit for
// bit. They connect while the graph is still stopped: the decoder takes
// new settings only between pictures.
class FloatIdctView : public HashingCodecView {
 public:
  using HashingCodecView::HashingCodecView;
  HRESULT Connect(IBaseFilter* decoder, const SettingsStore* settings) override {
    ComPtr<IModuleConfig> config;
    if (decoder && SUCCEEDED(decoder->QueryInterface(IID_IModuleConfig, config.ReleaseAndGetVoidAddress()))) {
      VARIANT precision;
      VariantInit(&precision);
      precision.vt = VT_UI4;
      precision.ulVal = 1;
      HRESULT hr = config->SetValue(&mpeg4dec::decoder_params::kIdctPrecision, &precision);
      if (SUCCEEDED(hr)) hr = config->ApplyChanges(nullptr);
      if (FAILED(hr)) return hr;
    }
    return HashingCodecView::Connect(decoder, settings);
  }
};

class FloatIdctViewFactory : public HashingViewFactory {
 public:
  using HashingViewFactory::HashingViewFactory;
  std::unique_ptr<CodecView> Create(int codecKind) override {
    if (codecKind != kCodecMpeg4) return HashingViewFactory::Create(codecKind);
    return std::make_unique<FloatIdctView>(&manager, Hashes());
  }
};

// A stream opened as the program opens it: the graph; the MPEG
// demultiplexer's index built by the index builder, the MP4
// demultiplexer's own list or the AVI file's; the clock off.
class OpenedStream {
 public:
  // FFmpeg's pictures, none for a fixture without them.
  static std::vector<std::string> ExpectedPictures(const std::string& fixture) {
    const std::string oracle = fixture + ".framemd5";
    if (!std::filesystem::exists(test_support::TestDataPath(oracle))) return {};
    return outside_test::FrameMd5(oracle);
  }

  explicit OpenedStream(const std::string& fixture)
      : path(test_support::TestDataPath(fixture)),
        expected(ExpectedPictures(fixture)),
        navigator(&parts.settings, nullptr, &parts.messages) {
    graphParts = parts.For();
    graphParts.views = &views;
  }

  void Open() {
    ASSERT_EQ(RegisterAviSplitter(), S_OK);
    navigator.SetEngine(&indexing, graphParts);
    int32_t kind = 0;
    ASSERT_EQ(navigator.Open(dir.File("stream.vlmix"), path, &kind), S_OK);
    manager = navigator.Player();
    views.manager = manager;
    ASSERT_EQ(navigator.SetUseClock(false), S_OK);
  }

  // The hash the statistics of record `position` were taken from.
  std::string HashOnRecord(int32_t position) const {
    return hashes.Of(navigator.GetFrame(position)->stats.mbCount);
  }
  // The hash of the picture last shown.
  std::string ShownHash() {
    PictureHashes once;
    return once.Of(once.Add(manager->LastPicture()));
  }
  std::string ExpectedAt(int32_t position) const {
    const int32_t number = navigator.GetFrame(position)->number;
    return number >= 0 && number < int32_t(expected.size()) ? expected[size_t(number)] : "(no picture)";
  }
  // Waits for the end of the stream after the last one waited for.
  bool WaitForEnd(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (parts.owner.Count(EngineMessage::kEndOfStream) <= endsSeen) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      manager->PictureMessageTaken();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    endsSeen = parts.owner.Count(EngineMessage::kEndOfStream);
    return true;
  }

  dshow_test::TempRegistry registry;
  BuiltComponents components;
  test_support::TempDir dir;
  const std::string path;
  const std::vector<std::string> expected;
  EngineParts parts;
  PictureHashes hashes;
  FloatIdctViewFactory views{&hashes};
  IndexingOwner indexing;
  GraphManagerParts graphParts;
  CMNavigator navigator;
  CGraphManager* manager = nullptr;
  int endsSeen = 0;
};

}  // namespace pelisk_test
