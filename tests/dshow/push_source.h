#pragma once
// A push source with one output pin of a configured type. Its thread sends
// NewSegment, the scripted samples (bytes, times, flags) and end of stream;
// each Pause from stopped starts again at the first sample.

#include <optional>
#include <vector>

#include "platform/dshow/filter.h"
#include "platform/dshow/pins.h"
#include "platform/dshow/seeking.h"
#include "platform/dshow/thread.h"
#include "tests/dshow/es_cut.h"

namespace dshow_test {

struct ScriptedSample {
  std::vector<uint8_t> bytes;
  std::optional<REFERENCE_TIME> start, stop;
  bool sync = false, discontinuity = false, preroll = false;
};

class PushSource;
class PushSourcePin;

// Seeking in media time and, once the samples have a frame duration, in
// frames: a new start flushes downstream and restarts at that sample with
// times counted from it.
class PushSourceSeeking : public CSourceSeeking {
 public:
  PushSourceSeeking(PushSourcePin* pin, PushSource* source);

  HRESULT IsFormatSupported(const GUID* format) override;
  HRESULT QueryPreferredFormat(GUID* format) override;
  HRESULT GetTimeFormat(GUID* format) override;
  HRESULT IsUsingTimeFormat(const GUID* format) override;
  HRESULT SetTimeFormat(const GUID* format) override;
  HRESULT GetDuration(LONGLONG* duration) override;
  HRESULT ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                            const GUID* sourceFormat) override;
  HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override;

 protected:
  HRESULT ChangeStart() override;
  HRESULT ChangeStop() override { return S_OK; }
  HRESULT ChangeRate() override { return S_OK; }

 private:
  // The sample a position in the current format names; -1 outside.
  LONGLONG IndexOf(LONGLONG position);
  LONGLONG Duration();
  PushSource* source_;
  CCritSec lock_;
  GUID format_;
};

class PushSourcePin : public CBaseOutputPin, public CAMThread {
 public:
  explicit PushSourcePin(PushSource* source);
  ~PushSourcePin() override;

  HRESULT CheckMediaType(const CMediaType* mt) override;
  HRESULT GetMediaType(int position, CMediaType* mt) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) override;
  HRESULT Active() override;
  HRESULT Inactive() override;
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  // Restarts delivery at sample `index`, flushing what is under way.
  HRESULT SeekTo(size_t index);

 protected:
  DWORD ThreadProc() override;

 private:
  void StopThread();
  PushSourceSeeking* seeking_ = nullptr;  // aggregated; owned through seekingUnknown_
  ComPtr<IUnknown> seekingUnknown_;
  // S_OK to go on; anything else ends the pass. `origin` is subtracted
  // from the sample's times.
  HRESULT SendOne(const ScriptedSample& s, REFERENCE_TIME origin);
  REFERENCE_TIME SegmentStart() const;
  PushSource* source_;
};

class PushSource : public CBaseFilter {
 public:
  // A new source with one reference, offering `type`.
  static PushSource* Create(const CMediaType& type);

  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override { return n == 0 ? &pin_ : nullptr; }
  PushSourcePin* Output() { return &pin_; }

  // Set before Pause.
  std::vector<ScriptedSample> samples;
  LONG bufferCount = 4;
  // How many times the scripted list is sent in one pass (benchmarks send
  // one small sample a million times).
  size_t repeat = 1;
  // The samples of an elementary stream, one per picture, stamped every
  // `frameDuration` from 0; the first is a sync point.
  void LoadElementaryStream(std::span<const uint8_t> data, EsKind kind, REFERENCE_TIME frameDuration);
  // Stamps the samples at fpsNumerator / fpsDenominator pictures a second,
  // each start truncated to 100 ns (29.97 fps: 0, 333666, 667333 …).
  void StampAtRate(int64_t fpsNumerator, int64_t fpsDenominator);
  // One picture's duration, for seeking in frames; 0 refuses frames.
  REFERENCE_TIME frameDuration = 0;
  // The sample the next Pause from stopped starts at.
  size_t startIndex = 0;

 protected:
  friend class PushSourcePin;
  friend class PushSourceSeeking;
  PushSource(const CMediaType& type, REFCLSID clsid, const char* name);
  CCritSec lock_;
  CMediaType type_;
  PushSourcePin pin_;
};

}  // namespace dshow_test
