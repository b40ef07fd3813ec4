/*
 * Chooses the header parser by the unit's fourth byte, the start code value: 0xBA a pack, 0xBB a
 * system header, anything else a packet. The event returned belongs to this object.
 */
#include "spl/ss/ss_parser_consumer.h"

namespace SPL_SS {

SPL::BaseEvent* SSParserConsumer::CreateEvent(int64_t offset, const uint8_t* data, uint32_t size) {
  incomplete_ = false;
  if (!data || size < 4) return nullptr;
  SPL::BaseEvent* event = nullptr;
  switch (data[3]) {
    case 0xBA:
      if (pack_.Parse(data, size)) event = &packEvent_;
      // Taken on failure too: with a null result it tells a cut header from a broken one.
      incomplete_ = pack_.IsTruncated();
      break;
    case 0xBB:
      if (system_.Parse(data, size)) event = &systemEvent_;
      incomplete_ = system_.IsTruncated();
      break;
    default:
      if (packet_.Parse(data, size)) event = &packetEvent_;
      incomplete_ = packet_.IsTruncated();
      break;
  }
  if (event) event->Set(offset, data, size, false);
  return event;
}

}  // namespace SPL_SS
