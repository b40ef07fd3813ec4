#pragma once
// 'mdia': the media header, the handler and the media information.

#include "mp4demux/boxes/mp4_container_atom.h"
#include "mp4demux/boxes/mp4_handler_reference_atom.h"
#include "mp4demux/boxes/mp4_media_header_atom.h"
#include "mp4demux/boxes/mp4_media_information_atom.h"

namespace mp4demux {

class CMP4MediaAtom : public CMP4ContainerAtom {
 public:
  CMP4MediaAtom() : CMP4ContainerAtom(FourCC("mdia")) {}
  explicit CMP4MediaAtom(const CMP4BaseAtom& header) : CMP4ContainerAtom(header) {}
  HRESULT CreateChild(uint32_t type) override;
  CMP4MediaHeaderAtom* GetMediaHeader() const { return mdhd_; }
  CMP4HandlerReferenceAtom* GetHandler() const { return hdlr_; }
  CMP4MediaInformationAtom* GetMediaInformation() const { return minf_; }

 protected:
  void ListNewChildren() override;

 private:
  CMP4MediaHeaderAtom* mdhd_ = nullptr;
  CMP4HandlerReferenceAtom* hdlr_ = nullptr;
  CMP4MediaInformationAtom* minf_ = nullptr;
};

}  // namespace mp4demux
