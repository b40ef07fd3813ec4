/*
 * Packs a plain packet into one word and rebuilds its element from it. Pack and Make must agree on
 * every shift; flags changed on a rebuilt element survive only if WithFlagsOf writes them back.
 */
#include "analyser/model/ts_packet_record.h"

#include "analyser/model/ts_elements.h"
#include "spl/ts/ts_packet_hdr.h"

namespace ts_packet_record {

namespace {

constexpr int kPositionShift = 28;
constexpr int64_t kPositionLimit = int64_t{1} << (64 - kPositionShift);

}  // namespace

const size_t kElementBytes = sizeof(CTSPacketHdrElement);
const size_t kElementAlignment = alignof(CTSPacketHdrElement);

uint64_t Pack(int64_t position, const SPL_TS::TSPacketHdr& h) {
  // 0 is unambiguous as a refusal because a real record has bit 0 set.
  if (h.GetAdaptationField() || h.packet_size != SPL_TS::kTSPacketSize || position < 0 ||
      position >= kPositionLimit)
    return 0;
  // A new record starts visible, closed and unmarked.
  return 1 | kVisible | uint64_t{h.pid_bits} << 4 | uint64_t{h.control_bits} << 20 |
         static_cast<uint64_t>(position) << kPositionShift;
}

CSyntaxElement* Make(uint64_t record, void* memory) {
  SPL_TS::TSPacketHdr h;
  h.packet_size = SPL_TS::kTSPacketSize;
  // The cast drops the control and position bits above these sixteen.
  h.pid_bits = static_cast<uint16_t>(record >> 4);
  h.control_bits = static_cast<uint8_t>(record >> 20);
  // h has no adaptation field, so nothing is written behind the element and kElementBytes is
  // enough.
  auto* element = new (memory) CTSPacketHdrElement(Position(record), h, CTSPacketHdrElement::RoomAfter{});
  element->SetOpen(Has(record, kOpen));
  element->SetMarked(Has(record, kMarked));
  element->SetVisible(Has(record, kVisible));
  return element;
}

uint64_t WithFlagsOf(uint64_t record, const CSyntaxElement& element) {
  record = With(record, kOpen, element.IsOpen());
  record = With(record, kMarked, element.IsMarked());
  return With(record, kVisible, element.IsVisible());
}

Visit::Visit(uint64_t record) : record_(record), element_(Make(record, memory_)) {
  static_assert(sizeof(CTSPacketHdrElement) <= sizeof(memory_) && alignof(CTSPacketHdrElement) <= 16);
}

// The element lives in memory_, so it is destroyed in place and not deleted.
Visit::~Visit() { element_->~CSyntaxElement(); }

}  // namespace ts_packet_record
