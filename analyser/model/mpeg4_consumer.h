#pragma once
// Listens to an MPEG-4 Part 2 visual stream and makes one element per
// header. It keeps the latest video object layer as the snapshot the
// following VOPs are described with (the layer the library reads them
// with), and numbers the VOPs from 0 in file order for the whole file.

#include <cstdint>

#include "analyser/model/mpeg4_elements.h"
#include "analyser/model/stream_consumer.h"
#include "spl/stream_state_helper.h"

class CMPEG4Consumer : public CStreamConsumer {
 public:
  using CStreamConsumer::CStreamConsumer;
  void Notify(SPL::StreamStateHelper* source) override;

 private:
  void OnVidObjLayer(int64_t position, const SPL_MPEG4::MPEG4HdrVidObjLayer& vol);

  // Kept whether or not elements are made, since the library keeps the
  // layer it met while the session pre-scanned.
  MPEG4VidObjLayerSnapshot lastVidObjLayer_;
  int64_t vopCount_ = 0;
};
