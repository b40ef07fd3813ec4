/*
 * Builds scriptable filters whose pins log their calls and can answer from a script instead of the
 * base class. Pin methods go through Hook, which picks the scripted or the real behaviour, and
 * then through optional callbacks. MockTransform uses those callbacks to join an input to an
 * output: samples are copied and events passed on, either directly or through an output queue. The
 * output pin's receiveLock keeps samples, segments and end of stream in order and guards the
 * queue's creation and removal.
 */
#include "tests/dshow/mock_filter.h"

#include <cstring>
#include <stdexcept>

#include "platform/dshow/errors.h"
#include "platform/dshow/seeking.h"

namespace dshow_test {

// ---- hooks -------------------------------------------------------------------------

HRESULT MockHooks::Hook(const std::string& hook, const std::function<HRESULT()>& base) {
  // Logs first, so a call that then throws or is scripted still shows up. A throw wins over an
  // action, an action over a fixed result, and the base runs when none is set. A scripted
  // CheckConnect result therefore skips the base class check altogether.
  filter_->Log(hook);
  if (script_.throws.count(hook)) throw std::runtime_error(filter_->LogName() + "." + hook + " throws");
  auto action = script_.actions.find(hook);
  if (action != script_.actions.end()) return action->second();
  auto scripted = script_.results.find(hook);
  if (scripted != script_.results.end()) return scripted->second;
  return base();
}

HRESULT MockHooks::CheckType(const CMediaType* mt) {
  if (script_.accepted.empty()) return S_OK;
  for (const CMediaType& pattern : script_.accepted)
    if (MatchMediaType(&pattern, mt)) return S_OK;
  return S_FALSE;
}

HRESULT MockHooks::Offer(int position, CMediaType* mt) {
  if (position < 0) return E_INVALIDARG;
  // This is a success code that ends the enumeration: with one offered type, position 0 gives S_OK
  // and position 1 ends the list.
  if (size_t(position) >= script_.offered.size()) return VFW_S_NO_MORE_ITEMS;
  *mt = script_.offered[position];
  return S_OK;
}

// ---- input pin -----------------------------------------------------------------------

MockInputPin::MockInputPin(MockFilter* filter, const char16_t* name, PinScript script)
    : CBaseInputPin("MockInputPin", filter, filter->FilterLock(), nullptr, name), MockHooks(filter, std::move(script)) {}

HRESULT MockInputPin::CheckMediaType(const CMediaType* mt) {
  return Hook("CheckMediaType", [&] { return CheckType(mt); });
}
HRESULT MockInputPin::GetMediaType(int position, CMediaType* mt) { return Offer(position, mt); }
HRESULT MockInputPin::SetMediaType(const CMediaType* mt) {
  return Hook("SetMediaType", [&] { return CBaseInputPin::SetMediaType(mt); });
}
HRESULT MockInputPin::CheckConnect(IPin* pin) {
  return Hook("CheckConnect", [&] { return CBaseInputPin::CheckConnect(pin); });
}
HRESULT MockInputPin::BreakConnect() {
  return Hook("BreakConnect", [&] { return CBaseInputPin::BreakConnect(); });
}
HRESULT MockInputPin::CompleteConnect(IPin* pin) {
  return Hook("CompleteConnect", [&] { return CBaseInputPin::CompleteConnect(pin); });
}

// Does not go through Hook, so samples are neither logged nor scripted by name. The callback sees
// a sample only if the base class answered S_OK, and its own result goes back to the sender.
HRESULT MockInputPin::Receive(IMediaSample* sample) {
  HRESULT hr = CBaseInputPin::Receive(sample);
  if (hr != S_OK) return hr;
  return onReceive ? onReceive(sample) : S_OK;
}

HRESULT MockInputPin::EndOfStream() {
  return Hook("EndOfStream", [&] {
    if (HRESULT hr = CheckStreaming(); hr != S_OK) return hr;
    return onEndOfStream ? onEndOfStream() : S_OK;
  });
}

HRESULT MockInputPin::BeginFlush() {
  return Hook("BeginFlush", [&] {
    // The base class goes first, so this pin already refuses samples when the callback passes the
    // flush on. A scripted result for this hook skips both steps.
    CBaseInputPin::BeginFlush();
    return onBeginFlush ? onBeginFlush() : S_OK;
  });
}

HRESULT MockInputPin::EndFlush() {
  return Hook("EndFlush", [&] {
    // The reverse of BeginFlush: the callback ends the flush downstream before this pin takes
    // samples again.
    HRESULT hr = onEndFlush ? onEndFlush() : S_OK;
    CBaseInputPin::EndFlush();
    return hr;
  });
}

HRESULT MockInputPin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double rate) {
  return Hook("NewSegment", [&] {
    CBaseInputPin::NewSegment(tStart, tStop, rate);
    return onNewSegment ? onNewSegment(tStart, tStop, rate) : S_OK;
  });
}

// ---- output pin ----------------------------------------------------------------------

MockOutputPin::MockOutputPin(MockFilter* filter, const char16_t* name, PinScript script)
    : CBaseOutputPin("MockOutputPin", filter, filter->FilterLock(), nullptr, name),
      MockHooks(filter, std::move(script)) {}

MockOutputPin::~MockOutputPin() = default;

// The helper is aggregated with this pin as its outer object. passThru_ takes over the inner
// reference, and on failure it stays as it was.
void MockOutputPin::SeekThrough(IPin* input) {
  IUnknown* inner = nullptr;
  if (SUCCEEDED(CreatePosPassThru(static_cast<IPin*>(this), FALSE, input, &inner))) passThru_.Attach(inner);
}

HRESULT MockOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  // Asks the inner object for the seeking interfaces, which pass requests on to the input pin's
  // upstream side.
  if (passThru_ && (riid == IID_IMediaSeeking || riid == IID_IMediaPosition)) return passThru_->QueryInterface(riid, ppv);
  return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT MockOutputPin::CheckMediaType(const CMediaType* mt) {
  return Hook("CheckMediaType", [&] { return CheckType(mt); });
}
HRESULT MockOutputPin::GetMediaType(int position, CMediaType* mt) { return Offer(position, mt); }
HRESULT MockOutputPin::SetMediaType(const CMediaType* mt) {
  return Hook("SetMediaType", [&] { return CBaseOutputPin::SetMediaType(mt); });
}
HRESULT MockOutputPin::CheckConnect(IPin* pin) {
  return Hook("CheckConnect", [&] { return CBaseOutputPin::CheckConnect(pin); });
}
HRESULT MockOutputPin::BreakConnect() {
  return Hook("BreakConnect", [&] { return CBaseOutputPin::BreakConnect(); });
}
HRESULT MockOutputPin::CompleteConnect(IPin* pin) {
  return Hook("CompleteConnect", [&] { return CBaseOutputPin::CompleteConnect(pin); });
}

HRESULT MockOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) {
  return Hook("DecideBufferSize", [&] {
    ALLOCATOR_PROPERTIES want = Script().buffers, actual;
    // Raises only the buffer count: a script asking for 1 and a peer asking for 4 give 4. Size and
    // alignment come from the script.
    if (props->cBuffers > want.cBuffers) want.cBuffers = props->cBuffers;
    return allocator->SetProperties(&want, &actual);
  });
}

HRESULT MockOutputPin::Active() {
  HRESULT hr = CBaseOutputPin::Active();
  if (FAILED(hr) || !useQueue) return hr;
  // The queue is created under the lock that Transform holds while sending, so a sender sees
  // either no queue or a complete one.
  CAutoLock lock(&receiveLock);
  queue_ = std::make_unique<COutputQueue>(GetConnected(), &hr);
  return hr;
}

HRESULT MockOutputPin::Inactive() {
  // Decommitting first frees a sender waiting for a buffer, so it leaves
  // its delivery and the lock.
  HRESULT hr = CBaseOutputPin::Inactive();
  CAutoLock lock(&receiveLock);
  queue_.reset();
  return hr;
}

// With a queue, the result tells how queuing went, not what the downstream pin finally answered.
// Call it with receiveLock held, as Transform does, so that Inactive cannot remove the queue
// during the send.
HRESULT MockOutputPin::Send(IMediaSample* sample) { return queue_ ? queue_->Receive(sample) : Deliver(sample); }

void MockOutputPin::SendEndOfStream() {
  if (queue_) queue_->EOS();
  else DeliverEndOfStream();
}

void MockOutputPin::SendBeginFlush() {
  if (queue_) queue_->BeginFlush();
  else DeliverBeginFlush();
}

void MockOutputPin::SendEndFlush() {
  if (queue_) queue_->EndFlush();
  else DeliverEndFlush();
}

void MockOutputPin::SendNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double rate) {
  if (queue_) queue_->NewSegment(tStart, tStop, rate);
  else DeliverNewSegment(tStart, tStop, rate);
}

// ---- filter ----------------------------------------------------------------------------

MockFilter::MockFilter(std::string logName, CallLog* log, REFCLSID clsid)
    : CBaseFilter("MockFilter", nullptr, &lock_, clsid), logName_(std::move(logName)), log_(log) {}

MockFilter::~MockFilter() = default;

MockFilter* MockFilter::Create(std::string logName, CallLog* log) {
  auto* f = new MockFilter(std::move(logName), log);
  // The object starts with no references; this one belongs to the caller.
  f->AddRef();
  return f;
}

MockInputPin* MockFilter::AddInput(const char16_t* name, PinScript script) {
  auto* pin = new MockInputPin(this, name, std::move(script));
  // The filter owns the pin from here on. The returned pointer is for scripting and must not
  // outlive the filter.
  pins_.emplace_back(pin);
  return pin;
}

MockOutputPin* MockFilter::AddOutput(const char16_t* name, PinScript script) {
  auto* pin = new MockOutputPin(this, name, std::move(script));
  pins_.emplace_back(pin);
  return pin;
}

int MockFilter::GetPinCount() { return static_cast<int>(pins_.size()); }
CBasePin* MockFilter::GetPin(int n) { return n >= 0 && n < GetPinCount() ? pins_[n].get() : nullptr; }

HRESULT MockFilter::Stop() {
  // Logged ahead of the base call, so the entry comes before those the pins make during the state
  // change.
  Log("Stop");
  return CBaseFilter::Stop();
}
HRESULT MockFilter::Pause() {
  Log("Pause");
  return CBaseFilter::Pause();
}
HRESULT MockFilter::Run(REFERENCE_TIME tStart) {
  Log("Run");
  return CBaseFilter::Run(tStart);
}

// ---- transform -------------------------------------------------------------------------

MockTransform* MockTransform::Create(std::string logName, CallLog* log, const CMediaType& in, const CMediaType& out,
                                     bool useQueue) {
  MockTransform* t = New(std::move(logName), log, in, out, useQueue);
  t->AddRef();
  return t;
}

// Returns the transform without a reference, unlike Create, so the caller must add one before
// using it as a COM object.
MockTransform* MockTransform::New(std::string logName, CallLog* log, const CMediaType& in, const CMediaType& out,
                                  bool useQueue, REFCLSID clsid) {
  auto* t = new MockTransform(std::move(logName), log, clsid);
  PinScript inScript;
  inScript.accepted.push_back(in);
  t->input_ = t->AddInput(u"In", inScript);
  PinScript outScript;
  outScript.offered.push_back(out);
  outScript.accepted.push_back(out);
  t->output_ = t->AddOutput(u"Out", outScript);
  // Active reads this flag, so it has to be set before the filter is paused or run.
  t->output_->useQueue = useQueue;
  t->output_->SeekThrough(t->input_);
  // The callbacks hold a plain pointer: the pins belong to the transform, and a counted reference
  // would keep it alive forever.
  t->input_->onReceive = [t](IMediaSample* s) { return t->Transform(s); };
  t->input_->onEndOfStream = [t] {
    // Waits for a Transform in progress, so end of stream cannot overtake the last sample.
    CAutoLock lock(&t->output_->receiveLock);
    t->output_->SendEndOfStream();
    return S_OK;
  };
  // Takes no receiveLock: a Transform blocked downstream may be holding it, and the flush is what
  // sets that thread free.
  t->input_->onBeginFlush = [t] {
    t->output_->SendBeginFlush();
    return S_OK;
  };
  t->input_->onEndFlush = [t] {
    t->output_->SendEndFlush();
    return S_OK;
  };
  t->input_->onNewSegment = [t](REFERENCE_TIME a, REFERENCE_TIME b, double r) {
    CAutoLock lock(&t->output_->receiveLock);
    t->output_->SendNewSegment(a, b, r);
    return S_OK;
  };
  return t;
}

HRESULT MockTransform::Transform(IMediaSample* in) {
  CAutoLock lock(&output_->receiveLock);
  if (!output_->IsConnected()) return VFW_E_NOT_CONNECTED;
  ComPtr<IMediaSample> out;
  // May block, with receiveLock held, until a buffer is returned or the allocator is decommitted.
  // That is why Inactive decommits before it takes the lock.
  HRESULT hr = output_->GetDeliveryBuffer(out.ReleaseAndGetAddressOf(), nullptr, nullptr, 0);
  if (FAILED(hr)) return hr;
  BYTE* src = nullptr;
  BYTE* dst = nullptr;
  in->GetPointer(&src);
  out->GetPointer(&dst);
  LONG length = in->GetActualDataLength();
  // Checked before the copy: 4096 bytes for a 2048-byte buffer fail here and nothing is sent. The
  // ComPtr gives the buffer back on this and the other returns.
  if (length > out->GetSize()) return VFW_E_BUFFER_OVERFLOW;
  if (length > 0) std::memcpy(dst, src, size_t(length));
  out->SetActualDataLength(length);
  REFERENCE_TIME start = 0, stop = 0;
  // Keeps the three cases apart: both times, a start time only, or no time, where the output's
  // times are not set.
  HRESULT timed = in->GetTime(&start, &stop);
  if (timed == S_OK) out->SetTime(&start, &stop);
  else if (timed == VFW_S_NO_STOP_TIME) out->SetTime(&start, nullptr);
  // The getters answer S_FALSE for "no", which SUCCEEDED would take as yes. Each flag is written
  // either way, since a reused buffer may carry old ones.
  out->SetSyncPoint(in->IsSyncPoint() == S_OK);
  out->SetPreroll(in->IsPreroll() == S_OK);
  out->SetDiscontinuity(in->IsDiscontinuity() == S_OK);
  return output_->Send(out.Get());
}

}  // namespace dshow_test
