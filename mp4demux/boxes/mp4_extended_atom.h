#pragma once
// 'uuid': a box of a user-defined kind. Reading steps over its payload;
// nothing of it is kept.

#include "mp4demux/boxes/mp4_base_atom.h"

namespace mp4demux {

class CMP4ExtendedAtom : public CMP4BaseAtom {
 public:
  CMP4ExtendedAtom() : CMP4BaseAtom(FourCC("uuid")) {}
  explicit CMP4ExtendedAtom(const CMP4BaseAtom& header) : CMP4BaseAtom(header) {}
  HRESULT Read(CMP4BaseStream& stream) override;
};

}  // namespace mp4demux
