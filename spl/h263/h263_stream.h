#pragma once
// The H.263 elementary stream: announces each picture header to its
// listeners with state PictureHdr.

#include <memory>

#include "spl/base_event_consumer.h"
#include "spl/base_event_parser.h"
#include "spl/base_stream.h"
#include "spl/h263/h263_hdr_picture.h"
#include "spl/stream_state.h"

namespace SPL_H263 {

enum E_H263StreamState : int32_t {
  PictureHdr = 0,  // BaseEventParser<H263HdrPicture>
};

class H263Stream : public SPL::BaseStream, public SPL::BaseEventConsumer, public SPL::StreamState<E_H263StreamState> {
 public:
  H263Stream() = default;
  H263Stream(const SPL::StreamID& id, std::unique_ptr<SPL::BaseStreamDetector> probe)
      : BaseStream(id, std::move(probe)) {}

  // Passes a picture header event to OnPictureHdr; other events return false.
  bool OnEvent(SPL::BaseEvent* event, SPL::EventResult* result) override;
  // Announces the header and consumes the first byte of the unit.
  virtual bool OnPictureHdr(SPL::BaseEventParser<H263HdrPicture>* event, SPL::EventResult* result);
};

}  // namespace SPL_H263
