#pragma once
// An input-only filter that records, in order, every sample and stream
// event it receives. Options: the types it takes, a gate that holds Receive,
// scripted Receive answers by sample index, scripted DynamicQueryAccept
// answers, and a counting-only mode for benchmarks.

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/event.h"
#include "platform/dshow/filter.h"
#include "platform/dshow/pins.h"

namespace dshow_test {

struct CapturedSample {
  std::vector<uint8_t> bytes;
  LONG actual = 0;
  HRESULT timeResult = S_OK;  // what GetTime answered
  REFERENCE_TIME start = 0, stop = 0;
  bool sync = false, preroll = false, discontinuity = false;
  std::optional<CMediaType> type;  // attached to the sample
  DWORD typeSpecificFlags = 0, sampleFlags = 0;
};

class CaptureSink;

class CaptureInputPin : public CBaseInputPin, public IPinConnection {
 public:
  explicit CaptureInputPin(CaptureSink* sink);

  HRESULT QueryInterface(REFIID riid, void** ppv) override { return CBaseInputPin::QueryInterface(riid, ppv); }
  ULONG AddRef() override { return CBaseInputPin::AddRef(); }
  ULONG Release() override { return CBaseInputPin::Release(); }
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  HRESULT CheckMediaType(const CMediaType* mt) override;
  HRESULT Receive(IMediaSample* sample) override;
  HRESULT EndOfStream() override;
  HRESULT BeginFlush() override;
  HRESULT EndFlush() override;
  HRESULT NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double rate) override;
  HRESULT Active() override;
  HRESULT Inactive() override;

  HRESULT DynamicQueryAccept(const AM_MEDIA_TYPE* mt) override;
  HRESULT NotifyEndOfStream(Event*) override { return S_OK; }
  HRESULT IsEndPin() override { return S_OK; }
  HRESULT DynamicDisconnect() override { return E_NOTIMPL; }

 private:
  CaptureSink* sink_;
  Event stopped_{true, true};  // set while stopped: ends a gated wait
};

class CaptureSink : public CBaseFilter {
 public:
  // A new sink with one reference.
  static CaptureSink* Create();

  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override;
  CaptureInputPin* Input() { return &pin_; }

  // --- options (set before streaming) ---
  std::vector<CMediaType> accepted;               // empty takes any type
  std::map<size_t, HRESULT> receiveResults;       // by sample index
  std::vector<HRESULT> dynamicQueryAnswers;       // in order; then QueryAccept's
  bool countOnly = false;                          // keep no bytes or records
  // Called on the delivering thread for each sample it records, before it
  // returns (e.g. to read what the upstream filter publishes per picture).
  std::function<void(IMediaSample*)> onReceive;
  void CloseGate() { gate_.Reset(); }
  void OpenGate() { gate_.Set(); }

  // --- what arrived ---
  std::vector<CapturedSample> Samples();
  // "Sample", "NewSegment", "EndOfStream", "BeginFlush", "EndFlush" in order.
  std::vector<std::string> Events();
  size_t SampleCount();
  size_t ReceiveCalls();  // also those the gate or a stop turned away
  bool EndOfStreamSeen();
  void Clear();
  // Waits (bounded) until `n` samples have arrived.
  bool WaitForCount(size_t n, int ms);
  bool WaitForEndOfStream(int ms);
  // Waits until a Receive call is held at the gate.
  bool WaitForGatedReceive(int ms);

 private:
  friend class CaptureInputPin;
  CaptureSink();
  HRESULT Record(IMediaSample* sample);
  void RecordEvent(const char* what);

  CCritSec lock_;
  CaptureInputPin pin_;
  Event gate_{true, true};
  std::mutex recordLock_;
  std::condition_variable changed_;
  std::vector<CapturedSample> samples_;
  std::vector<std::string> events_;
  size_t count_ = 0;
  size_t receiveCalls_ = 0;
  size_t gated_ = 0;
  bool eos_ = false;
  size_t dynamicAsked_ = 0;
  // Threads waiting for a count or for a gated call: only they are woken
  // per sample, so that a wait for end of stream costs nothing per sample.
  int countWaiters_ = 0;
  int gateWaiters_ = 0;
};

}  // namespace dshow_test
