#pragma once
// The VC-1 elementary stream: announces each parsed header to its listeners
// as one E_VC1StreamState value with the header's event.

#include <memory>

#include "spl/base_event_consumer.h"
#include "spl/base_event_parser.h"
#include "spl/base_stream.h"
#include "spl/stream_state.h"
#include "spl/vc1/vc1_hdr_entry_point.h"
#include "spl/vc1/vc1_hdr_picture_layer.h"
#include "spl/vc1/vc1_hdr_sequence_layer.h"

namespace SPL_VC1 {

enum E_VC1StreamState : int32_t {
  EntryPoint = 0,     // BaseEventParser<VC1HdrEntryPoint>
  PictureLayer = 1,   // BaseEventParser<VC1HdrPictureLayer>
  SequenceLayer = 2,  // BaseEventParser<VC1HdrSequenceLayer>
};

class VC1Stream : public SPL::BaseStream, public SPL::BaseEventConsumer, public SPL::StreamState<E_VC1StreamState> {
 public:
  VC1Stream() = default;
  VC1Stream(const SPL::StreamID& id, std::unique_ptr<SPL::BaseStreamDetector> probe)
      : BaseStream(id, std::move(probe)) {}

  // Dispatches by the event's header type; other events return false.
  bool OnEvent(SPL::BaseEvent* event, SPL::EventResult* result) override;

  // Each announces its header and consumes the first byte of the unit.
  virtual bool OnEntryPoint(SPL::BaseEventParser<VC1HdrEntryPoint>* event, SPL::EventResult* result);
  virtual bool OnPictureLayer(SPL::BaseEventParser<VC1HdrPictureLayer>* event, SPL::EventResult* result);
  virtual bool OnSequenceLayer(SPL::BaseEventParser<VC1HdrSequenceLayer>* event, SPL::EventResult* result);

 private:
  bool AnnounceHeader(E_VC1StreamState state, SPL::BaseEvent* event, SPL::EventResult* result);
};

}  // namespace SPL_VC1
