/*
 * Lends out media samples whose heap buffers can be exchanged with a video frame's instead of
 * being copied. Alloc builds the samples and puts them on the base class's free list, while
 * samples_ keeps the owning list. GiveTo recognises a sample of this allocator, lets the frame
 * take its buffer and points the sample at the one it got in return.
 */
#include "mainprog/backend/render/picture_allocator.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>

#include "platform/dshow/errors.h"

namespace {

// As much as CMemAllocator lends out at most; a broken request gets
// E_OUTOFMEMORY rather than an attempt.
constexpr uint64_t kMaxAllocatorBytes = uint64_t(1) << 38;

}  // namespace

class CPictureAllocator::Sample : public CMediaSample {
 public:
  Sample(CPictureAllocator* allocator, std::unique_ptr<uint8_t[]> bytes, LONG size)
      : CMediaSample("CPictureAllocator sample", allocator, nullptr, bytes.get(), size), bytes_(std::move(bytes)) {}

  std::unique_ptr<uint8_t[]>& Bytes() { return bytes_; }
  // After the buffer changed places with another of the same size.
  void PointAtBytes() { m_pBuffer = bytes_.get(); }

 private:
  std::unique_ptr<uint8_t[]> bytes_;
};

CPictureAllocator::CPictureAllocator() : CBaseAllocator("CPictureAllocator", nullptr, nullptr) {}

CPictureAllocator::~CPictureAllocator() {
  std::lock_guard lock(m_Lock);
  FreeSamplesLocked();
}

CPictureAllocator* CPictureAllocator::Create() {
  auto* allocator = new (std::nothrow) CPictureAllocator;
  // The caller receives one reference and has to release it; null means no memory.
  if (allocator) allocator->NonDelegatingAddRef();
  return allocator;
}

HRESULT CPictureAllocator::AdjustProperties(ALLOCATOR_PROPERTIES* props) {
  // Samples point at the very start of their buffer, which leaves no room for a prefix.
  if (props->cbPrefix != 0) return E_INVALIDARG;
  // Plain new guarantees no more than this alignment; where it is 16, a request for 32 is refused.
  if (size_t(props->cbAlign) > alignof(std::max_align_t)) return VFW_E_BADALIGN;
  return S_OK;
}

HRESULT CPictureAllocator::Alloc() {
  HRESULT hr = CBaseAllocator::Alloc();
  if (FAILED(hr)) return hr;
  // S_FALSE means unchanged properties, but after Free there are no samples to reuse and they must
  // be built again.
  if (hr == S_FALSE && !samples_.empty()) return S_FALSE;
  // Divides rather than multiplies, so the test cannot overflow: 256 buffers may have up to 2^30
  // bytes each.
  if (uint64_t(m_lSize) > kMaxAllocatorBytes / uint64_t(m_lCount)) return E_OUTOFMEMORY;
  FreeSamplesLocked();
  for (LONG i = 0; i < m_lCount; ++i) {
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[size_t(m_lSize)]);
    Sample* sample = bytes ? new (std::nothrow) Sample(this, std::move(bytes), m_lSize) : nullptr;
    if (!sample) {
      // Drops the samples already built, so a failure leaves an empty allocator, not a partial
      // one.
      FreeSamplesLocked();
      return E_OUTOFMEMORY;
    }
    samples_.push_back(sample);
    m_lFree.push_back(sample);
    ++m_lAllocated;
  }
  m_bChanged = false;
  return S_OK;
}

void CPictureAllocator::Free() { FreeSamplesLocked(); }

void CPictureAllocator::FreeSamplesLocked() {
  // Called only when every sample is back.
  for (Sample* s : samples_) delete s;
  samples_.clear();
  m_lFree.clear();
  m_lAllocated = 0;
}

bool CPictureAllocator::GiveTo(IMediaSample* sample, CQuorvelVideoSample& frame) {
  std::lock_guard lock(m_Lock);
  // Compared by address only, so a sample from another allocator is refused without being cast to
  // Sample.
  const auto found = std::find_if(samples_.begin(), samples_.end(),
                                  [&](Sample* s) { return static_cast<IMediaSample*>(s) == sample; });
  if (found == samples_.end()) return false;
  Sample& ours = **found;
  if (!frame.TakeBuffer(ours.Bytes(), ours.GetSize(), ours.GetActualDataLength())) return false;
  // Needed after the exchange, or the sample would still hand out the buffer the frame now owns.
  ours.PointAtBytes();
  return true;
}
