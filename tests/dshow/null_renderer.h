#pragma once
// A renderer that draws nothing: it counts what it renders and when, and
// can send scripted quality messages upstream by sample index.

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

#include "platform/dshow/renderer.h"

namespace dshow_test {

class NullRenderer : public CBaseRenderer {
 public:
  // A new renderer with one reference.
  static NullRenderer* Create();

  std::vector<GUID> acceptedSubtypes;       // empty takes any
  std::map<size_t, Quality> scriptedQuality;  // sent before rendering sample i

  int Renders() const { return renders_; }
  int FirstSamples() const { return firstSamples_; }
  // The clock time of each render (0 without a clock) and the sample start.
  struct Render {
    REFERENCE_TIME clockTime = 0;
    REFERENCE_TIME start = 0;
  };
  std::vector<Render> RenderLog();

  // Blocks each render until Release() is called, through WaitUntil.
  bool holdEachRender = false;
  void ReleaseHeld() {
    released_ = true;
    Wake();
  }
  std::atomic<int> holdResults{0};  // how many held renders were ended by a state change

  HRESULT CheckMediaType(const CMediaType* mt) override;
  HRESULT DoRenderSample(IMediaSample* sample) override;
  void OnReceiveFirstSample(IMediaSample* sample) override;
  // The bytes of each paused picture, in order.
  std::vector<std::vector<uint8_t>> PausedPictures();

 private:
  NullRenderer();
  std::atomic<int> renders_{0};
  std::atomic<int> firstSamples_{0};
  std::atomic<bool> released_{false};
  std::mutex logLock_;
  std::vector<Render> log_;
  std::vector<std::vector<uint8_t>> paused_;
};

}  // namespace dshow_test
