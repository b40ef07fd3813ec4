#pragma once
// 'stsc': runs of chunks with the same number of samples. Each entry also
// knows the number of its first sample, so a sample's chunk is found by a
// binary search.

#include <vector>

#include "mp4demux/boxes/mp4_base_atom.h"

namespace mp4demux {

struct MP4SampleToChunkEntry {
  uint32_t firstChunk = 0;
  uint32_t samplesPerChunk = 0;
  uint32_t sampleDescriptionIndex = 0;
  uint64_t firstSample = 0;  // computed
};

class CMP4SampleToChunkAtom : public CMP4FullAtom {
 public:
  CMP4SampleToChunkAtom() : CMP4FullAtom(FourCC("stsc")) {}
  explicit CMP4SampleToChunkAtom(const CMP4BaseAtom& header) : CMP4FullAtom(header) {}
  HRESULT Read(CMP4BaseStream& stream) override;

  // The chunk (from 1) holding sample n, the chunk's first sample and its
  // description index. E_FAIL without entries, for a run with no samples
  // per chunk, and for a chunk number beyond 32 bits.
  HRESULT GetSampleChunkInfo(uint64_t n, uint64_t* chunk, uint64_t* firstSample, uint32_t* descriptionIndex) const;
  const std::vector<MP4SampleToChunkEntry>& GetEntries() const { return entries_; }
  void AddEntry(uint32_t firstChunk, uint32_t samplesPerChunk, uint32_t descriptionIndex);

 protected:
  uint64_t PayloadSize() override { return 8 + 12 * entries_.size(); }
  HRESULT WritePayload(CMP4BaseStream& s) override;

 private:
  std::vector<MP4SampleToChunkEntry> entries_;
};

}  // namespace mp4demux
