#pragma once
// 'stco' (32-bit) and 'co64' (64-bit): the file offset of every chunk.

#include <vector>

#include "mp4demux/boxes/mp4_base_atom.h"

namespace mp4demux {

class CMP4ChunkOffsetAtom : public CMP4FullAtom {
 public:
  CMP4ChunkOffsetAtom() : CMP4FullAtom(FourCC("stco")) {}
  explicit CMP4ChunkOffsetAtom(const CMP4BaseAtom& header) : CMP4FullAtom(header) {}
  HRESULT Read(CMP4BaseStream& stream) override;

  // The offset of chunk (from 1); E_FAIL for a chunk the table lacks.
  HRESULT GetChunkOffset(uint64_t chunk, uint64_t* offset) const;
  uint32_t GetEntryCount() const { return static_cast<uint32_t>(offsets_.size()); }
  void AddOffset(uint64_t offset) { offsets_.push_back(offset); }

 protected:
  uint64_t PayloadSize() override { return 8 + (type_ == FourCC("co64") ? 8 : 4) * offsets_.size(); }
  HRESULT WritePayload(CMP4BaseStream& s) override;

 private:
  std::vector<uint64_t> offsets_;
};

}  // namespace mp4demux
