#include "tests/dshow/push_source.h"

#include <algorithm>
#include <cstring>

#include "platform/com/com_ptr.h"
#include "platform/dshow/errors.h"

namespace dshow_test {

namespace {
constexpr DWORD kCmdExit = 1;
}  // namespace

PushSourcePin::PushSourcePin(PushSource* source)
    : CBaseOutputPin("PushSourcePin", source, &source->lock_, nullptr, u"Out"), source_(source) {}

PushSourcePin::~PushSourcePin() { Close(); }

HRESULT PushSourcePin::CheckMediaType(const CMediaType* mt) {
  return MatchMediaType(&source_->type_, mt) ? S_OK : S_FALSE;
}

HRESULT PushSourcePin::GetMediaType(int position, CMediaType* mt) {
  if (position < 0) return E_INVALIDARG;
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  *mt = source_->type_;
  return S_OK;
}

HRESULT PushSourcePin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) {
  size_t largest = 1;
  for (const ScriptedSample& s : source_->samples) largest = std::max(largest, s.bytes.size());
  ALLOCATOR_PROPERTIES want = *props, actual;
  want.cBuffers = std::max(want.cBuffers, source_->bufferCount);
  want.cbBuffer = std::max<LONG>(want.cbBuffer, LONG(largest));
  if (want.cbAlign < 1) want.cbAlign = 1;
  return allocator->SetProperties(&want, &actual);
}

HRESULT PushSourcePin::Active() {
  HRESULT hr = CBaseOutputPin::Active();
  if (FAILED(hr)) return hr;
  return Create();
}

HRESULT PushSourcePin::Inactive() {
  // Decommitting ends a wait for a buffer; the filters downstream stopped
  // first, so a delivery in progress returns too.
  HRESULT hr = CBaseOutputPin::Inactive();
  if (ThreadExists()) {
    CallWorker(kCmdExit);
    Close();
  }
  return hr;
}

HRESULT PushSourcePin::SendOne(const ScriptedSample& s) {
  ComPtr<IMediaSample> sample;
  HRESULT hr = GetDeliveryBuffer(sample.ReleaseAndGetAddressOf(), nullptr, nullptr, 0);
  if (FAILED(hr)) return hr;
  BYTE* data = nullptr;
  sample->GetPointer(&data);
  if (LONG(s.bytes.size()) > sample->GetSize()) return VFW_E_BUFFER_OVERFLOW;
  if (!s.bytes.empty()) std::memcpy(data, s.bytes.data(), s.bytes.size());
  sample->SetActualDataLength(LONG(s.bytes.size()));
  if (s.start) {
    REFERENCE_TIME start = *s.start, stop = s.stop.value_or(0);
    sample->SetTime(&start, s.stop ? &stop : nullptr);
  }
  sample->SetSyncPoint(s.sync);
  sample->SetDiscontinuity(s.discontinuity);
  sample->SetPreroll(s.preroll);
  return Deliver(sample.Get());
}

DWORD PushSourcePin::ThreadProc() {
  DeliverNewSegment(0, MAX_TIME, 1.0);
  size_t next = 0;
  const size_t total = source_->samples.size() * source_->repeat;
  bool done = false;
  for (;;) {
    DWORD cmd = 0;
    if (done) {
      cmd = GetRequest();
      Reply(S_OK);
      if (cmd == kCmdExit) return 0;
      continue;
    }
    if (CheckRequest(&cmd)) {
      Reply(S_OK);
      if (cmd == kCmdExit) return 0;
    }
    if (next == total) {
      DeliverEndOfStream();
      done = true;
      continue;
    }
    if (SendOne(source_->samples[next % source_->samples.size()]) != S_OK) {
      done = true;
      continue;
    }
    ++next;
  }
}

PushSource::PushSource(const CMediaType& type)
    : CBaseFilter("PushSource", nullptr, &lock_, GUID_NULL), type_(type), pin_(this) {}

PushSource* PushSource::Create(const CMediaType& type) {
  auto* source = new PushSource(type);
  source->AddRef();
  return source;
}

void PushSource::LoadElementaryStream(std::span<const uint8_t> data, EsKind kind, REFERENCE_TIME frameDuration) {
  samples.clear();
  REFERENCE_TIME t = 0;
  for (const EsPiece& piece : CutElementaryStream(data, kind)) {
    ScriptedSample s;
    s.bytes.assign(data.begin() + piece.offset, data.begin() + piece.offset + piece.size);
    s.start = t;
    s.stop = t + frameDuration;
    s.sync = samples.empty();
    samples.push_back(std::move(s));
    t += frameDuration;
  }
}

}  // namespace dshow_test
