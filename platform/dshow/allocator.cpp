/*
 * Implements media samples and the allocators that recycle them. A sample leaves through GetBuffer
 * with one reference and returns when its last Release calls ReleaseBuffer, which resets it and
 * puts it on m_lFree. Properties are set before Commit, which has the derived class build the
 * samples in Alloc. Decommit stops new loans at once, but memory is freed only when m_lFree again
 * holds all m_lAllocated samples. m_Lock guards the list, the properties and the commit flags, and
 * is already held when Alloc, Free and the methods ending in Locked run.
 */
#include "platform/dshow/allocator.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/dshow/errors.h"
#include "platform/dshow/mediatype.h"

// ---- CMediaSample ------------------------------------------------------------

CMediaSample::CMediaSample(const char* name, CBaseAllocator* allocator, HRESULT* phr, BYTE* buffer, LONG length)
    : m_pName(name), m_pBuffer(buffer), m_lActual(length), m_cbBuffer(length), m_pAllocator(allocator) {
  if (phr) *phr = S_OK;
  // A free-standing sample starts with the reference of its creator; one an
  // allocator owns gets its first reference from GetBuffer.
  if (!allocator) m_cRef = 1;
}

CMediaSample::~CMediaSample() { DeleteMediaType(m_pMediaType); }

HRESULT CMediaSample::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IMediaSample || riid == IID_IMediaSample2) {
    *ppv = static_cast<IMediaSample2*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG CMediaSample::AddRef() { return m_cRef.fetch_add(1, std::memory_order_relaxed) + 1; }

ULONG CMediaSample::Release() {
  ULONG left = m_cRef.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) {
    // ReleaseBuffer may delete the sample or let another thread borrow it, so nothing here touches
    // the sample afterwards; the return value was saved in left.
    if (m_pAllocator) m_pAllocator->ReleaseBuffer(this);
    else delete this;
  }
  return left;
}

HRESULT CMediaSample::SetPointer(BYTE* buffer, LONG length) {
  if (length < 0) return E_INVALIDARG;
  if (length > 0 && !buffer) return E_POINTER;
  m_pBuffer = buffer;
  m_cbBuffer = length;
  m_lActual = length;
  return S_OK;
}

HRESULT CMediaSample::GetPointer(BYTE** buffer) {
  if (!buffer) return E_POINTER;
  *buffer = m_pBuffer;
  return S_OK;
}

HRESULT CMediaSample::GetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) {
  if (!(m_dwFlags & AM_SAMPLE_TIMEVALID)) return VFW_E_SAMPLE_TIME_NOT_SET;
  if (!start || !stop) return E_POINTER;
  *start = m_Start;
  // Without a stop time the caller still gets a range that is not empty: a start of 100 yields a
  // stop of 101, with a success code that tells the two cases apart.
  if (m_dwFlags & AM_SAMPLE_STOPVALID) {
    *stop = m_End;
    return S_OK;
  }
  *stop = m_Start + 1;
  return VFW_S_NO_STOP_TIME;
}

// A null start clears both times; a start without a stop also drops any earlier stop, so an old
// end never pairs with a new start.
HRESULT CMediaSample::SetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) {
  if (!start) {
    m_dwFlags &= ~(AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID);
    return S_OK;
  }
  m_Start = *start;
  m_dwFlags |= AM_SAMPLE_TIMEVALID;
  if (stop) {
    m_End = *stop;
    m_dwFlags |= AM_SAMPLE_STOPVALID;
  } else {
    m_dwFlags &= ~AM_SAMPLE_STOPVALID;
  }
  return S_OK;
}

HRESULT CMediaSample::SetActualDataLength(LONG length) {
  if (length < 0 || length > m_cbBuffer) return VFW_E_BUFFER_OVERFLOW;
  m_lActual = length;
  return S_OK;
}

// The caller receives its own copy and must free it. S_FALSE with a null pointer means that the
// sample carries no type change.
HRESULT CMediaSample::GetMediaType(AM_MEDIA_TYPE** mt) {
  if (!mt) return E_POINTER;
  *mt = nullptr;
  if (!(m_dwFlags & AM_SAMPLE_TYPECHANGED) || !m_pMediaType) return S_FALSE;
  *mt = CreateMediaType(m_pMediaType);
  return *mt ? S_OK : E_OUTOFMEMORY;
}

HRESULT CMediaSample::SetMediaType(AM_MEDIA_TYPE* mt) {
  DeleteMediaType(m_pMediaType);
  m_pMediaType = nullptr;
  if (!mt) {
    m_dwFlags &= ~AM_SAMPLE_TYPECHANGED;
    return S_OK;
  }
  m_pMediaType = CreateMediaType(mt);
  if (!m_pMediaType) {
    m_dwFlags &= ~AM_SAMPLE_TYPECHANGED;
    return E_OUTOFMEMORY;
  }
  m_dwFlags |= AM_SAMPLE_TYPECHANGED;
  return S_OK;
}

HRESULT CMediaSample::GetMediaTime(LONGLONG* start, LONGLONG* end) {
  if (!m_bMediaTimeValid) return VFW_E_MEDIA_TIME_NOT_SET;
  if (!start || !end) return E_POINTER;
  *start = m_MediaStart;
  *end = m_MediaEnd;
  return S_OK;
}

// Unlike SetTime, this takes both values or neither: a start without an end is refused and leaves
// the old times in place.
HRESULT CMediaSample::SetMediaTime(LONGLONG* start, LONGLONG* end) {
  if (!start) {
    m_bMediaTimeValid = false;
    return S_OK;
  }
  if (!end) return E_POINTER;
  m_MediaStart = *start;
  m_MediaEnd = *end;
  m_bMediaTimeValid = true;
  return S_OK;
}

HRESULT CMediaSample::GetProperties(DWORD cb, BYTE* properties) {
  if (!properties) return E_POINTER;
  // A larger buffer is accepted, but only the size of the structure is written, and cbData reports
  // that size.
  if (cb < sizeof(AM_SAMPLE2_PROPERTIES)) return E_INVALIDARG;
  AM_SAMPLE2_PROPERTIES p;
  p.cbData = sizeof(AM_SAMPLE2_PROPERTIES);
  p.dwTypeSpecificFlags = m_dwTypeSpecificFlags;
  p.dwSampleFlags = m_dwFlags;
  p.lActual = m_lActual;
  p.tStart = m_Start;
  p.tStop = m_End;
  p.dwStreamId = m_dwStreamId;
  // Lent, not copied as in GetMediaType: the caller must not free it, and it lasts only until the
  // sample's type is replaced or the sample is reset.
  p.pMediaType = (m_dwFlags & AM_SAMPLE_TYPECHANGED) ? m_pMediaType : nullptr;
  p.pbBuffer = m_pBuffer;
  p.cbBuffer = m_cbBuffer;
  std::memcpy(properties, &p, sizeof p);
  return S_OK;
}

HRESULT CMediaSample::SetProperties(DWORD cb, const BYTE* properties) {
  if (!properties) return E_POINTER;
  if (cb < sizeof(AM_SAMPLE2_PROPERTIES)) return E_INVALIDARG;
  AM_SAMPLE2_PROPERTIES p;
  std::memcpy(&p, properties, sizeof p);
  // The buffer belongs to the sample; only what describes its content changes.
  if (p.pbBuffer != m_pBuffer || p.cbBuffer != m_cbBuffer) return E_INVALIDARG;
  // Both checks run before anything is stored, so a refused buffer or length leaves the sample
  // unchanged.
  if (p.lActual < 0 || p.lActual > m_cbBuffer) return VFW_E_BUFFER_OVERFLOW;
  if (p.dwSampleFlags & AM_SAMPLE_TYPECHANGED) {
    HRESULT hr = SetMediaType(p.pMediaType);
    if (FAILED(hr)) return hr;
  } else {
    SetMediaType(nullptr);
  }
  m_dwTypeSpecificFlags = p.dwTypeSpecificFlags;
  m_dwFlags = p.dwSampleFlags | (m_dwFlags & AM_SAMPLE_TYPECHANGED);
  m_lActual = p.lActual;
  m_Start = p.tStart;
  m_End = p.tStop;
  m_dwStreamId = p.dwStreamId;
  return S_OK;
}

// The time values themselves stay, but with the flags cleared GetTime and GetMediaTime no longer
// report them. The actual length returns to the full buffer size.
void CMediaSample::ResetForReuse() {
  m_dwFlags = 0;
  m_dwTypeSpecificFlags = 0;
  m_bMediaTimeValid = false;
  m_lActual = m_cbBuffer;
  m_dwStreamId = 0;
  DeleteMediaType(m_pMediaType);
  m_pMediaType = nullptr;
}

// ---- CBaseAllocator ----------------------------------------------------------

CBaseAllocator::CBaseAllocator(const char* name, IUnknown* outer, HRESULT* phr) : CUnknown(name, outer) {
  if (phr) *phr = S_OK;
}

CBaseAllocator::~CBaseAllocator() = default;

HRESULT CBaseAllocator::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (riid == IID_IMemAllocator || riid == IID_IMemAllocatorCallbackTemp)
    return GetInterface(static_cast<IMemAllocatorCallbackTemp*>(this), ppv);
  return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CBaseAllocator::AdjustProperties(ALLOCATOR_PROPERTIES*) { return S_OK; }

HRESULT CBaseAllocator::SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) {
  if (!request || !actual) return E_POINTER;
  // Adjusting a copy keeps the caller's request unchanged, and the allocator keeps its old
  // properties if AdjustProperties fails.
  ALLOCATOR_PROPERTIES props = *request;
  // A power of two shares no bit with the number below it: 16 & 15 is 0, while 12 & 11 is 8 and is
  // refused. Zero is excluded first, since later code divides by the alignment.
  if (props.cbAlign < 1 || (props.cbAlign & (props.cbAlign - 1)) != 0) return VFW_E_BADALIGN;
  std::lock_guard lock(m_Lock);
  if (m_bCommitted) return VFW_E_ALREADY_COMMITTED;
  // The list is shorter than the count while samples are on loan, and those still rely on the old
  // size and memory.
  if (static_cast<LONG>(m_lFree.size()) != m_lAllocated) return VFW_E_BUFFERS_OUTSTANDING;
  HRESULT hr = AdjustProperties(&props);
  if (FAILED(hr)) return hr;
  m_lCount = props.cBuffers;
  m_lSize = props.cbBuffer;
  m_lAlignment = props.cbAlign;
  m_lPrefix = props.cbPrefix;
  // Makes the next Alloc rebuild the buffers even if their number stays the same.
  m_bChanged = true;
  *actual = props;
  return S_OK;
}

HRESULT CBaseAllocator::GetProperties(ALLOCATOR_PROPERTIES* props) {
  if (!props) return E_POINTER;
  std::lock_guard lock(m_Lock);
  props->cBuffers = m_lCount;
  props->cbBuffer = m_lSize;
  props->cbAlign = m_lAlignment;
  props->cbPrefix = m_lPrefix;
  return S_OK;
}

// Holds the checks common to all allocators; a derived Alloc calls it first and builds buffers
// only when it succeeds.
HRESULT CBaseAllocator::Alloc() {
  if (m_lCount < 1 || m_lSize < 1) return VFW_E_SIZENOTSET;
  if (!m_bChanged && m_lAllocated == m_lCount && m_lAllocated > 0) return S_FALSE;
  return S_OK;
}

HRESULT CBaseAllocator::Commit() {
  return GuardedCall([&]() -> HRESULT {
    std::lock_guard lock(m_Lock);
    if (m_bCommitted) return S_OK;
    if (m_bDecommitInProgress) {
      // The buffers still out come back to a committed allocator again:
      // nothing changed.
      m_bDecommitInProgress = false;
      m_bCommitted = true;
      return S_FALSE;
    }
    // m_bCommitted is set only after this succeeds, so GetBuffer never lends from a pool that
    // failed to build.
    HRESULT hr = Alloc();
    if (FAILED(hr)) return hr;
    m_bCommitted = true;
    return hr;
  });
}

HRESULT CBaseAllocator::Decommit() {
  std::lock_guard lock(m_Lock);
  if (!m_bCommitted) return S_OK;
  m_bCommitted = false;
  m_bDecommitInProgress = true;
  // With nothing on loan the memory goes now; otherwise the ReleaseBuffer call for the last sample
  // out frees it.
  FreeIfAllBackLocked();
  // Wakes every waiting GetBuffer, since each must see the cleared flag and return
  // VFW_E_NOT_COMMITTED instead of waiting for a buffer.
  m_FreeChanged.notify_all();
  return S_OK;
}

void CBaseAllocator::FreeIfAllBackLocked() {
  // With 4 samples made and 3 back, nothing happens; the fourth return frees them all. A Commit in
  // between clears the flag and keeps them.
  if (m_bDecommitInProgress && static_cast<LONG>(m_lFree.size()) == m_lAllocated) {
    m_bDecommitInProgress = false;
    Free();
  }
}

HRESULT CBaseAllocator::GetBuffer(IMediaSample** sample, REFERENCE_TIME*, REFERENCE_TIME*, DWORD flags) {
  if (!sample) return E_POINTER;
  *sample = nullptr;
  CMediaSample* taken = nullptr;
  {
    std::unique_lock lock(m_Lock);
    for (;;) {
      // Checked again after each wake-up, because a decommit, another taker or a spurious wake may
      // have come first.
      if (!m_bCommitted) return VFW_E_NOT_COMMITTED;
      if (!m_lFree.empty()) break;
      if (flags & AM_GBF_NOWAIT) return VFW_E_TIMEOUT;
      m_FreeChanged.wait(lock);
    }
    // Taken from the end where ReleaseBuffer appends, so the buffer returned last is reused first.
    taken = m_lFree.back();
    m_lFree.pop_back();
    // A sample on the free list has no holder, so its count can be set outright instead of
    // incremented.
    taken->m_cRef.store(1, std::memory_order_relaxed);
  }
  // Released by ReleaseBuffer when the sample comes back.
  AddRef();
  *sample = taken;
  return S_OK;
}

HRESULT CBaseAllocator::ReleaseBuffer(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  // The cast is unchecked: the sample must be one this allocator lent out.
  auto* ours = static_cast<CMediaSample*>(sample);
  ComPtr<IMemAllocatorNotifyCallbackTemp> notify;
  {
    std::lock_guard lock(m_Lock);
    ours->ResetForReuse();
    m_lFree.push_back(ours);
    // This copy keeps the callback object alive for the call below, even if SetNotify replaces it
    // once the lock is gone.
    notify = m_pNotify;
    FreeIfAllBackLocked();
  }
  // Outside the lock, so that a woken GetBuffer does not run only to wait
  // for it; the callback, too, may well ask for the buffer at once.
  m_FreeChanged.notify_one();
  if (notify) notify->NotifyRelease();
  // Must stay last: it drops the reference taken in GetBuffer and may destroy the allocator, along
  // with its lock and condition variable.
  Release();
  return S_OK;
}

HRESULT CBaseAllocator::SetNotify(IMemAllocatorNotifyCallbackTemp* notify) {
  std::lock_guard lock(m_Lock);
  m_pNotify = notify;
  return S_OK;
}

HRESULT CBaseAllocator::GetFreeCount(LONG* free) {
  if (!free) return E_POINTER;
  std::lock_guard lock(m_Lock);
  *free = static_cast<LONG>(m_lFree.size());
  return S_OK;
}

bool CBaseAllocator::IsCommitted() const {
  std::lock_guard lock(m_Lock);
  return m_bCommitted;
}

// No stream needs this much at once; only a broken request asks for more,
// and it gets E_OUTOFMEMORY rather than an attempt.
constexpr uint64_t kMaxAllocatorBytes = uint64_t(1) << 38;

// ---- CMemAllocator -------------------------------------------------------------

CMemAllocator::CMemAllocator(const char* name, IUnknown* outer, HRESULT* phr) : CBaseAllocator(name, outer, phr) {}

CMemAllocator::~CMemAllocator() {
  // Samples on loan hold references to the allocator, so by now every one is back in m_lFree. The
  // work is done here because the base destructor could no longer reach this class's Free.
  std::lock_guard lock(m_Lock);
  FreeSamplesLocked();
}

HRESULT CMemAllocator::Create(IMemAllocator** out) {
  return GuardedCall([&]() -> HRESULT {
    if (!out) return E_POINTER;
    auto* allocator = new CMemAllocator("CMemAllocator", nullptr, nullptr);
    return allocator->NonDelegatingQueryInterface(IID_IMemAllocator, reinterpret_cast<void**>(out)) == S_OK
               ? S_OK
               : E_UNEXPECTED;
  });
}

HRESULT CMemAllocator::AdjustProperties(ALLOCATOR_PROPERTIES* props) {
  // Each buffer starts on the alignment after its prefix.
  if (props->cbBuffer > 0 && props->cbPrefix >= 0) {
    // Computed in 64 bits so that the sum cannot overflow a LONG. With prefix 4, size 100 and
    // alignment 16, 104 rounds up to 112 and the size becomes 108.
    int64_t whole = int64_t(props->cbPrefix) + props->cbBuffer;
    int64_t rounded = (whole + props->cbAlign - 1) / props->cbAlign * props->cbAlign;
    if (rounded - props->cbPrefix > std::numeric_limits<LONG>::max()) return E_OUTOFMEMORY;
    props->cbBuffer = static_cast<LONG>(rounded - props->cbPrefix);
  }
  return S_OK;
}

HRESULT CMemAllocator::Alloc() {
  HRESULT hr = CBaseAllocator::Alloc();
  if (FAILED(hr)) return hr;
  if (hr == S_FALSE && m_pBuffer) return S_FALSE;
  // Must precede the cast below, which would turn a negative prefix into a huge unsigned number.
  if (m_lPrefix < 0) return E_INVALIDARG;
  const uint64_t per = uint64_t(m_lPrefix) + uint64_t(m_lSize);
  const uint64_t count = uint64_t(m_lCount);
  // Dividing the limit instead of multiplying the sizes avoids overflow; count is at least 1, as
  // the base Alloc has checked.
  if (per > kMaxAllocatorBytes / count) return E_OUTOFMEMORY;
  const size_t total = size_t(per * count);
  // Left until the sizes are accepted, so a refused request does not cost the existing buffers.
  FreeSamplesLocked();
  // The extra alignment bytes leave room to shift the first buffer, by at most one byte less than
  // the alignment.
  auto* block = static_cast<BYTE*>(std::malloc(total + size_t(m_lAlignment)));
  if (!block) return E_OUTOFMEMORY;
  m_pBuffer = block;
  m_cbBuffer = total;
  // The first buffer's data sits on the alignment after its prefix; the size
  // rounding keeps every following one there too.
  const uintptr_t firstData = reinterpret_cast<uintptr_t>(block) + size_t(m_lPrefix);
  // For a block at 1024 with prefix 4 and alignment 16, firstData is 1028 and alignedData 1040, so
  // everything shifts by 12. With a stride of 112 the next data starts at 1152, again a multiple
  // of 16.
  const uintptr_t alignedData = (firstData + m_lAlignment - 1) / m_lAlignment * m_lAlignment;
  BYTE* aligned = block + (alignedData - firstData);
  m_lFree.reserve(m_lCount);
  for (LONG i = 0; i < m_lCount; ++i) {
    m_lFree.push_back(new CMediaSample("CMemAllocator sample", this, nullptr,
                                       aligned + size_t(i) * per + m_lPrefix, m_lSize));
    // Counted one by one, so if creating a sample throws, m_lAllocated still matches the list and
    // the next Alloc starts over.
    ++m_lAllocated;
  }
  m_bChanged = false;
  return S_OK;
}

void CMemAllocator::Free() { FreeSamplesLocked(); }

// Deletes only the samples in the list, so all of them must be back. It also works before the
// first allocation, when the list is empty and the block is null.
void CMemAllocator::FreeSamplesLocked() {
  for (CMediaSample* s : m_lFree) delete s;
  m_lFree.clear();
  m_lAllocated = 0;
  std::free(m_pBuffer);
  m_pBuffer = nullptr;
  m_cbBuffer = 0;
}
