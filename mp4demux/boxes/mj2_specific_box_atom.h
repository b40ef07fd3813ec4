#pragma once
// 'jp2h' of a Motion JPEG 2000 sample entry and its 'ihdr' image header
// (ISO/IEC 15444-1): picture size, components and bit depth.

#include <memory>

#include "mp4demux/boxes/mp4_base_atom.h"

namespace mp4demux {

class CMJ2ImageHeaderAtom : public CMP4BaseAtom {
 public:
  explicit CMJ2ImageHeaderAtom(const CMP4BaseAtom& header) : CMP4BaseAtom(header) {}
  HRESULT Read(CMP4BaseStream& stream) override;

  uint32_t height = 0;
  uint32_t width = 0;
  uint16_t componentCount = 0;
  uint8_t bitsPerComponent = 0;
  uint8_t compressionType = 0;
  uint8_t colourspaceUnknown = 0;
  uint8_t intellectualProperty = 0;

 protected:
  uint64_t PayloadSize() override { return 14; }
  HRESULT WritePayload(CMP4BaseStream& s) override;
};

class CMJ2SpecificBoxAtom : public CMP4BaseAtom {
 public:
  explicit CMJ2SpecificBoxAtom(const CMP4BaseAtom& header) : CMP4BaseAtom(header) {}
  HRESULT Read(CMP4BaseStream& stream) override;
  const CMJ2ImageHeaderAtom* GetImageHeader() const { return imageHeader_.get(); }

 protected:
  // Writes its header only.
  uint64_t PayloadSize() override { return 0; }

 private:
  std::unique_ptr<CMJ2ImageHeaderAtom> imageHeader_;
};

}  // namespace mp4demux
