/*
 * Records what a streaming thread delivers to one input pin, so that a test thread can wait for it
 * and read it back. A sample is counted, held at the gate, checked by the base pin and then copied
 * by Record; stream events go to RecordEvent instead. The recorded data is guarded by recordLock_,
 * apart from the filter's lock_, and changed_ wakes the waiting test.
 */
#include "tests/dshow/capture_sink.h"

#include <chrono>

#include "platform/dshow/errors.h"

namespace dshow_test {

// ---- pin -----------------------------------------------------------------------------------

CaptureInputPin::CaptureInputPin(CaptureSink* sink)
    : CBaseInputPin("CaptureInputPin", sink, &sink->lock_, nullptr, u"In"), sink_(sink) {}

HRESULT CaptureInputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (riid == IID_IPinConnection) return GetInterface(static_cast<IPinConnection*>(this), ppv);
  return CBaseInputPin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CaptureInputPin::CheckMediaType(const CMediaType* mt) {
  // S_FALSE is a success code but still refuses the type, so callers must compare with S_OK.
  if (sink_->accepted.empty()) return S_OK;
  for (const CMediaType& pattern : sink_->accepted)
    if (MatchMediaType(&pattern, mt)) return S_OK;
  return S_FALSE;
}

HRESULT CaptureInputPin::Receive(IMediaSample* sample) {
  {
    std::lock_guard lock(sink_->recordLock_);
    ++sink_->receiveCalls_;
    // Raised before the wait and lowered after it, so gated_ also counts calls that are just
    // passing an open gate.
    ++sink_->gated_;
    if (sink_->gateWaiters_) sink_->changed_.notify_all();
  }
  // The gate holds the streaming thread until opened or until Stop.
  Event* waits[] = {&sink_->gate_, &stopped_};
  // Waits without recordLock_, so a test can still query the sink. Index 0 is the gate and index 1
  // is stopped_.
  int which = Event::WaitAny(waits);
  {
    std::lock_guard lock(sink_->recordLock_);
    --sink_->gated_;
  }
  if (which != 0) return VFW_E_WRONG_STATE;
  HRESULT hr = CBaseInputPin::Receive(sample);
  if (hr != S_OK) return hr;
  // Runs outside recordLock_, so the callback may call Samples() or Events(). The sample is not
  // yet counted, so WaitForCount returns only after the callback for the last awaited sample is
  // done.
  if (sink_->onReceive) sink_->onReceive(sample);
  return sink_->Record(sample);
}

HRESULT CaptureInputPin::EndOfStream() {
  HRESULT hr = CheckStreaming();
  if (hr != S_OK) return hr;
  sink_->RecordEvent("EndOfStream");
  return S_OK;
}

HRESULT CaptureInputPin::BeginFlush() {
  CBaseInputPin::BeginFlush();
  sink_->RecordEvent("BeginFlush");
  return S_OK;
}

HRESULT CaptureInputPin::EndFlush() {
  // Logged before the base class accepts samples again; otherwise a new "Sample" could come ahead
  // of "EndFlush" in the list.
  sink_->RecordEvent("EndFlush");
  return CBaseInputPin::EndFlush();
}

HRESULT CaptureInputPin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double rate) {
  CBaseInputPin::NewSegment(tStart, tStop, rate);
  sink_->RecordEvent("NewSegment");
  return S_OK;
}

HRESULT CaptureInputPin::Active() {
  stopped_.Reset();
  return CBaseInputPin::Active();
}

HRESULT CaptureInputPin::Inactive() {
  // Set first, so a Receive call held at a closed gate can leave with VFW_E_WRONG_STATE while the
  // pin stops.
  stopped_.Set();
  return CBaseInputPin::Inactive();
}

HRESULT CaptureInputPin::DynamicQueryAccept(const AM_MEDIA_TYPE* mt) {
  {
    // Each call uses up one scripted answer: with two in the list, the third call reaches
    // QueryAccept.
    std::lock_guard lock(sink_->recordLock_);
    if (sink_->dynamicAsked_ < sink_->dynamicQueryAnswers.size())
      return sink_->dynamicQueryAnswers[sink_->dynamicAsked_++];
  }
  return QueryAccept(mt);
}

// ---- filter ----------------------------------------------------------------------------------

CaptureSink::CaptureSink() : CBaseFilter("CaptureSink", nullptr, &lock_, GUID_NULL), pin_(this) {}

CaptureSink* CaptureSink::Create() {
  auto* sink = new CaptureSink();
  sink->AddRef();
  return sink;
}

CBasePin* CaptureSink::GetPin(int n) { return n == 0 ? &pin_ : nullptr; }

HRESULT CaptureSink::Record(IMediaSample* sample) {
  std::lock_guard lock(recordLock_);
  // Numbered from zero since the last Clear, in counting-only mode too. An entry {2, S_FALSE} in
  // receiveResults answers the third sample, which is recorded all the same.
  size_t index = count_++;
  if (!countOnly) {
    CapturedSample s;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    s.actual = sample->GetActualDataLength();
    if (data && s.actual > 0) s.bytes.assign(data, data + s.actual);
    s.timeResult = sample->GetTime(&s.start, &s.stop);
    s.sync = sample->IsSyncPoint() == S_OK;
    s.preroll = sample->IsPreroll() == S_OK;
    s.discontinuity = sample->IsDiscontinuity() == S_OK;
    AM_MEDIA_TYPE* type = nullptr;
    // The sample hands out an allocated copy of its type, so it is freed once s.type has its own.
    if (sample->GetMediaType(&type) == S_OK && type) {
      s.type.emplace(*type);
      DeleteMediaType(type);
    }
    IMediaSample2* two = nullptr;
    if (SUCCEEDED(sample->QueryInterface(IID_IMediaSample2, reinterpret_cast<void**>(&two))) && two) {
      AM_SAMPLE2_PROPERTIES props;
      if (SUCCEEDED(two->GetProperties(sizeof props, reinterpret_cast<BYTE*>(&props)))) {
        s.typeSpecificFlags = props.dwTypeSpecificFlags;
        s.sampleFlags = props.dwSampleFlags;
      }
      two->Release();
    }
    samples_.push_back(std::move(s));
    events_.push_back("Sample");
  }
  if (countWaiters_) changed_.notify_all();
  auto scripted = receiveResults.find(index);
  return scripted == receiveResults.end() ? S_OK : scripted->second;
}

void CaptureSink::RecordEvent(const char* what) {
  std::lock_guard lock(recordLock_);
  events_.push_back(what);
  if (std::string(what) == "EndOfStream") eos_ = true;
  changed_.notify_all();
}

std::vector<CapturedSample> CaptureSink::Samples() {
  std::lock_guard lock(recordLock_);
  return samples_;
}

std::vector<std::string> CaptureSink::Events() {
  std::lock_guard lock(recordLock_);
  return events_;
}

size_t CaptureSink::SampleCount() {
  std::lock_guard lock(recordLock_);
  return count_;
}

size_t CaptureSink::ReceiveCalls() {
  std::lock_guard lock(recordLock_);
  return receiveCalls_;
}

bool CaptureSink::EndOfStreamSeen() {
  std::lock_guard lock(recordLock_);
  return eos_;
}

void CaptureSink::Clear() {
  std::lock_guard lock(recordLock_);
  samples_.clear();
  events_.clear();
  // gated_ is not reset here: a call still at the gate lowers it later, and from zero the unsigned
  // count would wrap.
  count_ = 0;
  receiveCalls_ = 0;
  eos_ = false;
}

bool CaptureSink::WaitForCount(size_t n, int ms) {
  std::unique_lock lock(recordLock_);
  // Raised under the lock that Record takes, so a sample arriving after this check is sure to
  // notify.
  ++countWaiters_;
  bool ok = changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return count_ >= n; });
  --countWaiters_;
  return ok;
}

bool CaptureSink::WaitForEndOfStream(int ms) {
  std::unique_lock lock(recordLock_);
  return changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return eos_; });
}

bool CaptureSink::WaitForGatedReceive(int ms) {
  std::unique_lock lock(recordLock_);
  ++gateWaiters_;
  // A closed gate is part of the condition because gated_ alone is also above zero for a call
  // passing through.
  bool ok = changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return gated_ > 0 && !gate_.Check(); });
  --gateWaiters_;
  return ok;
}

}  // namespace dshow_test
