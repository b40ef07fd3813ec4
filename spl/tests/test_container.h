#pragma once
// A packet container for feeding embedded processors the way PES packets
// do: a packet is 'P' 'K', a 16-bit big-endian payload length and the
// payload. Its stream follows each packet across buffers through the tap and
// hands every payload piece to OnPayload, the hook BaseStreamTemplate uses.

#include <cstdint>
#include <memory>
#include <vector>

#include "spl/base_event_consumer.h"
#include "spl/base_event_parser.h"
#include "spl/base_header_simple.h"
#include "spl/base_parser_consumer.h"
#include "spl/base_parser_simple.h"
#include "spl/base_stream.h"
#include "spl/stream_state.h"

namespace spl_test {

constexpr uint32_t kPacketHeaderSize = 4;

class PacketParser : public SPL::BaseParserSimple {
 public:
  PacketParser() : BaseParserSimple(1, kPacketHeaderSize, kPacketHeaderSize) {}

 protected:
  bool IsStartCode(const uint8_t* p) const override { return p[0] == 'P' && p[1] == 'K'; }
};

class PacketHeader : public SPL::BaseHeaderSimple {
 public:
  bool Parse(const uint8_t* data, uint32_t size) override;
  uint32_t payloadLength = 0;
};

class PacketConsumer : public SPL::BaseParserConsumer {
 public:
  SPL::BaseEvent* CreateEvent(int64_t offset, const uint8_t* data, uint32_t size) override;

 private:
  PacketHeader header_;
  SPL::BaseEventParser<PacketHeader> event_{&header_};
};

enum E_PacketState : int32_t { PacketHeaderState = 0, PacketPayload = 1 };

class PacketStream : public SPL::BaseStream, public SPL::BaseEventConsumer, public SPL::StreamState<E_PacketState> {
 public:
  PacketStream() = default;
  PacketStream(const SPL::StreamID& id, std::unique_ptr<SPL::BaseStreamDetector> probe)
      : BaseStream(id, std::move(probe)) {}

  bool OnEvent(SPL::BaseEvent* event, SPL::EventResult* result) override;
  bool OnData(int64_t offset, const uint8_t* data, uint32_t size, SPL::EventResult* result, bool first) override;
  void Reset() override { remaining_ = 0; }

 protected:
  virtual void OnPayload(const SPL::BaseEvent& payload, bool packetStart) { (void)payload, (void)packetStart; }

 private:
  SPL::BaseEvent payload_;
  uint32_t remaining_ = 0;
};

// The elementary stream cut into packets of payloadSize bytes (the last one
// shorter).
std::vector<uint8_t> Packetize(const std::vector<uint8_t>& es, uint32_t payloadSize);
// Where the byte at esOffset of the elementary stream lies in Packetize's
// output.
int64_t PacketizedOffset(int64_t esOffset, uint32_t payloadSize);

}  // namespace spl_test
