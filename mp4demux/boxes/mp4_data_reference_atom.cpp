/*
 * Reads and writes a counted list of entry boxes, each with its own header and parsed by
 * CMP4DEAtom.
 */
#include "mp4demux/boxes/mp4_data_reference_atom.h"

namespace mp4demux {

CMP4DataReferenceAtom::CMP4DataReferenceAtom() : CMP4FullAtom(FourCC("dref")) {
  // Only a new box starts with this entry; the header constructor leaves the list empty for Read
  // to fill.
  entries_.push_back(std::make_unique<CMP4DEAtom>());
}

HRESULT CMP4DataReferenceAtom::Read(CMP4BaseStream& s) {
  uint32_t count = 0;
  HRESULT hr = ReadVersionAndFlags(s);
  if (SUCCEEDED(hr)) hr = Get32(s, count);
  // Every entry takes at least a full box header.
  if (FAILED(hr) || count > Left() / 12) return E_FAIL;
  for (uint32_t i = 0; i < count; ++i) {
    CMP4BaseAtom header;
    if (FAILED(header.Read(s)) || header.GetEffectiveSize() > Left()) return E_FAIL;
    auto entry = std::make_unique<CMP4DEAtom>(header);
    if (FAILED(entry->Read(s))) return E_FAIL;
    // The entry counted its bytes in its own object, so they are added here to keep Left() right
    // for the next entry.
    bytesRead_ += header.GetEffectiveSize();
    entries_.push_back(std::move(entry));
  }
  return CheckComplete();
}

uint64_t CMP4DataReferenceAtom::PayloadSize() {
  // Version and flags take 4 bytes and the entry count another 4.
  uint64_t total = 8;
  for (const auto& e : entries_) total += e->CalcSize();
  return total;
}

HRESULT CMP4DataReferenceAtom::WritePayload(CMP4BaseStream& s) {
  HRESULT hr = WriteVersionAndFlags(s);
  if (SUCCEEDED(hr)) hr = s.Write32(static_cast<uint32_t>(entries_.size()));
  for (const auto& e : entries_)
    if (SUCCEEDED(hr)) hr = e->Write(s);
  return hr;
}

}  // namespace mp4demux
