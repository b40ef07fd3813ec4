/*
 * Picks a header by start code, and for extensions by the identifier in the high four bits of byte
 * 4, then has Make parse the unit and return the event. When a parse fails, Make records whether
 * the data was cut short. A sequence header may also be held back until what follows it has
 * arrived.
 */
#include "spl/ves/ves_parser_consumer.h"

#include "spl/ves/ves_start_code.h"

namespace SPL_VES {

template <class Header>
SPL::BaseEvent* VESParserConsumer::Make(Header& header, SPL::BaseEventParser<Header>& event, int64_t offset,
                                        const uint8_t* data, uint32_t size) {
  if (!header.Parse(data, size)) {
    incomplete_ = header.IsTruncated();
    return nullptr;
  }
  event.Set(offset, data, size, false);
  return &event;
}

SPL::BaseEvent* VESParserConsumer::CreateEvent(int64_t offset, const uint8_t* data, uint32_t size) {
  incomplete_ = false;
  if (size < 4) return nullptr;
  // Each header checks its own start code, so dispatching on it gives what
  // trying them in turn would.
  switch (data[3]) {
    case kPictureStartCode: {
      SPL::BaseEvent* event = Make(pictureHdr_, pictureHdrEvent_, offset, data, size);
      // A header cut short does not get here as unreadable: its Parse tests for the overrun before
      // it judges the type.
      if (!event && announceUnreadable_ && pictureHdr_.HasUnreadableType()) {
        pictureHdrEvent_.Set(offset, data, size, false);
        event = &pictureHdrEvent_;
      }
      return event;
    }
    case kExtensionStartCode:
      if (size < 5) return nullptr;
      switch (data[4] >> 4) {
        case kPictureCodingExtensionId:
          return Make(pictureCodingExt_, pictureCodingExtEvent_, offset, data, size);
        case kSequenceExtensionId: {
          SPL::BaseEvent* event = Make(seqExt_, seqExtEvent_, offset, data, size);
          // Kept until Reset, for a sequence header that ends the input with nothing behind it to
          // tell its kind.
          if (event) mpeg2Seen_ = true;
          return event;
        }
        case kSequenceDisplayExtensionId:
          return Make(seqDisplayExt_, seqDisplayExtEvent_, offset, data, size);
        default:
          return nullptr;
      }
    case kSequenceHeaderCode: {
      SPL::BaseEvent* event = Make(seqHdr_, seqHdrEvent_, offset, data, size);
      if (event && seqHdr_.IsMpeg2Unknown()) {
        // What follows the header tells MPEG-1 from MPEG-2: wait for it
        // unless the input ends here.
        if (!IsEndOfInput()) {
          incomplete_ = true;
          // The header is parsed already; null only holds back its event, and incomplete_ reports
          // that more data is needed.
          return nullptr;
        }
        seqHdr_.SetMpeg2(mpeg2Seen_);
      }
      return event;
    }
    case kGroupStartCode:
      return Make(gop_, gopEvent_, offset, data, size);
    case kUserDataStartCode:
      return Make(userData_, userDataEvent_, offset, data, size);
    default:
      return nullptr;
  }
}

// announceUnreadable_ stays as it is, being the user's setting and not something learned from the
// stream.
void VESParserConsumer::Reset() {
  incomplete_ = false;
  mpeg2Seen_ = false;
}

}  // namespace SPL_VES
