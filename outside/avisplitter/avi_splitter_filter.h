#pragma once
// The AVI splitter: its input pin pulls an AVI file from an asynchronous
// source and refuses anything else when it connects; then it makes one
// output pin per video or audio stream, in the file's order ("Stream 00",
// "Stream 01"…). While the filter runs, a thread of its own reads the
// samples of every stream in file order, one chunk per sample, and ends
// each pin's stream after its last chunk.
//
// Locks: the filter lock only (state, connection, passes); the reading
// thread takes none while it delivers.

#include <memory>
#include <optional>

#include "outside/avifile/avi_file.h"
#include "outside/avisplitter/avi_splitter_pins.h"
#include "outside/avisplitter/avi_splitter_seeking.h"
#include "outside/avisplitter/avi_tracks.h"
#include "outside/common/pull_splitter_filter.h"

namespace avisplitter {

constexpr CLSID CLSID_AviSplitter = MakeGuid("{1B544C20-FD0B-11CE-8C63-00AA0044B51E}");
constexpr GUID MEDIASUBTYPE_Avi = MakeGuid("{E436EB88-524F-11CE-9F53-0020AF0BA770}");

class CAviSplitterFilter : public outside::CPullSplitterFilter {
 public:
  static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);
  ~CAviSplitterFilter() override;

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
  bool HasFile() const override { return file_ != nullptr; }
  // Reads every track's samples in file order; the output pins are one
  // per track.
  void ReadLoop() override;

  std::unique_ptr<avifile::AviFile> file_;
  AviTracks tracks_;
  AviPass pass_;
  CAviSplitterSeeking seeking_;
};

}  // namespace avisplitter
