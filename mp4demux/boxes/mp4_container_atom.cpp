/*
 * Builds, sizes and writes a tree of boxes. For each child, Read publishes the header in
 * currentHeader_ and calls CreateChild, which subclasses override to parse the kinds they know.
 * For a new box InitNew calls the same CreateChild with no current header, so the child is made
 * rather than read.
 */
#include "mp4demux/boxes/mp4_container_atom.h"

#include "mp4demux/boxes/mp4_data_atom.h"

namespace mp4demux {

HRESULT CMP4ContainerAtom::Read(CMP4BaseStream& stream) {
  stream_ = &stream;
  HRESULT result = S_OK;
  while (bytesRead_ < GetEffectiveSize()) {
    CMP4BaseAtom header;
    if (FAILED(header.Read(stream))) {
      result = E_FAIL;
      break;
    }
    const uint64_t childSize = header.GetEffectiveSize();
    if (childSize > Left()) {
      result = E_FAIL;
      break;
    }
    currentHeader_ = &header;
    HRESULT hr = CreateChild(header.GetType());
    // E_NOTIMPL marks an unknown kind, not an error: its payload is skipped so the stream reaches
    // the next header, and it never joins children_.
    if (hr == E_NOTIMPL) hr = ReadUnknownChild();
    // The pointer refers to a local of this pass and must not outlive it.
    currentHeader_ = nullptr;
    if (FAILED(hr)) {
      result = E_FAIL;
      break;
    }
    // The child counted its own bytes, so the container adds the whole child, header included.
    bytesRead_ += childSize;
  }
  currentHeader_ = nullptr;
  return result;
}

HRESULT CMP4ContainerAtom::CreateChild(uint32_t) { return E_NOTIMPL; }

CMP4BaseAtom* CMP4ContainerAtom::FindChild(uint32_t type) const {
  for (const auto& child : children_)
    if (child->GetType() == type) return child.get();
  return nullptr;
}

HRESULT CMP4ContainerAtom::ReadUnknownChild() {
  if (!currentHeader_ || !stream_) return E_FAIL;
  CMP4UnknownAtom unknown(*currentHeader_);
  return unknown.Read(*stream_);
}

HRESULT CMP4ContainerAtom::CreateListedChildren() {
  for (const uint32_t type : newChildTypes_)
    if (FAILED(CreateChild(type))) return E_FAIL;
  return S_OK;
}

HRESULT CMP4ContainerAtom::InitNew() {
  ListNewChildren();
  return CreateListedChildren();
}

uint64_t CMP4ContainerAtom::PayloadSize() {
  uint64_t total = 0;
  for (const auto& child : children_) total += child->CalcSize();
  return total;
}

HRESULT CMP4ContainerAtom::WritePayload(CMP4BaseStream& stream) {
  for (const auto& child : children_)
    if (FAILED(child->Write(stream))) return E_FAIL;
  return S_OK;
}

}  // namespace mp4demux
