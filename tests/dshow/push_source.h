#pragma once
// A push source with one output pin of a configured type. Its thread sends
// NewSegment, the scripted samples (bytes, times, flags) and end of stream;
// each Pause from stopped starts again at the first sample.

#include <optional>
#include <vector>

#include "platform/dshow/filter.h"
#include "platform/dshow/pins.h"
#include "platform/dshow/thread.h"
#include "tests/dshow/es_cut.h"

namespace dshow_test {

struct ScriptedSample {
  std::vector<uint8_t> bytes;
  std::optional<REFERENCE_TIME> start, stop;
  bool sync = false, discontinuity = false, preroll = false;
};

class PushSource;

class PushSourcePin : public CBaseOutputPin, public CAMThread {
 public:
  explicit PushSourcePin(PushSource* source);
  ~PushSourcePin() override;

  HRESULT CheckMediaType(const CMediaType* mt) override;
  HRESULT GetMediaType(int position, CMediaType* mt) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) override;
  HRESULT Active() override;
  HRESULT Inactive() override;

 protected:
  DWORD ThreadProc() override;

 private:
  // S_OK to go on; anything else ends the pass.
  HRESULT SendOne(const ScriptedSample& s);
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

 private:
  friend class PushSourcePin;
  explicit PushSource(const CMediaType& type);
  CCritSec lock_;
  CMediaType type_;
  PushSourcePin pin_;
};

}  // namespace dshow_test
