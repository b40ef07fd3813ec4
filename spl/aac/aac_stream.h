#pragma once
// The ADTS elementary stream: announces each frame header and steps over
// the whole frame, so the search resumes at the next frame and never looks
// for sync words inside a frame's data.

#include <memory>

#include "spl/aac/aac_hdr.h"
#include "spl/base_event_consumer.h"
#include "spl/base_event_parser.h"
#include "spl/base_stream.h"
#include "spl/stream_state.h"

namespace SPL_AAC {

enum E_AACStreamState : int32_t {
  FrameHdr = 0,  // BaseEventParser<AACHdr>
};

class AACStream : public SPL::BaseStream, public SPL::BaseEventConsumer, public SPL::StreamState<E_AACStreamState> {
 public:
  AACStream() = default;
  AACStream(const SPL::StreamID& id, std::unique_ptr<SPL::BaseStreamDetector> probe)
      : BaseStream(id, std::move(probe)) {}

  // Frame header events go to OnAACHdr; others return false.
  bool OnEvent(SPL::BaseEvent* event, SPL::EventResult* result) override;
  // Announces the frame and consumes aac_frame_length bytes.
  virtual bool OnAACHdr(SPL::BaseEventParser<AACHdr>* event, SPL::EventResult* result);
};

}  // namespace SPL_AAC
