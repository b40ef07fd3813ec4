#pragma once
// Turns a unit found by MPEG4Parser into one of the seven headers and its
// event. It keeps the last visual object header and the last video object
// layer that parsed: a layer takes its default verid from the one, a VOP is
// read with the other (VOPs before the first layer produce nothing).

#include <cstdint>

#include "spl/base_event_parser.h"
#include "spl/base_parser_consumer.h"
#include "spl/mpeg4/mpeg4_hdr_gov.h"
#include "spl/mpeg4/mpeg4_hdr_ud.h"
#include "spl/mpeg4/mpeg4_hdr_vid_obj.h"
#include "spl/mpeg4/mpeg4_hdr_vid_obj_layer.h"
#include "spl/mpeg4/mpeg4_hdr_vid_obj_plane.h"
#include "spl/mpeg4/mpeg4_hdr_vis_obj_seq_start.h"
#include "spl/mpeg4/mpeg4_hdr_vis_obj_start.h"

namespace SPL_MPEG4 {

class MPEG4ParserConsumer : public SPL::BaseParserConsumer {
 public:
  MPEG4ParserConsumer() = default;
  MPEG4ParserConsumer(const MPEG4ParserConsumer&) = delete;
  MPEG4ParserConsumer& operator=(const MPEG4ParserConsumer&) = delete;

  // The event of the header at data, or null for other units and headers
  // that fail their checks.
  SPL::BaseEvent* CreateEvent(int64_t offset, const uint8_t* data, uint32_t size) override;
  // Forgets a cut unit only: the layer and visual object header stay, as
  // the stream they describe goes on.
  void Reset() override { incomplete_ = false; }
  bool IsIncomplete() const override { return incomplete_; }

  const MPEG4HdrVidObjLayer& GetVidObjLayer() const { return vidObjLayer_; }
  const MPEG4HdrVisObjStart& GetVisObjStart() const { return visObjStart_; }

 private:
  template <class Header, class... Context>
  SPL::BaseEvent* Make(Header& header, SPL::BaseEventParser<Header>& event, int64_t offset, const uint8_t* data,
                       uint32_t size, const Context&... context);
  // Parses into a fresh header and keeps it only when it parses, so a
  // broken unit leaves the current one in place.
  template <class Header, class... Context>
  SPL::BaseEvent* Replace(Header& header, SPL::BaseEventParser<Header>& event, int64_t offset, const uint8_t* data,
                          uint32_t size, const Context&... context);

  MPEG4HdrUD userData_;
  MPEG4HdrGOV gov_;
  MPEG4HdrVidObj vidObj_;
  MPEG4HdrVidObjLayer vidObjLayer_;
  MPEG4HdrVidObjPlane vidObjPlane_;
  MPEG4HdrVisObjStart visObjStart_;
  MPEG4HdrVisObjSeqStart visObjSeqStart_;
  SPL::BaseEventParser<MPEG4HdrUD> userDataEvent_{&userData_};
  SPL::BaseEventParser<MPEG4HdrGOV> govEvent_{&gov_};
  SPL::BaseEventParser<MPEG4HdrVidObj> vidObjEvent_{&vidObj_};
  SPL::BaseEventParser<MPEG4HdrVidObjLayer> vidObjLayerEvent_{&vidObjLayer_};
  SPL::BaseEventParser<MPEG4HdrVidObjPlane> vidObjPlaneEvent_{&vidObjPlane_};
  SPL::BaseEventParser<MPEG4HdrVisObjStart> visObjStartEvent_{&visObjStart_};
  SPL::BaseEventParser<MPEG4HdrVisObjSeqStart> visObjSeqStartEvent_{&visObjSeqStart_};
  bool incomplete_ = false;
};

}  // namespace SPL_MPEG4
