#pragma once
// Turns a unit found by VESParser into one of the seven headers and its
// event. Headers and events are members, overwritten by the next unit.

#include <cstdint>

#include "spl/base_event_parser.h"
#include "spl/base_parser_consumer.h"
#include "spl/ves/ves_gop.h"
#include "spl/ves/ves_hdr_seq_display_ext.h"
#include "spl/ves/ves_hdr_user_data.h"
#include "spl/ves/ves_picture_coding_ext.h"
#include "spl/ves/ves_picture_hdr.h"
#include "spl/ves/ves_seq_ext.h"
#include "spl/ves/ves_seq_hdr.h"

namespace SPL_VES {

class VESParserConsumer : public SPL::BaseParserConsumer {
 public:
  VESParserConsumer() = default;
  VESParserConsumer(const VESParserConsumer&) = delete;
  VESParserConsumer& operator=(const VESParserConsumer&) = delete;

  // The event of the header at data, or null for slices, other start codes
  // and headers that fail their checks.
  SPL::BaseEvent* CreateEvent(int64_t offset, const uint8_t* data, uint32_t size) override;
  void Reset() override;
  // Picture headers whose coding type no picture can have (damage) are
  // announced too, their header not valid (VESPictureHdr::HasUnreadableType):
  // for a user that counts the pictures a decoder still shows.
  void SetAnnounceUnreadablePictures(bool announce) { announceUnreadable_ = announce; }
  bool IsIncomplete() const override { return incomplete_; }

 private:
  template <class Header>
  SPL::BaseEvent* Make(Header& header, SPL::BaseEventParser<Header>& event, int64_t offset, const uint8_t* data,
                       uint32_t size);

  VESSeqHdr seqHdr_;
  VESSeqExt seqExt_;
  VESGop gop_;
  VESPictureHdr pictureHdr_;
  VESPictureCodingExt pictureCodingExt_;
  VESHdrSeqDisplayExt seqDisplayExt_;
  VESHdrUserData userData_;
  SPL::BaseEventParser<VESSeqHdr> seqHdrEvent_{&seqHdr_};
  SPL::BaseEventParser<VESSeqExt> seqExtEvent_{&seqExt_};
  SPL::BaseEventParser<VESGop> gopEvent_{&gop_};
  SPL::BaseEventParser<VESPictureHdr> pictureHdrEvent_{&pictureHdr_};
  SPL::BaseEventParser<VESPictureCodingExt> pictureCodingExtEvent_{&pictureCodingExt_};
  SPL::BaseEventParser<VESHdrSeqDisplayExt> seqDisplayExtEvent_{&seqDisplayExt_};
  SPL::BaseEventParser<VESHdrUserData> userDataEvent_{&userData_};
  bool incomplete_ = false;
  // A sequence extension was seen: a sequence header at the end of the input
  // is read as MPEG-2.
  bool mpeg2Seen_ = false;
  bool announceUnreadable_ = false;
};

}  // namespace SPL_VES
