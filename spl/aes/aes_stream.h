#pragma once
// The MPEG audio elementary stream: announces each frame header and steps
// over the whole frame, so the search resumes at the next frame and never
// looks for a sync inside a frame's data.

#include <memory>

#include "spl/aes/aes_hdr.h"
#include "spl/base_event_consumer.h"
#include "spl/base_event_parser.h"
#include "spl/base_stream.h"
#include "spl/stream_state.h"

namespace SPL_AES {

enum E_AESStreamState : int32_t {
  FrameHdr = 0,  // BaseEventParser<AESHdr>
};

class AESStream : public SPL::BaseStream, public SPL::BaseEventConsumer, public SPL::StreamState<E_AESStreamState> {
 public:
  AESStream() = default;
  AESStream(const SPL::StreamID& id, std::unique_ptr<SPL::BaseStreamDetector> probe)
      : BaseStream(id, std::move(probe)) {}

  // Frame header events go to OnAESHdr; others return false.
  bool OnEvent(SPL::BaseEvent* event, SPL::EventResult* result) override;
  // Announces the frame and consumes its frame length.
  virtual bool OnAESHdr(SPL::BaseEventParser<AESHdr>* event, SPL::EventResult* result);
};

}  // namespace SPL_AES
