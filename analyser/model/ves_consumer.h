#pragma once
// Listens to an MPEG-1/2 video stream and makes one element per header.
// Groups of pictures and pictures are numbered from 0 per stream, for the
// whole file; each element keeps its number.

#include <cstdint>

#include "analyser/model/stream_consumer.h"
#include "spl/stream_state_helper.h"

class CVESConsumer : public CStreamConsumer {
 public:
  using CStreamConsumer::CStreamConsumer;
  void Notify(SPL::StreamStateHelper* source) override;

 private:
  int64_t gopCounter_ = 0;
  int64_t pictureCounter_ = 0;
};
