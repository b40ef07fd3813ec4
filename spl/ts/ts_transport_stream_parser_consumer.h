#pragma once
// Turns a packet found by TSTransportStreamParser into a packet event. The
// header and the event are members, overwritten by the next packet.

#include <cstdint>

#include "spl/base_event_parser.h"
#include "spl/base_parser_consumer.h"
#include "spl/ts/ts_packet_hdr.h"

namespace SPL_TS {

class TSTransportStreamParserConsumer : public SPL::BaseParserConsumer {
 public:
  TSTransportStreamParserConsumer() = default;
  TSTransportStreamParserConsumer(const TSTransportStreamParserConsumer&) = delete;
  TSTransportStreamParserConsumer& operator=(const TSTransportStreamParserConsumer&) = delete;

  // The packet size the probe found (188, 192 or 204): what the stream
  // claims for each packet.
  void SetPacketSize(uint8_t size) { header_.packet_size = size; }
  uint8_t GetPacketSize() const { return header_.packet_size; }

  // The packet at data, or null when its header does not parse or fewer
  // than 188 bytes are there (a packet cut by the end of the input).
  SPL::BaseEvent* CreateEvent(int64_t offset, const uint8_t* data, uint32_t size) override {
    if (size < kTSPacketSize || !header_.Parse(data, size)) return nullptr;
    event_.Set(offset, data, size, false);
    return &event_;
  }

 private:
  TSPacketHdr header_;
  SPL::BaseEventParser<TSPacketHdr> event_{&header_};
};

}  // namespace SPL_TS
