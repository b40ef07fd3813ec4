#pragma once
// The input pin's allocator, which is at the same time the byte ring the
// sample delivery cuts its samples from.
//
// Its buffers lie back to back in one block and are handed out strictly in
// address order, wrapping from the last to the first, so consecutive reads
// of the file sit one behind the other and the bytes not yet used form one
// contiguous run. A sample that spans several reads is therefore delivered
// without a copy. When the run reaches the end of the block its tail moves
// to the start of the block and reading goes on right behind it.
//
// Every buffer in the run keeps one reference of the ring; a buffer that
// downstream still holds (through a sample wrapping its bytes) holds the
// reader back, which is the demultiplexer's flow control.

#include <cstdint>
#include <vector>

#include "mp4demux/output/mp4_ring_samples.h"
#include "platform/dshow/allocator.h"

namespace mp4demux {

class CSequentialAllocator : public CMemAllocator, public IMP4RingSamples {
 public:
  // A new allocator with one reference (its non-delegating count).
  static CSequentialAllocator* Create();

  HRESULT SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override;
  // The buffer that follows the previous one; waits while it is in use.
  HRESULT GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop, DWORD flags) override;
  HRESULT ReleaseBuffer(IMediaSample* sample) override;

  // The run of bytes not yet used: a filled buffer joins it. The bytes are
  // taken to follow the run (the reader fills the buffers in order).
  void AddBytes(IMediaSample* sample);
  // The first byte of the run and its length.
  BYTE* GetPending(uint32_t* count);
  // Drops `n` bytes from the front of the run, giving back the buffers
  // left behind; moves the run to the block's start when it ends at the
  // block's end.
  void ConsumeBytes(uint32_t n);
  void ConsumeAll();
  // The buffer's sample holding `address`, with a reference for the
  // caller (null outside the block).
  IMediaSample* SampleAt(const uint8_t* address) override;

  // The longest run the ring can always hold: a longer sample could never
  // lie in it whole.
  uint64_t LongestRun();

 protected:
  CSequentialAllocator();
  HRESULT Alloc() override;
  void Free() override;

 private:
  LONG IndexOf(const BYTE* address) const;  // under m_Lock
  // Waits for the buffer at `index` to come back and takes it (count 1).
  HRESULT TakeBufferLocked(std::unique_lock<std::mutex>& lock, LONG index, CMediaSample** sample);
  void Compact();

  BYTE* base_ = nullptr;                 // the lowest buffer
  std::vector<CMediaSample*> table_;     // by index
  std::vector<bool> held_;               // the ring holds a reference
  LONG next_ = 0;                        // index GetBuffer hands out next
  BYTE* read_ = nullptr;                 // first byte of the run
  uint32_t pending_ = 0;
};

}  // namespace mp4demux
