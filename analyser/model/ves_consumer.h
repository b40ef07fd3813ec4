#pragma once
// Listens to an MPEG-1/2 video stream and makes one element per header;
// picture headers and coding extensions, one per picture, are listed as
// records (element_record.h). Groups of pictures and pictures are numbered
// from 0 per stream, for the whole file; each element keeps its number.

#include <cstdint>

#include "analyser/model/based_record.h"
#include "analyser/model/stream_consumer.h"
#include "analyser/model/ves_elements.h"
#include "spl/stream_state_helper.h"

class CVESConsumer : public CStreamConsumer {
 public:
  using CStreamConsumer::CStreamConsumer;
  void Notify(SPL::StreamStateHelper* source) override;

 private:
  int64_t gopCounter_ = 0;
  int64_t pictureCounter_ = 0;
  based_record::Bases<CVESPictureHeaderCopy> pictureBases_;
  based_record::Bases<CVESPictureCodingExtCopy> codingExtBases_;
};
