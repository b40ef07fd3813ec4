#pragma once
// Listens to an MPEG-1/2 video stream and makes one element per header;
// sequence headers and extensions, groups of pictures, picture headers and
// coding extensions are listed as records (element_record.h), a sequence
// header or extension repeated unchanged sharing one copy. Groups of
// pictures and pictures are numbered from 0 per stream, for the whole file;
// each element keeps its number.

#include <cstdint>
#include <memory>

#include "analyser/model/based_record.h"
#include "analyser/model/stream_consumer.h"
#include "analyser/model/ves_elements.h"
#include "spl/stream_state_helper.h"

class CVESConsumer : public CStreamConsumer {
 public:
  using CStreamConsumer::CStreamConsumer;
  void Notify(SPL::StreamStateHelper* source) override;

 private:
  // Lists h as a record naming last, made anew when h differs from it.
  template <class Header>
  void EmitShared(element_record::Type type, int64_t position, const Header& h, std::shared_ptr<const Header>& last);

  int64_t gopCounter_ = 0;
  int64_t pictureCounter_ = 0;
  // The last sequence header and extension, shared by their repeats.
  std::shared_ptr<const SPL_VES::VESSeqHdr> seqHdr_;
  std::shared_ptr<const SPL_VES::VESSeqExt> seqExt_;
  based_record::Bases<CVESGopCopy> gopBases_;
  based_record::Bases<CVESPictureHeaderCopy> pictureBases_;
  based_record::Bases<CVESPictureCodingExtCopy> codingExtBases_;
};
