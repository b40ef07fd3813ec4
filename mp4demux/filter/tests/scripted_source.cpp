/*
 * Serves a byte vector as a file through synchronous reads. The test writes the script into the
 * source's atomics, and the pin consults them on each read, so the length can change while a
 * reader thread is at work. The resize, the scripted failure and the records of reads belong to
 * SyncReadAligned; SyncRead and Length only follow the length currently visible.
 */
#include "mp4demux/filter/tests/scripted_source.h"

#include <algorithm>
#include <cstring>

#include "platform/dshow/errors.h"
#include "platform/dshow/guids.h"

namespace mp4demux::testing {

namespace {
constexpr CLSID kScriptedSourceClsid = MakeGuid("{0B7F4C61-3A55-4C1E-9E0C-6D2A1B9F4E73}");
}

ScriptedReaderPin::ScriptedReaderPin(ScriptedSource* source, CCritSec* lock)
    : CBasePin("ScriptedReaderPin", source, lock, nullptr, u"Output", PINDIR_OUTPUT), source_(source) {}

HRESULT ScriptedReaderPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  // CBasePin does not derive from IAsyncReader, so the pin answers for it here.
  if (riid == IID_IAsyncReader) return GetInterface(static_cast<IAsyncReader*>(this), ppv);
  return CBasePin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT ScriptedReaderPin::CheckMediaType(const CMediaType* mt) {
  return mt && mt->majortype == MEDIATYPE_Stream ? S_OK : S_FALSE;
}

HRESULT ScriptedReaderPin::GetMediaType(int position, CMediaType* mt) {
  if (position != 0) return VFW_S_NO_MORE_ITEMS;
  *mt = CMediaType(MEDIATYPE_Stream);
  return S_OK;
}

HRESULT ScriptedReaderPin::RequestAllocator(IMemAllocator* preferred, ALLOCATOR_PROPERTIES* props,
                                            IMemAllocator** actual) {
  if (!preferred || !props || !actual) return E_POINTER;
  ALLOCATOR_PROPERTIES want = *props, got{};
  // The input pin's default properties ask for alignment 0, which the sequential allocator refuses
  // with VFW_E_BADALIGN, so at least 1 is requested.
  want.cbAlign = std::max<LONG>(want.cbAlign, 1);
  HRESULT hr = preferred->SetProperties(&want, &got);
  if (FAILED(hr)) return hr;
  *actual = preferred;
  // The reference on the returned allocator belongs to the caller.
  preferred->AddRef();
  return S_OK;
}

HRESULT ScriptedReaderPin::SyncRead(LONGLONG position, LONG length, BYTE* buffer) {
  const LONGLONG visible = source_->visible;
  if (position < 0 || length < 0) return E_INVALIDARG;
  // With 100 bytes visible, a read of 16 at 90 copies 10 and returns S_FALSE; at 120 the
  // difference of -20 is clamped to 0 and nothing is copied.
  const LONGLONG n = std::clamp<LONGLONG>(visible - position, 0, length);
  if (n > 0) std::memcpy(buffer, source_->bytes_.data() + position, size_t(n));
  return n == length ? S_OK : S_FALSE;
}

HRESULT ScriptedReaderPin::SyncReadAligned(IMediaSample* sample) {
  REFERENCE_TIME start = 0, stop = 0;
  sample->GetTime(&start, &stop);
  // Sample times carry byte positions times 10,000,000, as IAsyncReader defines: a start of
  // 655,360,000,000 is byte 65536.
  const LONGLONG position = start / 10'000'000;
  const int reads = ++source_->alignedReads;
  // The comparison is strict: with resizeAfterReads at 2, the third read is the first to see the
  // new length. The new length is capped at the real size, so no read leaves the vector.
  if (source_->resizeAfterReads >= 0 && reads > source_->resizeAfterReads)
    source_->visible = std::min<LONGLONG>(source_->resizeTo, LONGLONG(source_->bytes_.size()));
  // Only the start position counts: a read that begins below failAt succeeds even if it runs
  // across it. Failed reads are already in alignedReads but do not move readEnd.
  if (source_->failAt >= 0 && position >= source_->failAt) return source_->failure;
  BYTE* data = nullptr;
  sample->GetPointer(&data);
  const LONG want = std::min<LONG>(sample->GetSize(), LONG((stop - start) / 10'000'000));
  const LONGLONG n = std::clamp<LONGLONG>(source_->visible - position, 0, want);
  if (n > 0) std::memcpy(data, source_->bytes_.data() + position, size_t(n));
  sample->SetActualDataLength(LONG(n));
  LONGLONG end = source_->readEnd;
  // Raises readEnd to the maximum without a lock. A failed exchange reloads `end`, so the loop
  // stops once the stored value reaches at least this far.
  while (position + n > end && !source_->readEnd.compare_exchange_weak(end, position + n)) {
  }
  return n == want ? S_OK : S_FALSE;
}

HRESULT ScriptedReaderPin::Length(LONGLONG* total, LONGLONG* available) {
  *total = *available = source_->visible;
  return S_OK;
}

ScriptedSource::ScriptedSource(std::vector<uint8_t> bytes)
    : CBaseFilter("ScriptedSource", nullptr, &lock_, kScriptedSourceClsid),
      visible(LONGLONG(bytes.size())),
      bytes_(std::move(bytes)),
      pin_(this, &lock_) {}

ScriptedSource* ScriptedSource::Create(std::vector<uint8_t> bytes) {
  auto* source = new ScriptedSource(std::move(bytes));
  // The reference handed to the caller, who has to release it; the tests attach it to a ComPtr.
  source->NonDelegatingAddRef();
  return source;
}

}  // namespace mp4demux::testing
