/*
 * Pushes a scripted list of samples downstream from a worker thread and lets a client seek in it.
 * Active starts the thread and Inactive ends it; the thread announces a segment, sends samples
 * from startIndex on, then end of stream, and waits for the exit command. A seek turns a position
 * into a sample index, and SeekTo stops the thread, moves startIndex and starts a new one. The
 * thread reads the samples and startIndex without a lock, so they must change only while it isn't
 * running.
 */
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
    : CBaseOutputPin("PushSourcePin", source, &source->lock_, nullptr, u"Out"), source_(source) {
  // The seeking object is aggregated into the pin, which keeps its non-delegating unknown; that
  // reference holds the object for as long as the pin lives.
  seeking_ = new PushSourceSeeking(this, source);
  seekingUnknown_ = seeking_->NonDelegatingUnknown();
}

PushSourcePin::~PushSourcePin() { Close(); }

HRESULT PushSourcePin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (riid == IID_IMediaSeeking) return seekingUnknown_->QueryInterface(riid, ppv);
  return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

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
  // Starting at 1 keeps the requested size above zero when the list is empty. With samples of 300
  // and 5000 bytes and a peer asking for 4096, the request becomes 5000.
  size_t largest = 1;
  for (const ScriptedSample& s : source_->samples) largest = std::max(largest, s.bytes.size());
  ALLOCATOR_PROPERTIES want = *props, actual;
  want.cBuffers = std::max(want.cBuffers, source_->bufferCount);
  want.cbBuffer = std::max<LONG>(want.cbBuffer, LONG(largest));
  if (want.cbAlign < 1) want.cbAlign = 1;
  return allocator->SetProperties(&want, &actual);
}

// The base commits the allocator first; the thread asks for buffers as soon as it runs, so it is
// created last.
HRESULT PushSourcePin::Active() {
  HRESULT hr = CBaseOutputPin::Active();
  if (FAILED(hr)) return hr;
  return Create();
}

HRESULT PushSourcePin::Inactive() {
  // Decommitting ends a wait for a buffer; the filters downstream stopped
  // first, so a delivery in progress returns too.
  HRESULT hr = CBaseOutputPin::Inactive();
  StopThread();
  return hr;
}

// CallWorker returns once the thread has replied to the exit command, and Close then waits for it
// to finish. Without a thread there is nobody to reply, hence the test.
void PushSourcePin::StopThread() {
  if (ThreadExists()) {
    CallWorker(kCmdExit);
    Close();
  }
}

HRESULT PushSourcePin::SeekTo(size_t index) {
  CAutoLock lock(&source_->lock_);
  if (!ThreadExists()) {
    source_->startIndex = index;  // stopped: the next Pause starts there
    return S_OK;
  }
  // The flush frees a thread blocked downstream, so it can be joined.
  DeliverBeginFlush();
  StopThread();
  source_->startIndex = index;
  // Flushing ends before the new thread starts, so its segment and samples aren't refused as part
  // of the flush.
  DeliverEndFlush();
  return Create();
}

// The origin that sample times are counted from. Starting at index 3 of 400,000-unit pictures
// gives 1,200,000, so that picture goes out with time 0. An index past the end or an unstamped
// sample gives 0.
REFERENCE_TIME PushSourcePin::SegmentStart() const {
  const auto& samples = source_->samples;
  size_t first = source_->startIndex;
  return first < samples.size() && samples[first].start ? *samples[first].start : 0;
}

HRESULT PushSourcePin::SendOne(const ScriptedSample& s, REFERENCE_TIME origin) {
  ComPtr<IMediaSample> sample;
  HRESULT hr = GetDeliveryBuffer(sample.ReleaseAndGetAddressOf(), nullptr, nullptr, 0);
  if (FAILED(hr)) return hr;
  BYTE* data = nullptr;
  sample->GetPointer(&data);
  if (LONG(s.bytes.size()) > sample->GetSize()) return VFW_E_BUFFER_OVERFLOW;
  if (!s.bytes.empty()) std::memcpy(data, s.bytes.data(), s.bytes.size());
  sample->SetActualDataLength(LONG(s.bytes.size()));
  if (s.start) {
    // Times count from the sample delivery started at.
    REFERENCE_TIME start = *s.start - origin, stop = s.stop.value_or(0) - origin;
    // The stop computed from value_or(0) is meaningless when the sample has none, so null is
    // passed in its place.
    sample->SetTime(&start, s.stop ? &stop : nullptr);
  }
  sample->SetSyncPoint(s.sync);
  sample->SetDiscontinuity(s.discontinuity);
  sample->SetPreroll(s.preroll);
  return Deliver(sample.Get());
}

DWORD PushSourcePin::ThreadProc() {
  DeliverNewSegment(0, MAX_TIME, 1.0);
  size_t next = source_->startIndex;
  // With 3 samples, repeat 2 and startIndex 1, next runs from 1 to 5 and the modulo picks samples
  // 1, 2, 0, 1, 2 before end of stream.
  const size_t total = source_->samples.size() * source_->repeat;
  bool done = false;
  for (;;) {
    DWORD cmd = 0;
    // A finished pass keeps the thread alive and blocked here, so that StopThread still gets its
    // reply.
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
    // S_FALSE from downstream ends the pass just as an error does, and no end of stream follows.
    if (SendOne(source_->samples[next % source_->samples.size()], SegmentStart()) != S_OK) {
      done = true;
      continue;
    }
    ++next;
  }
}

// pin_ is the last member declared, so it is destroyed first, while the samples, lock and type it
// uses through the source still exist.
PushSource::PushSource(const CMediaType& type, REFCLSID clsid, const char* name)
    : CBaseFilter(name, nullptr, &lock_, clsid), type_(type), pin_(this) {}

PushSource* PushSource::Create(const CMediaType& type) {
  auto* source = new PushSource(type, GUID_NULL, "PushSource");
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
  this->frameDuration = frameDuration;
}

void PushSource::StampAtRate(int64_t fpsNumerator, int64_t fpsDenominator) {
  // Computed from the index and not by adding durations, so truncation doesn't build up, and each
  // stop equals the next start. At 30000/1001, picture 1 starts at 333,666 and picture 2 at
  // 667,333.
  auto at = [&](int64_t i) { return REFERENCE_TIME(i * UNITS * fpsDenominator / fpsNumerator); };
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i].start = at(int64_t(i));
    samples[i].stop = at(int64_t(i) + 1);
  }
  // Rounded to nearest, unlike the stamps: 30000/1001 gives 333,667.
  frameDuration = (UNITS * fpsDenominator + fpsNumerator / 2) / fpsNumerator;
}

// ---- seeking ----------------------------------------------------------------------------

PushSourceSeeking::PushSourceSeeking(PushSourcePin* pin, PushSource* source)
    : CSourceSeeking("PushSourceSeeking", static_cast<IPin*>(pin), nullptr, &lock_),
      source_(source),
      format_(TIME_FORMAT_MEDIA_TIME) {}

HRESULT PushSourceSeeking::IsFormatSupported(const GUID* format) {
  if (!format) return E_POINTER;
  if (*format == TIME_FORMAT_MEDIA_TIME) return S_OK;
  // Requiring a positive duration also keeps ConvertTimeFormat from dividing by zero.
  return *format == TIME_FORMAT_FRAME && source_->frameDuration > 0 ? S_OK : S_FALSE;
}

HRESULT PushSourceSeeking::QueryPreferredFormat(GUID* format) {
  if (!format) return E_POINTER;
  *format = TIME_FORMAT_MEDIA_TIME;
  return S_OK;
}

HRESULT PushSourceSeeking::GetTimeFormat(GUID* format) {
  if (!format) return E_POINTER;
  CAutoLock lock(&lock_);
  *format = format_;
  return S_OK;
}

HRESULT PushSourceSeeking::IsUsingTimeFormat(const GUID* format) {
  if (!format) return E_POINTER;
  CAutoLock lock(&lock_);
  return *format == format_ ? S_OK : S_FALSE;
}

HRESULT PushSourceSeeking::SetTimeFormat(const GUID* format) {
  if (!format) return E_POINTER;
  if (IsFormatSupported(format) != S_OK) return E_INVALIDARG;
  CAutoLock lock(&lock_);
  format_ = *format;
  // The old bounds were in the previous unit, so they are reset to the whole length in the new
  // one.
  m_rtStart = 0;
  m_rtStop = m_rtDuration = Duration();
  return S_OK;
}

// Callers hold lock_, since the unit follows format_. Ten pictures of 400,000 units give 10 in
// frames and 4,000,000 in media time.
LONGLONG PushSourceSeeking::Duration() {
  const auto& samples = source_->samples;
  if (format_ == TIME_FORMAT_FRAME) return LONGLONG(samples.size());
  if (samples.empty() || !samples.back().start) return 0;
  return samples.back().stop.value_or(*samples.back().start + source_->frameDuration);
}

HRESULT PushSourceSeeking::GetDuration(LONGLONG* duration) {
  if (!duration) return E_POINTER;
  CAutoLock lock(&lock_);
  *duration = Duration();
  return S_OK;
}

HRESULT PushSourceSeeking::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                             const GUID* sourceFormat) {
  if (!target) return E_POINTER;
  GUID to, from;
  {
    CAutoLock lock(&lock_);
    to = targetFormat ? *targetFormat : format_;
    from = sourceFormat ? *sourceFormat : format_;
  }
  if (IsFormatSupported(&to) != S_OK || IsFormatSupported(&from) != S_OK) return E_INVALIDARG;
  const REFERENCE_TIME frame = source_->frameDuration;
  if (to == from) *target = source;
  else if (to == TIME_FORMAT_MEDIA_TIME) *target = source * frame;
  else *target = (source + frame / 2) / frame;
  return S_OK;
}

// Callers hold lock_. With three 400,000-unit pictures, time 500,000 gives 1, the exact end
// 1,200,000 gives 3, one past the last sample, and 1,200,001 gives -1.
LONGLONG PushSourceSeeking::IndexOf(LONGLONG position) {
  const auto& samples = source_->samples;
  if (position < 0 || position > Duration()) return -1;
  if (format_ == TIME_FORMAT_FRAME) return position;
  // The picture showing at that time.
  LONGLONG index = 0;
  for (size_t i = 0; i < samples.size(); ++i)
    if (samples[i].start && *samples[i].start <= position) index = LONGLONG(i);
  return position == Duration() ? LONGLONG(samples.size()) : index;
}

HRESULT PushSourceSeeking::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) {
  const DWORD bits = currentFlags & AM_SEEKING_PositioningBitsMask;
  if (bits == AM_SEEKING_AbsolutePositioning || bits == AM_SEEKING_RelativePositioning) {
    if (!current) return E_POINTER;
    CAutoLock lock(&lock_);
    // A relative move counts from the last start that was set, not from the picture now being
    // sent.
    LONGLONG target = bits == AM_SEEKING_AbsolutePositioning ? *current : m_rtStart + *current;
    // Refused before anything changes.
    if (IndexOf(target) < 0) return E_INVALIDARG;
  }
  return CSourceSeeking::SetPositions(current, currentFlags, stop, stopFlags);
}

// The index is found under lock_, which is released before SeekTo, because that call takes the
// filter's lock and waits for the worker to end.
HRESULT PushSourceSeeking::ChangeStart() {
  LONGLONG index;
  {
    CAutoLock lock(&lock_);
    index = IndexOf(m_rtStart);
  }
  if (index < 0) return E_INVALIDARG;
  return source_->Output()->SeekTo(size_t(index));
}

}  // namespace dshow_test
