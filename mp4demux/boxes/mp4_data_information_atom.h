/*
 * A container that knows one child kind, dref, and keeps a typed pointer to it.
 */
#pragma once
// 'dinf': holds the data reference.

#include "mp4demux/boxes/mp4_container_atom.h"
#include "mp4demux/boxes/mp4_data_reference_atom.h"

namespace mp4demux {

class CMP4DataInformationAtom : public CMP4ContainerAtom {
 public:
  CMP4DataInformationAtom() : CMP4ContainerAtom(FourCC("dinf")) {}
  explicit CMP4DataInformationAtom(const CMP4BaseAtom& header) : CMP4ContainerAtom(header) {}
  HRESULT CreateChild(uint32_t type) override;
  CMP4DataReferenceAtom* GetDataReference() const { return dref_; }

 protected:
  void ListNewChildren() override;

 private:
  // Owned by children_; null until a dref is read or made. A second dref would replace it.
  CMP4DataReferenceAtom* dref_ = nullptr;
};

}  // namespace mp4demux
