/*
 * Makes samples over demultiplexed bytes in two ways. Wrap asks the ring for the buffer holding
 * the first byte and lays a sample over the bytes where they are; CHeapSample::Create copies them
 * into storage the sample owns. Both hand the caller one reference on success and leave a null
 * pointer on failure.
 */
#include "mp4demux/output/mp4_sub_allocator.h"

#include <new>
#include <vector>

#include "platform/com/com_ptr.h"

namespace mp4demux {
namespace {

// Bytes of a ring buffer, holding that buffer and the allocator that made
// the wrapper until its last release, when it deletes itself.
class CRingWrapperSample final : public CMediaSample {
 public:
  CRingWrapperSample(IMediaSample* ringBuffer, IUnknown* allocator, const uint8_t* data, uint32_t size, HRESULT* phr)
      : CMediaSample("MP4 ring sample", nullptr, phr), ringBuffer_(ringBuffer), allocator_(allocator) {
    // The base class takes a writable pointer; the bytes stay read-only by the agreement made in
    // DecideAllocator.
    SetPointer(const_cast<BYTE*>(data), static_cast<LONG>(size));
  }

 private:
  ComPtr<IMediaSample> ringBuffer_;
  ComPtr<IUnknown> allocator_;
};

}  // namespace

CSubAllocator::CSubAllocator(IMP4RingSamples* ring, HRESULT* phr)
    : CBaseAllocator("CSubAllocator", nullptr, phr), ring_(ring) {}

HRESULT CSubAllocator::Wrap(const uint8_t* data, uint32_t size, IMediaSample** sample) {
  if (!sample) return E_POINTER;
  *sample = nullptr;
  // Sample lengths are signed 32-bit, so sizes above 2,147,483,647 are refused before the cast.
  if (!ring_ || size > static_cast<uint32_t>(INT32_MAX)) return E_FAIL;
  ComPtr<IMediaSample> buffer;
  // SampleAt already counts a reference for us; Attach takes it over without adding a second,
  // which would keep the buffer from ever returning to the ring.
  buffer.Attach(ring_->SampleAt(data));
  if (!buffer) return E_FAIL;
  HRESULT hr = S_OK;
  auto* wrapper = new (std::nothrow)
      CRingWrapperSample(buffer.Get(), static_cast<IMemAllocator*>(this), data, size, &hr);
  if (!wrapper) return E_OUTOFMEMORY;  // a free-standing sample starts with our reference
  if (FAILED(hr)) {
    wrapper->Release();
    return hr;
  }
  *sample = wrapper;
  return S_OK;
}

CHeapSample::CHeapSample(const uint8_t* data, uint32_t size, HRESULT* phr)
    : CMediaSample("MP4 copied sample", nullptr, phr), bytes_(data, data + size) {
  SetPointer(bytes_.data(), static_cast<LONG>(bytes_.size()));
}

HRESULT CHeapSample::Create(const uint8_t* data, uint32_t size, IMediaSample** sample) {
  if (!sample) return E_POINTER;
  *sample = nullptr;
  if (size > static_cast<uint32_t>(INT32_MAX)) return E_INVALIDARG;
  HRESULT hr = S_OK;
  CHeapSample* copy = nullptr;
  // The byte vector allocates inside the constructor and throws on failure, which a nothrow new
  // would not catch.
  try {
    copy = new CHeapSample(data, size, &hr);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (FAILED(hr)) {
    copy->Release();
    return hr;
  }
  *sample = copy;
  return S_OK;
}

}  // namespace mp4demux
