#pragma once
// 'minf': the media-type header, the data information and the sample table.
// The sample descriptions learn their media kind from the media-type header,
// whichever of it and the sample table comes first.

#include "mp4demux/boxes/mp4_container_atom.h"
#include "mp4demux/boxes/mp4_data_information_atom.h"
#include "mp4demux/boxes/mp4_media_information_header_atom.h"
#include "mp4demux/boxes/mp4_sample_table_atom.h"

namespace mp4demux {

class CMP4MediaInformationAtom : public CMP4ContainerAtom {
 public:
  CMP4MediaInformationAtom() : CMP4ContainerAtom(FourCC("minf")) {}
  explicit CMP4MediaInformationAtom(const CMP4BaseAtom& header) : CMP4ContainerAtom(header) {}
  HRESULT CreateChild(uint32_t type) override;
  CMP4MediaInformationHeaderAtom* GetMediaHeader() const { return mediaHeader_; }
  CMP4SampleTableAtom* GetSampleTable() const { return stbl_; }
  CMP4DataInformationAtom* GetDataInformation() const { return dinf_; }

 protected:
  void ListNewChildren() override;

 private:
  CMP4MediaInformationHeaderAtom* mediaHeader_ = nullptr;
  CMP4SampleTableAtom* stbl_ = nullptr;
  CMP4DataInformationAtom* dinf_ = nullptr;
};

}  // namespace mp4demux
