#pragma once
// The AVI splitter: its input pin pulls an AVI file from an asynchronous
// source and refuses anything else when it connects; then it makes one
// output pin per video or audio stream, in the file's order ("Stream 00",
// "Stream 01"…). While the filter runs, a thread of its own reads the
// samples of every stream in file order, one chunk per sample, and ends
// each pin's stream after its last chunk.
//
// Locks, taken in this order: the filter lock (state, connection, passes);
// the reading thread takes none while it delivers.

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "outside/avifile/avi_file.h"
#include "outside/avisplitter/avi_splitter_pins.h"
#include "outside/avisplitter/avi_splitter_seeking.h"
#include "outside/avisplitter/avi_tracks.h"
#include "platform/dshow/filter.h"

namespace avisplitter {

constexpr CLSID CLSID_AviSplitter = MakeGuid("{1B544C20-FD0B-11CE-8C63-00AA0044B51E}");
constexpr GUID MEDIASUBTYPE_Avi = MakeGuid("{E436EB88-524F-11CE-9F53-0020AF0BA770}");

class CAviSplitterFilter : public CBaseFilter, public outside::PullSplitterHost {
 public:
  static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);
  ~CAviSplitterFilter() override;

  int GetPinCount() override;
  CBasePin* GetPin(int n) override;
  HRESULT Stop() override;
  HRESULT Pause() override;

  // --- for the input pin ---
  // Reads the file's headers and indexes: VFW_E_TYPE_NOT_ACCEPTED for
  // anything but an AVI file with a video or audio sample.
  HRESULT CheckFile(IAsyncReader* reader) override;
  // Makes the output pins of the file CheckFile accepted.
  HRESULT CompleteInput(IAsyncReader* reader) override;
  void ReleaseOutputs() override;

  // --- for the seeking ---
  CAviSplitterSeeking* Seeking() { return &seeking_; }
  bool HasVideo();
  LONGLONG FrameCount();
  LONGLONG FramePeriod();
  LONGLONG Duration();
  // Restarts the delivery at `position` (TIME_FORMAT_FRAME or
  // TIME_FORMAT_MEDIA_TIME): E_INVALIDARG past the end or for a frame
  // position without video.
  HRESULT SeekTo(const GUID& format, LONGLONG position);

 private:
  explicit CAviSplitterFilter(IUnknown* outer, HRESULT* phr);
  void StartReading();
  void StopReading();
  void ReadLoop();

  CCritSec filterLock_;
  std::unique_ptr<CAviSplitterInputPin> input_;
  std::vector<std::unique_ptr<CAviSplitterOutputPin>> outputs_;  // one per track
  // Pins dropped on disconnection; whoever enumerated them may hold them.
  std::vector<std::unique_ptr<CAviSplitterOutputPin>> retired_;
  std::unique_ptr<avifile::AviFile> file_;
  AviTracks tracks_;
  AviPass pass_;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  CAviSplitterSeeking seeking_;
};

}  // namespace avisplitter
