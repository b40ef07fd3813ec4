#pragma once
// 'vmhd', 'smhd' and 'nmhd': the media-type header of 'minf', whose type
// tells the sample descriptions what kind of media they describe.

#include "mp4demux/boxes/mp4_base_atom.h"

namespace mp4demux {

class CMP4MediaInformationHeaderAtom : public CMP4FullAtom {
 public:
  CMP4MediaInformationHeaderAtom() : CMP4FullAtom(FourCC("vmhd"), 0, 1) {}
  explicit CMP4MediaInformationHeaderAtom(const CMP4BaseAtom& header) : CMP4FullAtom(header) {}
  HRESULT Read(CMP4BaseStream& stream) override;

  // 'vide', 'soun' or 'odsm' for 'vmhd', 'smhd' and 'nmhd'.
  uint32_t GetMediaKind() const;

 protected:
  uint64_t PayloadSize() override { return 4 + FieldBytes(); }
  HRESULT WritePayload(CMP4BaseStream& s) override;

 private:
  uint32_t FieldBytes() const;
  uint8_t fields_[8] = {};
};

}  // namespace mp4demux
