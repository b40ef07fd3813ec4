/*
 * Reads and writes the chunk offset table, keeping each offset as 64 bits in memory whichever
 * width the box type stores.
 */
#include "mp4demux/boxes/mp4_chunk_offset_atom.h"

namespace mp4demux {

HRESULT CMP4ChunkOffsetAtom::Read(CMP4BaseStream& s) {
  uint32_t count = 0;
  HRESULT hr = ReadVersionAndFlags(s);
  if (SUCCEEDED(hr)) hr = Get32(s, count);
  if (FAILED(hr)) return E_FAIL;
  if (type_ == FourCC("co64")) {
    hr = GetTable(s, count, offsets_);
  } else {
    // The 32-bit entries are read at their own width and then widened, so lookups deal with one
    // table.
    std::vector<uint32_t> narrow;
    hr = GetTable(s, count, narrow);
    offsets_.assign(narrow.begin(), narrow.end());
  }
  return FAILED(hr) ? E_FAIL : CheckComplete();
}

HRESULT CMP4ChunkOffsetAtom::GetChunkOffset(uint64_t chunk, uint64_t* offset) const {
  *offset = 0;
  // Chunk numbers start at 1: chunk 1 is offsets_[0], and 0 would wrap the index.
  if (chunk == 0 || chunk > offsets_.size()) return E_FAIL;
  *offset = offsets_[chunk - 1];
  return S_OK;
}

HRESULT CMP4ChunkOffsetAtom::WritePayload(CMP4BaseStream& s) {
  HRESULT hr = WriteVersionAndFlags(s);
  if (SUCCEEDED(hr)) hr = s.Write32(static_cast<uint32_t>(offsets_.size()));
  const bool wide = type_ == FourCC("co64");
  for (uint64_t v : offsets_)
    if (SUCCEEDED(hr)) hr = wide ? s.Write64(v) : s.Write32(static_cast<uint32_t>(v));
  return hr;
}

}  // namespace mp4demux
