/*
 * Looks up sample sizes and their offsets within a chunk, from a table or one constant size. A
 * running sum kept between calls makes in-order walks cheap.
 */
#include "mp4demux/boxes/mp4_sample_size_atom.h"

namespace mp4demux {

HRESULT CMP4SampleSizeAtom::Read(CMP4BaseStream& s) {
  HRESULT hr = ReadVersionAndFlags(s);
  if (SUCCEEDED(hr)) hr = Get32(s, constantSize_);
  if (SUCCEEDED(hr)) hr = Get32(s, sampleCount_);
  if (FAILED(hr)) return E_FAIL;
  // A nonzero constant size means that no table follows.
  if (constantSize_ == 0 && FAILED(GetTable(s, sampleCount_, sizes_))) return E_FAIL;
  return CheckComplete();
}

HRESULT CMP4SampleSizeAtom::GetSampleOffsetAndSize(uint64_t n, uint64_t first, uint64_t* offset, uint32_t* size) {
  *offset = 0;
  *size = 0;
  // This check also keeps the table index below in range.
  if (n > sampleCount_ || first == 0 || n < first) return E_FAIL;
  if (constantSize_) {
    *size = constantSize_;
    *offset = (n - first) * constantSize_;
    return S_OK;
  }
  *size = sizes_[n - 1];
  // runningOffset_ is the offset just past lastComputed_. With sizes 10, 20, 30 and first 1,
  // sample 2 gets 10 and leaves 30, which sample 3 then gets.
  if (first == cachedFirst_) {
    if (n == lastComputed_ + 1) {
      *offset = runningOffset_;
      lastComputed_ = n;
      runningOffset_ += *size;
      return S_OK;
    }
    if (n == lastComputed_) {
      *offset = runningOffset_ - *size;
      return S_OK;
    }
  }
  // Any other jump sums again from the chunk's start.
  cachedFirst_ = first;
  runningOffset_ = 0;
  for (uint64_t k = first; k < n; ++k) runningOffset_ += sizes_[k - 1];
  lastComputed_ = n;
  *offset = runningOffset_;
  runningOffset_ += *size;
  return S_OK;
}

HRESULT CMP4SampleSizeAtom::WritePayload(CMP4BaseStream& s) {
  HRESULT hr = WriteVersionAndFlags(s);
  if (SUCCEEDED(hr)) hr = s.Write32(constantSize_);
  if (SUCCEEDED(hr)) hr = s.Write32(sampleCount_);
  if (!constantSize_)
    for (uint32_t v : sizes_)
      if (SUCCEEDED(hr)) hr = s.Write32(v);
  return hr;
}

}  // namespace mp4demux
