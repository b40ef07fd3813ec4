#include "mp4demux/filter/adaptive_pull_pin.h"

#include <algorithm>
#include <limits>

#include "platform/dshow/errors.h"

namespace mp4demux {
namespace {

constexpr LONGLONG kUnits = 10'000'000;
// Byte counts past this cannot be held in the reader's unit.
constexpr LONGLONG kMaxBytes = std::numeric_limits<LONGLONG>::max() / kUnits;

LONGLONG ToUnits(LONGLONG bytes) { return std::min(bytes, kMaxBytes) * kUnits; }

}  // namespace

CAdaptivePullPin::~CAdaptivePullPin() { Inactive(); }

HRESULT CAdaptivePullPin::DecideAllocator(IMemAllocator* preferred, ALLOCATOR_PROPERTIES* props) {
  ALLOCATOR_PROPERTIES wanted{3, 65536, 0, 0};
  if (!props) props = &wanted;
  return reader_->RequestAllocator(preferred, props, allocator_.ReleaseAndGetAddressOf());
}

HRESULT CAdaptivePullPin::Connect(IUnknown* source, IMemAllocator* preferred, BOOL sync) {
  CAutoLock lock(&m_AccessLock);
  if (reader_) return VFW_E_ALREADY_CONNECTED;
  if (!source) return E_POINTER;
  HRESULT hr = source->QueryInterface(IID_IAsyncReader, reader_.ReleaseAndGetVoidAddress());
  if (FAILED(hr)) return hr;
  hr = DecideAllocator(preferred, nullptr);
  LONGLONG total = 0, available = 0;
  if (SUCCEEDED(hr)) hr = reader_->Length(&total, &available);
  if (FAILED(hr)) {
    Disconnect();
    return hr;
  }
  start_ = 0;
  stop_ = std::numeric_limits<LONGLONG>::max();
  sync_ = sync;
  return S_OK;
}

HRESULT CAdaptivePullPin::Disconnect() {
  CAutoLock lock(&m_AccessLock);
  Inactive();
  reader_.Reset();
  allocator_.Reset();
  return S_OK;
}

HRESULT CAdaptivePullPin::Duration(LONGLONG* duration) {
  if (!duration) return E_POINTER;
  *duration = 0;
  if (!reader_) return E_UNEXPECTED;
  LONGLONG total = 0, available = 0;
  const HRESULT hr = reader_->Length(&total, &available);
  if (FAILED(hr)) return hr;
  *duration = ToUnits(total);
  return S_OK;
}

HRESULT CAdaptivePullPin::Active() {
  CAutoLock lock(&m_AccessLock);
  if (!allocator_ || !reader_) return E_UNEXPECTED;
  if (!ThreadExists()) {
    HRESULT hr = allocator_->Commit();
    if (FAILED(hr)) return hr;
    if (FAILED(Create())) return E_FAIL;
  }
  state_ = kRunning;
  return static_cast<HRESULT>(CallWorker(kStart));
}

HRESULT CAdaptivePullPin::PauseThread() {
  CAutoLock lock(&m_AccessLock);
  if (!ThreadExists()) return E_UNEXPECTED;
  HRESULT hr = reader_->BeginFlush();
  if (FAILED(hr)) return hr;
  state_ = kPaused;
  hr = static_cast<HRESULT>(CallWorker(kPause));
  reader_->EndFlush();
  return hr;
}

HRESULT CAdaptivePullPin::Inactive() {
  CAutoLock lock(&m_AccessLock);
  if (!ThreadExists()) return S_FALSE;
  HRESULT hr = reader_ ? reader_->BeginFlush() : S_OK;
  if (FAILED(hr)) return hr;
  state_ = kExiting;
  // A pass waiting for a buffer ends on the decommit.
  if (allocator_) allocator_->Decommit();
  CallWorker(kExit);
  if (reader_) reader_->EndFlush();
  Close();
  return S_OK;
}

HRESULT CAdaptivePullPin::Seek(LONGLONG start, LONGLONG stop, BOOL lock) {
  if (!lock) {
    start_ = start;
    stop_ = stop;
    OnSeek();
    return S_OK;
  }
  CAutoLock guard(&m_AccessLock);
  const bool running = state_ == kRunning && ThreadExists();
  if (running) {
    BeginFlush();
    PauseThread();
    EndFlush();
  }
  start_ = start;
  stop_ = stop;
  OnSeek();
  return running ? Active() : S_OK;
}

DWORD CAdaptivePullPin::ThreadProc() {
  for (;;) {
    const DWORD command = GetRequest();
    if (command == kExit) break;
    Reply(S_OK);
    if (command == kStart) {
      try {
        Process();
      } catch (...) {
      }
    }
  }
  Reply(S_OK);
  return 0;
}

LONGLONG CAdaptivePullPin::EffectiveStop(LONGLONG total, LONG align) const {
  const LONGLONG end = std::min<LONGLONG>(stop_, ToUnits(total)) / kUnits;
  const LONGLONG rounded = std::min<LONGLONG>((end + align - 1) / align * align, kMaxBytes);
  return rounded * kUnits;
}

void CAdaptivePullPin::Process() {
  if (start_ >= stop_) {
    EndOfStream();
    return;
  }
  ALLOCATOR_PROPERTIES props{};
  allocator_->GetProperties(&props);
  const LONG align = std::max<LONG>(props.cbAlign, 1);
  LONGLONG current = start_ / kUnits / align * align * kUnits;
  LONGLONG total = 0, available = 0;
  if (FAILED(reader_->Length(&total, &available))) {
    EndOfStream();
    return;
  }
  LONGLONG stop = EffectiveStop(total, align);
  bool first = true;
  while (current < stop && !stopFlag_) {
    DWORD command = 0;
    // Looking at a request takes it: it is put back for the thread's
    // request loop to answer, or the caller would wait for ever.
    if (CheckRequest(&command)) {
      RequestEvent()->Set();
      return;
    }
    ComPtr<IMediaSample> sample;
    HRESULT hr = allocator_->GetBuffer(sample.ReleaseAndGetAddressOf(), nullptr, nullptr, 0);
    if (FAILED(hr)) {
      // Decommitted because the thread is told to leave: not an error.
      if (state_ != kExiting) OnError(hr);
      return;
    }
    const LONG size = sample->GetSize();
    LONGLONG end = current + LONGLONG(size) * kUnits;
    sample->SetTime(&current, &end);
    if (first) sample->SetDiscontinuity(TRUE);
    first = false;
    hr = reader_->SyncReadAligned(sample.Get());
    if (FAILED(hr)) {
      sample.Reset();
      OnError(hr);
      return;
    }
    // A short read is the file's end for now. When the file grew in the
    // meantime the buffer is filled again, so a growing file is followed
    // without a hole; otherwise it is the last buffer of the pass.
    bool last = sample->GetActualDataLength() < size;
    if (last && SUCCEEDED(reader_->Length(&total, &available)) &&
        ToUnits(total) > current + LONGLONG(sample->GetActualDataLength()) * kUnits) {
      hr = reader_->SyncReadAligned(sample.Get());
      if (FAILED(hr)) {
        sample.Reset();
        OnError(hr);
        return;
      }
      last = sample->GetActualDataLength() < size;
    }
    try {
      hr = Receive(sample.Get(), current);
    } catch (...) {
      hr = E_UNEXPECTED;
    }
    sample.Reset();
    if (hr != S_OK) {
      if (FAILED(hr)) OnError(hr);
      return;
    }
    current = end;
    if (last) break;
    if (FAILED(reader_->Length(&total, &available))) {
      EndOfStream();
      return;
    }
    stop = EffectiveStop(total, align);
  }
  // Ends the pass whatever downstream answers: passing the file again
  // would deliver every sample twice.
  EndOfStream();
  stopFlag_ = false;
}

}  // namespace mp4demux
