#pragma once
// The base of every renderer: one input pin offering no types, the paused
// picture, clocked presentation with quality messages upstream, end of
// stream as EC_COMPLETE, and waits that Stop and flushes always end.
//
// Hooks run with no engine lock held; a derived class takes m_InterfaceLock
// itself where it needs the filter's state to stay put.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/com/com_ptr.h"
#include "platform/dshow/filter.h"
#include "platform/dshow/pins.h"
#include "platform/dshow/seeking.h"

class CBaseRenderer;

class CRendererInputPin : public CBaseInputPin {
 public:
  CRendererInputPin(CBaseRenderer* renderer, HRESULT* phr, const char16_t* name);

  HRESULT CheckMediaType(const CMediaType* mt) override;
  HRESULT SetMediaType(const CMediaType* mt) override;
  HRESULT BreakConnect() override;
  HRESULT CompleteConnect(IPin* pin) override;
  HRESULT Receive(IMediaSample* sample) override;
  HRESULT EndOfStream() override;
  HRESULT BeginFlush() override;
  HRESULT EndFlush() override;
  HRESULT NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double rate) override;

 private:
  CBaseRenderer* renderer_;
};

class CBaseRenderer : public CBaseFilter {
 public:
  CBaseRenderer(REFCLSID clsid, const char* name, IUnknown* outer, HRESULT* phr);
  // For a renderer whose input pin adds to the base pin (its own name,
  // interfaces or connection rules): `makePin` builds it for this renderer.
  using PinFactory = std::function<std::unique_ptr<CRendererInputPin>(CBaseRenderer*, HRESULT*)>;
  CBaseRenderer(REFCLSID clsid, const char* name, IUnknown* outer, HRESULT* phr, const PinFactory& makePin);
  ~CBaseRenderer() override;
  // IMediaSeeking and IMediaPosition come from the pass-through, which
  // also knows the position of the last sample shown.
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
  CRendererPosPassThru* PositionPassThru() const { return m_pPosition; }

  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override { return n == 0 ? &m_InputPin : nullptr; }

  HRESULT Stop() override;
  HRESULT Pause() override;
  HRESULT Run(REFERENCE_TIME tStart) override;
  // While paused and not cued, waits up to msTimeout for the first sample:
  // VFW_S_STATE_INTERMEDIATE when it has not come.
  HRESULT GetState(DWORD msTimeout, FILTER_STATE* state) override;

  // --- hooks ---
  virtual HRESULT CheckMediaType(const CMediaType* mt) = 0;
  virtual HRESULT SetMediaType(const CMediaType*) { return S_OK; }
  virtual HRESULT DoRenderSample(IMediaSample* sample) = 0;
  // Shows the paused picture; called once per sample held while paused.
  virtual void OnReceiveFirstSample(IMediaSample*) {}
  virtual HRESULT OnStartStreaming() { return S_OK; }
  virtual HRESULT OnStopStreaming() { return S_OK; }
  virtual HRESULT BreakConnect() { return S_OK; }
  virtual HRESULT CompleteConnect(IPin*) { return S_OK; }
  // Notices of end of stream and flushes, after the engine's own handling.
  virtual HRESULT EndOfStream() { return S_OK; }
  virtual HRESULT BeginFlush() { return S_OK; }
  virtual HRESULT EndFlush() { return S_OK; }

  // For renderers that hold the streaming thread per picture: waits until
  // `pred` holds (S_OK) or the renderer stops or begins a flush
  // (VFW_E_STATE_CHANGED). `pred` runs under the renderer's own lock, so it
  // must only read state the caller guards itself (atomics). Call with no
  // lock held; Wake() makes the predicate be looked at again.
  HRESULT WaitUntil(const std::function<bool()>& pred);
  void Wake();

  bool IsEndOfStream();
  // Holding a sample, at end of stream, or with an unconnected input.
  bool IsCued();

  // The filter lock, taken by state changes.
  CCritSec m_InterfaceLock;

 protected:
  friend class CRendererInputPin;
  HRESULT Receive(IMediaSample* sample);
  HRESULT ReceiveEndOfStream();
  void ReceiveBeginFlush();
  void ClearEndOfStream();
  bool IsCuedLocked();
  void SendQuality(REFERENCE_TIME late, REFERENCE_TIME timeStamp);
  void SendCompleteIfDue();

  std::unique_ptr<CRendererInputPin> m_OwnedPin;
  CRendererInputPin& m_InputPin;
  CRendererPosPassThru* m_pPosition = nullptr;  // aggregated; owned through m_pPositionUnknown
  ComPtr<IUnknown> m_pPositionUnknown;
  std::mutex m_RendererLock;         // the held sample and the flags below
  std::condition_variable m_Changed;  // every wait of the renderer
  ComPtr<IMediaSample> m_pMediaSample;  // the held (paused) sample
  uint64_t m_Generation = 0;          // moved on by Stop and BeginFlush
  bool m_bEOS = false;
  bool m_bEOSDelivered = false;
  // The clock and start time of the current run, taken at Run so the
  // streaming thread never needs the filter lock.
  ComPtr<IReferenceClock> m_RunClock;
  REFERENCE_TIME m_RunStart = 0;
};
