#pragma once
// The AC-3 elementary stream: announces each sync frame and steps over the
// whole frame, so the search resumes at the next one and never looks for
// sync words inside a frame's data.

#include <memory>

#include "spl/ac3/ac3_hdr.h"
#include "spl/base_event_consumer.h"
#include "spl/base_event_parser.h"
#include "spl/base_stream.h"
#include "spl/stream_state.h"

namespace SPL_AC3 {

enum E_AC3StreamState : int32_t {
  SyncFrame = 0,  // BaseEventParser<AC3Hdr>
};

class AC3Stream : public SPL::BaseStream, public SPL::BaseEventConsumer, public SPL::StreamState<E_AC3StreamState> {
 public:
  AC3Stream() = default;
  AC3Stream(const SPL::StreamID& id, std::unique_ptr<SPL::BaseStreamDetector> probe)
      : BaseStream(id, std::move(probe)) {}

  // Sync frame events go to OnAC3Hdr; others return false.
  bool OnEvent(SPL::BaseEvent* event, SPL::EventResult* result) override;
  // Announces the frame and consumes its frame size.
  virtual bool OnAC3Hdr(SPL::BaseEventParser<AC3Hdr>* event, SPL::EventResult* result);
};

}  // namespace SPL_AC3
