/*
 * A container that knows one child kind, elst, and keeps a typed pointer to it.
 */
#pragma once
// 'edts': holds the edit list.

#include "mp4demux/boxes/mp4_container_atom.h"
#include "mp4demux/boxes/mp4_edit_list_atom.h"

namespace mp4demux {

class CMP4EditAtom : public CMP4ContainerAtom {
 public:
  CMP4EditAtom() : CMP4ContainerAtom(FourCC("edts")) {}
  explicit CMP4EditAtom(const CMP4BaseAtom& header) : CMP4ContainerAtom(header) {}
  HRESULT CreateChild(uint32_t type) override;
  CMP4EditListAtom* GetEditList() const { return elst_; }

 protected:
  void ListNewChildren() override;

 private:
  // Owned by children_; null when no elst was read or made, so callers must check.
  CMP4EditListAtom* elst_ = nullptr;
};

}  // namespace mp4demux
