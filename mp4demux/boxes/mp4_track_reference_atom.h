#pragma once
// 'tref': references to other tracks; the 'mpod' and 'sync' kinds are kept.

#include "mp4demux/boxes/mp4_container_atom.h"
#include <list>

#include "mp4demux/boxes/mp4_track_reference_type_atom.h"

namespace mp4demux {

class CMP4TrackReferenceAtom : public CMP4ContainerAtom {
 public:
  CMP4TrackReferenceAtom() : CMP4ContainerAtom(FourCC("tref")) {}
  explicit CMP4TrackReferenceAtom(const CMP4BaseAtom& header) : CMP4ContainerAtom(header) {}
  HRESULT CreateChild(uint32_t type) override;
  const std::list<CMP4TrackReferenceTypeAtom*>& GetReferences() const { return references_; }

 protected:
  void ListNewChildren() override;

 private:
  std::list<CMP4TrackReferenceTypeAtom*> references_;
};

}  // namespace mp4demux
