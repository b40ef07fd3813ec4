#pragma once
// The allocator an output pin hands downstream: it owns no memory. Its
// samples are made on demand over bytes of the input ring, each holding
// the ring buffer its bytes start in (and this allocator) until downstream
// releases it, so samples reach downstream without a copy.

#include <cstdint>
#include <vector>

#include "mp4demux/output/mp4_ring_samples.h"
#include "platform/dshow/allocator.h"

namespace mp4demux {

class CSubAllocator final : public CBaseAllocator {
 public:
  CSubAllocator(IMP4RingSamples* ring, HRESULT* phr);

  // Downstream gets samples from the pin, never from here.
  HRESULT GetBuffer(IMediaSample** sample, REFERENCE_TIME*, REFERENCE_TIME*, DWORD) override {
    if (sample) *sample = nullptr;
    return E_NOTIMPL;
  }

  // A sample over `data`, which must lie in the ring; E_FAIL when it does
  // not (the caller then copies).
  HRESULT Wrap(const uint8_t* data, uint32_t size, IMediaSample** sample);

 protected:
  HRESULT Alloc() override { return S_OK; }
  void Free() override {}

 private:
  IMP4RingSamples* ring_;
};

// A sample that owns a copy of its bytes, for what must outlive the call
// that handed it over and fits no buffer of the pin's own allocator.
class CHeapSample final : public CMediaSample {
 public:
  static HRESULT Create(const uint8_t* data, uint32_t size, IMediaSample** sample);

 private:
  CHeapSample(const uint8_t* data, uint32_t size, HRESULT* phr);
  std::vector<BYTE> bytes_;
};

}  // namespace mp4demux
