#pragma once
// Configuration boxes whose payload is kept whole and not interpreted:
// 'd263' (H.263 decoder configuration) and 'damr' (AMR decoder
// configuration) of 3GPP files.

#include <vector>

#include "mp4demux/boxes/mp4_base_atom.h"

namespace mp4demux {

class CMP4ConfigPayloadAtom : public CMP4BaseAtom {
 public:
  explicit CMP4ConfigPayloadAtom(const CMP4BaseAtom& header) : CMP4BaseAtom(header) {}
  HRESULT Read(CMP4BaseStream& stream) override;
  const std::vector<uint8_t>& GetPayload() const { return payload_; }

 protected:
  uint64_t PayloadSize() override { return payload_.size(); }
  HRESULT WritePayload(CMP4BaseStream& s) override { return s.WriteBytes(payload_.data(), payload_.size()); }

 private:
  std::vector<uint8_t> payload_;
};

class CH263SpecificBoxAtom : public CMP4ConfigPayloadAtom {
 public:
  using CMP4ConfigPayloadAtom::CMP4ConfigPayloadAtom;
};

class CAMRSpecificBoxAtom : public CMP4ConfigPayloadAtom {
 public:
  using CMP4ConfigPayloadAtom::CMP4ConfigPayloadAtom;
};

}  // namespace mp4demux
