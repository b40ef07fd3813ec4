#pragma once
// The raw-video source's one output pin: a FORMAT_VideoInfo picture type
// and a thread that pushes the file's whole pictures, one sample each,
// stamped at the configured rate, then end of stream. Seeking is in media
// time and only back to the start: raw files are not positioned.

#include "outside/rawsource/raw_picture_file.h"
#include "platform/com/com_ptr.h"
#include "platform/dshow/pins.h"
#include "platform/dshow/seeking.h"
#include "platform/dshow/thread.h"

namespace outside {

class CRawVideoSource;
class CRawSourcePin;

class CRawSourceSeeking : public CSourceSeeking {
 public:
  explicit CRawSourceSeeking(CRawSourcePin* pin);

  // Only the start (0, absolute) can be sought; the stop stays the end.
  HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override;
  // Pictures are played at the rate of the file only.
  HRESULT SetRate(double rate) override { return rate == 1.0 ? S_OK : E_INVALIDARG; }
  // The duration (and stop) of the file as now configured.
  void SetDuration(REFERENCE_TIME duration);

 protected:
  HRESULT ChangeStart() override;
  HRESULT ChangeStop() override { return S_OK; }
  HRESULT ChangeRate() override { return S_OK; }

 private:
  CRawSourcePin* pin_;
  CCritSec lock_;
};

class CRawSourcePin : public CBaseOutputPin, public CAMThread {
 public:
  explicit CRawSourcePin(CRawVideoSource* source);
  ~CRawSourcePin() override;

  HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
  // Refuses a connection, with the reason, until a file with a whole
  // picture and valid parameters are set.
  HRESULT CheckConnect(IPin* pin) override;
  HRESULT CheckMediaType(const CMediaType* mt) override;
  HRESULT GetMediaType(int position, CMediaType* mt) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) override;
  HRESULT Active() override;
  HRESULT Inactive() override;

  // Starts again at the first picture, flushing what is under way.
  HRESULT Restart();
  void SetDuration(REFERENCE_TIME duration) { seeking_->SetDuration(duration); }

 protected:
  DWORD ThreadProc() override;

 private:
  void StopThread();
  // S_OK to go on; anything else ends the pass.
  HRESULT SendPicture(int64_t n);

  CRawVideoSource* source_;
  CRawSourceSeeking* seeking_;  // aggregated into this pin; owned through seekingUnknown_
  ComPtr<IUnknown> seekingUnknown_;
  // Fixed while the thread runs: taken from the filter at Active.
  RawSourceParameters params_;
  RawFileLayout layout_;
};

}  // namespace outside
