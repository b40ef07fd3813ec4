#include "mp4demux/filter/sequential_allocator.h"

#include <algorithm>
#include <cstring>

#include "platform/dshow/errors.h"

namespace mp4demux {

CSequentialAllocator::CSequentialAllocator() : CMemAllocator("CSequential Allocator", nullptr, nullptr) {}

CSequentialAllocator* CSequentialAllocator::Create() {
  auto* allocator = new CSequentialAllocator();
  allocator->NonDelegatingAddRef();
  return allocator;
}

HRESULT CSequentialAllocator::SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) {
  if (!actual) return E_POINTER;
  *actual = {};
  if (!request) return E_POINTER;
  // The buffers must stay whole multiples of the block's granularity apart.
  if (request->cbAlign == 0 || (kAllocationGranularity & (request->cbAlign - 1)) != 0) return VFW_E_BADALIGN;
  return CMemAllocator::SetProperties(request, actual);
}

HRESULT CSequentialAllocator::Alloc() {
  const HRESULT hr = CMemAllocator::Alloc();
  if (FAILED(hr)) return hr;
  if (hr == S_FALSE && base_) return hr;
  table_.clear();
  for (CMediaSample* s : m_lFree) table_.push_back(s);
  auto address = [](CMediaSample* s) {
    BYTE* p = nullptr;
    s->GetPointer(&p);
    return p;
  };
  std::sort(table_.begin(), table_.end(), [&](CMediaSample* a, CMediaSample* b) { return address(a) < address(b); });
  base_ = table_.empty() ? nullptr : address(table_.front());
  held_.assign(table_.size(), false);
  next_ = 0;
  read_ = base_;
  pending_ = 0;
  return hr;
}

void CSequentialAllocator::Free() {
  table_.clear();
  held_.clear();
  base_ = nullptr;
  read_ = nullptr;
  pending_ = 0;
  next_ = 0;
  CMemAllocator::Free();
}

LONG CSequentialAllocator::IndexOf(const BYTE* address) const {
  return static_cast<LONG>((address - base_) / m_lSize);
}

HRESULT CSequentialAllocator::TakeBufferLocked(std::unique_lock<std::mutex>& lock, LONG index, CMediaSample** sample) {
  CMediaSample* wanted = table_[size_t(index)];
  for (;;) {
    if (!m_bCommitted) return VFW_E_NOT_COMMITTED;
    auto it = std::find(m_lFree.begin(), m_lFree.end(), wanted);
    if (it != m_lFree.end()) {
      m_lFree.erase(it);
      break;
    }
    m_FreeChanged.wait(lock);
  }
  // Comes back through ReleaseBuffer, which drops this reference.
  AddRef();
  wanted->AddRef();
  *sample = wanted;
  return S_OK;
}

HRESULT CSequentialAllocator::GetBuffer(IMediaSample** sample, REFERENCE_TIME*, REFERENCE_TIME*, DWORD flags) {
  if (!sample) return E_POINTER;
  *sample = nullptr;
  std::unique_lock lock(m_Lock);
  if (!m_bCommitted || table_.empty()) return VFW_E_NOT_COMMITTED;
  if ((flags & AM_GBF_NOWAIT) &&
      std::find(m_lFree.begin(), m_lFree.end(), table_[size_t(next_)]) == m_lFree.end())
    return VFW_E_TIMEOUT;
  CMediaSample* taken = nullptr;
  const HRESULT hr = TakeBufferLocked(lock, next_, &taken);
  if (FAILED(hr)) return hr;
  if (pending_ == 0) read_ = base_ + size_t(next_) * size_t(m_lSize);
  next_ = (next_ + 1) % m_lAllocated;
  *sample = taken;
  return S_OK;
}

HRESULT CSequentialAllocator::ReleaseBuffer(IMediaSample* sample) {
  // Waiters wait for one particular buffer, so every one of them must look.
  AddRef();
  const HRESULT hr = CMemAllocator::ReleaseBuffer(sample);
  {
    std::lock_guard lock(m_Lock);
    m_FreeChanged.notify_all();
  }
  Release();
  return hr;
}

void CSequentialAllocator::AddBytes(IMediaSample* sample) {
  if (!sample) return;
  const LONG length = sample->GetActualDataLength();
  BYTE* data = nullptr;
  if (length <= 0 || FAILED(sample->GetPointer(&data))) return;
  std::lock_guard lock(m_Lock);
  if (!base_ || data < base_) return;
  const LONG index = IndexOf(data);
  if (index >= static_cast<LONG>(table_.size()) || held_[size_t(index)]) return;
  sample->AddRef();
  held_[size_t(index)] = true;
  if (pending_ == 0) read_ = data;
  pending_ += static_cast<uint32_t>(length);
}

BYTE* CSequentialAllocator::GetPending(uint32_t* count) {
  std::lock_guard lock(m_Lock);
  if (count) *count = pending_;
  return read_;
}

void CSequentialAllocator::ConsumeBytes(uint32_t n) {
  std::vector<CMediaSample*> drop;
  bool compact = false;
  {
    std::lock_guard lock(m_Lock);
    if (!base_) {
      pending_ = 0;
      return;
    }
    const LONG count = static_cast<LONG>(table_.size());
    BYTE* const end = base_ + size_t(count) * size_t(m_lSize);
    n = std::min(n, pending_);
    const LONG first = IndexOf(read_);
    pending_ -= n;
    read_ += n;
    LONG last = IndexOf(read_);
    if (pending_ == 0 && read_ != base_ + size_t(last) * size_t(m_lSize)) {
      // The rest of a used-up buffer is never read: start on the next one.
      ++last;
      read_ = base_ + size_t(last) * size_t(m_lSize);
    }
    for (LONG i = std::max<LONG>(first, 0); i < std::min(last, count); ++i) {
      if (held_[size_t(i)]) {
        held_[size_t(i)] = false;
        drop.push_back(table_[size_t(i)]);
      }
    }
    compact = read_ + pending_ == end;
  }
  // Outside the lock: the last release hands the buffer back through it.
  for (CMediaSample* s : drop) s->Release();
  if (compact) Compact();
}

void CSequentialAllocator::ConsumeAll() {
  uint32_t count = 0;
  GetPending(&count);
  ConsumeBytes(count);
}

void CSequentialAllocator::Compact() {
  std::vector<CMediaSample*> drop;
  {
    std::unique_lock lock(m_Lock);
    if (!base_) return;
    if (pending_ == 0) {
      read_ = base_;
      next_ = 0;
      return;
    }
    const size_t size = size_t(m_lSize);
    const LONG count = static_cast<LONG>(table_.size());
    const LONG k = static_cast<LONG>((pending_ + size - 1) / size);
    const LONG first = IndexOf(read_);
    if (k >= count) {
      // The run fills the whole ring: nothing could be read behind it. The
      // filter passes over samples this long, so only a broken caller gets
      // here; the run is dropped rather than waited on forever.
      for (LONG i = 0; i < count; ++i)
        if (held_[size_t(i)]) {
          held_[size_t(i)] = false;
          drop.push_back(table_[size_t(i)]);
        }
      pending_ = 0;
      read_ = base_;
      next_ = 0;
    } else {
      // Take the first k buffers (those the run already holds stay held).
      std::vector<LONG> taken;
      HRESULT hr = S_OK;
      for (LONG i = 0; i < k && SUCCEEDED(hr); ++i) {
        if (held_[size_t(i)]) continue;
        CMediaSample* s = nullptr;
        hr = TakeBufferLocked(lock, i, &s);
        if (SUCCEEDED(hr)) {
          held_[size_t(i)] = true;
          taken.push_back(i);
        }
      }
      if (FAILED(hr)) {
        // Decommitted while waiting: the run stays where it is.
        for (LONG i : taken) {
          held_[size_t(i)] = false;
          drop.push_back(table_[size_t(i)]);
        }
      } else {
        BYTE* target = base_ + size_t(k) * size - pending_;
        // More than half the ring pending: the two places overlap.
        std::memmove(target, read_, pending_);
        for (LONG i = std::max(first, k); i < count; ++i)
          if (held_[size_t(i)]) {
            held_[size_t(i)] = false;
            drop.push_back(table_[size_t(i)]);
          }
        read_ = target;
        next_ = k;
      }
    }
  }
  for (CMediaSample* s : drop) s->Release();
}

IMediaSample* CSequentialAllocator::SampleAt(const uint8_t* address) {
  std::lock_guard lock(m_Lock);
  if (!base_ || address < base_) return nullptr;
  const LONG index = IndexOf(address);
  if (index >= static_cast<LONG>(table_.size())) return nullptr;
  // Only a buffer that is out (in the run) can be asked for, so this is
  // never the reference that brings a free one back to life.
  table_[size_t(index)]->AddRef();
  return table_[size_t(index)];
}

uint64_t CSequentialAllocator::LongestRun() {
  std::lock_guard lock(m_Lock);
  return table_.empty() ? 0 : uint64_t(table_.size() - 1) * uint64_t(m_lSize);
}

}  // namespace mp4demux
