#pragma once
// 'stsz': the size of every sample, or one size for all. A track may have
// no samples (an emptied track, or a fragmented file's movie box).

#include <vector>

#include "mp4demux/boxes/mp4_base_atom.h"

namespace mp4demux {

class CMP4SampleSizeAtom : public CMP4FullAtom {
 public:
  CMP4SampleSizeAtom() : CMP4FullAtom(FourCC("stsz")) {}
  explicit CMP4SampleSizeAtom(const CMP4BaseAtom& header) : CMP4FullAtom(header) {}
  HRESULT Read(CMP4BaseStream& stream) override;

  uint32_t GetSampleCount() const { return sampleCount_; }
  uint32_t GetConstantSize() const { return constantSize_; }
  // Sample n's size and its offset from the start of its chunk, whose first
  // sample is first. Walking a chunk in order costs one addition a sample.
  HRESULT GetSampleOffsetAndSize(uint64_t n, uint64_t first, uint64_t* offset, uint32_t* size);
  void AddSize(uint32_t size) {
    sizes_.push_back(size);
    sampleCount_ = static_cast<uint32_t>(sizes_.size());
  }

 protected:
  uint64_t PayloadSize() override { return 12 + (constantSize_ ? 0 : 4 * uint64_t{sampleCount_}); }
  HRESULT WritePayload(CMP4BaseStream& s) override;

 private:
  uint32_t constantSize_ = 0;
  uint32_t sampleCount_ = 0;
  std::vector<uint32_t> sizes_;
  uint64_t cachedFirst_ = 0;
  uint64_t lastComputed_ = 0;
  uint64_t runningOffset_ = 0;
};

}  // namespace mp4demux
