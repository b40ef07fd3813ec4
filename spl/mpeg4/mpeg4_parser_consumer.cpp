/*
 * Picks the header class from the fourth byte of a unit, parses the unit into a member header and
 * returns the member event tied to it. Headers and events are reused, so a later unit of the same
 * kind overwrites what an earlier returned pointer shows. Layers and visual object headers go
 * through Replace because later units are read with them; the others go through Make.
 */
#include "spl/mpeg4/mpeg4_parser_consumer.h"

#include "spl/mpeg4/mpeg4_start_code.h"

namespace SPL_MPEG4 {

// Parses straight into the member, so a failed unit can cost it its previous contents.
template <class Header, class... Context>
SPL::BaseEvent* MPEG4ParserConsumer::Make(Header& header, SPL::BaseEventParser<Header>& event, int64_t offset,
                                          const uint8_t* data, uint32_t size, const Context&... context) {
  if (!header.Parse(data, size, context...)) {
    incomplete_ = header.IsTruncated();
    return nullptr;
  }
  event.Set(offset, data, size, false);
  return &event;
}

template <class Header, class... Context>
SPL::BaseEvent* MPEG4ParserConsumer::Replace(Header& header, SPL::BaseEventParser<Header>& event, int64_t offset,
                                             const uint8_t* data, uint32_t size, const Context&... context) {
  Header fresh;
  if (!fresh.Parse(data, size, context...)) {
    incomplete_ = fresh.IsTruncated();
    return nullptr;
  }
  // Copied into the existing member, since the event was built with that member's address.
  header = fresh;
  event.Set(offset, data, size, false);
  return &event;
}

SPL::BaseEvent* MPEG4ParserConsumer::CreateEvent(int64_t offset, const uint8_t* data, uint32_t size) {
  incomplete_ = false;
  if (!HasStartCodePrefix(data, size)) return nullptr;
  // Each header checks its own start code, so dispatching on it gives what
  // trying them in turn would.
  const uint8_t code = data[3];
  // The ranges are tested in ascending order, so upper bounds suffice: 0x25 fails this test and
  // passes the next.
  if (code <= kVideoObjectLast) return Make(vidObj_, vidObjEvent_, offset, data, size);
  if (code <= kVideoObjectLayerLast) {
    const MPEG4HdrVisObjStart* vo = visObjStart_.IsValid() ? &visObjStart_ : nullptr;
    return Replace(vidObjLayer_, vidObjLayerEvent_, offset, data, size, vo);
  }
  switch (code) {
    case kUserDataStartCode:
      return Make(userData_, userDataEvent_, offset, data, size);
    case kGroupOfVopStartCode:
      return Make(gov_, govEvent_, offset, data, size);
    case kVopStartCode:
      // Leaves before Make, so the VOP header is untouched and the unit does not count as
      // incomplete.
      if (!vidObjLayer_.IsValid()) return nullptr;
      return Make(vidObjPlane_, vidObjPlaneEvent_, offset, data, size, vidObjLayer_);
    case kVisualObjectStartCode:
      return Replace(visObjStart_, visObjStartEvent_, offset, data, size);
    case kVisualObjectSequenceStartCode:
      return Make(visObjSeqStart_, visObjSeqStartEvent_, offset, data, size);
    default:
      return nullptr;
  }
}

}  // namespace SPL_MPEG4
