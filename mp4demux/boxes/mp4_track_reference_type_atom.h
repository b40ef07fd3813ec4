#pragma once
// 'mpod' and 'sync' inside 'tref': the IDs of the tracks referred to.

#include <list>

#include "mp4demux/boxes/mp4_base_atom.h"

namespace mp4demux {

class CMP4TrackReferenceTypeAtom : public CMP4BaseAtom {
 public:
  CMP4TrackReferenceTypeAtom() : CMP4BaseAtom(FourCC("mpod")) {}
  explicit CMP4TrackReferenceTypeAtom(const CMP4BaseAtom& header) : CMP4BaseAtom(header) {}
  HRESULT Read(CMP4BaseStream& stream) override;

  const std::list<uint32_t>& GetTrackIDs() const { return trackIDs_; }
  void AddTrackID(uint32_t id) { trackIDs_.push_back(id); }

 protected:
  uint64_t PayloadSize() override { return 4 * trackIDs_.size(); }
  HRESULT WritePayload(CMP4BaseStream& s) override;

 private:
  std::list<uint32_t> trackIDs_;
};

}  // namespace mp4demux
