#pragma once
// The MPEG-1/2 video elementary stream: announces each parsed header to its
// listeners as one E_VESStreamState value with the header's event.

#include "spl/base_event_consumer.h"
#include "spl/base_event_parser.h"
#include "spl/base_stream.h"
#include "spl/stream_state.h"
#include "spl/ves/ves_gop.h"
#include "spl/ves/ves_hdr_seq_display_ext.h"
#include "spl/ves/ves_hdr_user_data.h"
#include "spl/ves/ves_picture_coding_ext.h"
#include "spl/ves/ves_picture_hdr.h"
#include "spl/ves/ves_seq_ext.h"
#include "spl/ves/ves_seq_hdr.h"

namespace SPL_VES {

enum E_VESStreamState : int32_t {
  SeqHdr = 0,            // BaseEventParser<VESSeqHdr>
  SeqExt = 1,            // BaseEventParser<VESSeqExt>
  Gop = 2,               // BaseEventParser<VESGop>
  PictureHdr = 3,        // BaseEventParser<VESPictureHdr>
  PictureCodingExt = 4,  // BaseEventParser<VESPictureCodingExt>
  SeqDisplayExt = 5,     // BaseEventParser<VESHdrSeqDisplayExt>
  UserData = 6,          // BaseEventParser<VESHdrUserData>
};

class VESStream : public SPL::BaseStream,
                  public SPL::BaseEventConsumer,
                  public SPL::StreamState<E_VESStreamState> {
 public:
  VESStream() = default;
  VESStream(const SPL::StreamID& id, std::unique_ptr<SPL::BaseStreamDetector> probe)
      : BaseStream(id, std::move(probe)) {}

  // Dispatches by the event's header type; other events return false.
  bool OnEvent(SPL::BaseEvent* event, SPL::EventResult* result) override;

  // Each announces its header and consumes the first byte of the unit, so
  // the search goes on right after the start code's first byte.
  virtual bool OnSeqHdr(SPL::BaseEventParser<VESSeqHdr>* event, SPL::EventResult* result);
  virtual bool OnSeqExt(SPL::BaseEventParser<VESSeqExt>* event, SPL::EventResult* result);
  virtual bool OnGop(SPL::BaseEventParser<VESGop>* event, SPL::EventResult* result);
  virtual bool OnPictureHdr(SPL::BaseEventParser<VESPictureHdr>* event, SPL::EventResult* result);
  virtual bool OnPictureCodingExt(SPL::BaseEventParser<VESPictureCodingExt>* event, SPL::EventResult* result);
  virtual bool OnSeqDisplayExt(SPL::BaseEventParser<VESHdrSeqDisplayExt>* event, SPL::EventResult* result);
  virtual bool OnUserData(SPL::BaseEventParser<VESHdrUserData>* event, SPL::EventResult* result);

 private:
  bool AnnounceHeader(E_VESStreamState state, SPL::BaseEvent* event, SPL::EventResult* result);
};

}  // namespace SPL_VES
