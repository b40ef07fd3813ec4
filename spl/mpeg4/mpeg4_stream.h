#pragma once
// The MPEG-4 visual elementary stream: announces each parsed header to its
// listeners as one E_MPEG4StreamState value with the header's event.

#include <memory>

#include "spl/base_event_consumer.h"
#include "spl/base_event_parser.h"
#include "spl/base_stream.h"
#include "spl/mpeg4/mpeg4_hdr_gov.h"
#include "spl/mpeg4/mpeg4_hdr_ud.h"
#include "spl/mpeg4/mpeg4_hdr_vid_obj.h"
#include "spl/mpeg4/mpeg4_hdr_vid_obj_layer.h"
#include "spl/mpeg4/mpeg4_hdr_vid_obj_plane.h"
#include "spl/mpeg4/mpeg4_hdr_vis_obj_seq_start.h"
#include "spl/mpeg4/mpeg4_hdr_vis_obj_start.h"
#include "spl/stream_state.h"

namespace SPL_MPEG4 {

enum E_MPEG4StreamState : int32_t {
  UD = 0,              // BaseEventParser<MPEG4HdrUD>
  GOV = 1,             // BaseEventParser<MPEG4HdrGOV>
  VidObj = 2,          // BaseEventParser<MPEG4HdrVidObj>
  VidObjLayer = 3,     // BaseEventParser<MPEG4HdrVidObjLayer>
  VidObjPlane = 4,     // BaseEventParser<MPEG4HdrVidObjPlane>
  VisObjStart = 5,     // BaseEventParser<MPEG4HdrVisObjStart>
  VisObjSeqStart = 6,  // BaseEventParser<MPEG4HdrVisObjSeqStart>
};

class MPEG4Stream : public SPL::BaseStream,
                    public SPL::BaseEventConsumer,
                    public SPL::StreamState<E_MPEG4StreamState> {
 public:
  MPEG4Stream() = default;
  MPEG4Stream(const SPL::StreamID& id, std::unique_ptr<SPL::BaseStreamDetector> probe)
      : BaseStream(id, std::move(probe)) {}

  // Dispatches by the event's header type; other events return false.
  bool OnEvent(SPL::BaseEvent* event, SPL::EventResult* result) override;

  // Each announces its header and consumes the first byte of the unit.
  virtual bool OnUD(SPL::BaseEventParser<MPEG4HdrUD>* event, SPL::EventResult* result);
  virtual bool OnGOV(SPL::BaseEventParser<MPEG4HdrGOV>* event, SPL::EventResult* result);
  virtual bool OnVidObj(SPL::BaseEventParser<MPEG4HdrVidObj>* event, SPL::EventResult* result);
  virtual bool OnVidObjLayer(SPL::BaseEventParser<MPEG4HdrVidObjLayer>* event, SPL::EventResult* result);
  virtual bool OnVidObjPlane(SPL::BaseEventParser<MPEG4HdrVidObjPlane>* event, SPL::EventResult* result);
  virtual bool OnVisObjStart(SPL::BaseEventParser<MPEG4HdrVisObjStart>* event, SPL::EventResult* result);
  virtual bool OnVisObjSeqStart(SPL::BaseEventParser<MPEG4HdrVisObjSeqStart>* event, SPL::EventResult* result);

 private:
  bool AnnounceHeader(E_MPEG4StreamState state, SPL::BaseEvent* event, SPL::EventResult* result);
};

}  // namespace SPL_MPEG4
