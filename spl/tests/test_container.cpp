/*
 * Turns 'P' 'K' packets into payload pieces for a derived stream. The consumer accepts a header
 * and lends out its single event. OnEvent then announces the packet and delivers the payload
 * already in the buffer, and OnData delivers the rest as later buffers arrive, with remaining_
 * carrying the count between them. The two free functions build the input and map expected offsets
 * into it.
 */
#include "spl/tests/test_container.h"

#include <algorithm>

namespace spl_test {

bool PacketHeader::Parse(const uint8_t* data, uint32_t size) {
  Reset();
  if (size < kPacketHeaderSize || data[0] != 'P' || data[1] != 'K') return false;
  payloadLength = uint32_t{data[2]} << 8 | data[3];
  valid_ = true;
  return true;
}

SPL::BaseEvent* PacketConsumer::CreateEvent(int64_t offset, const uint8_t* data, uint32_t size) {
  if (!header_.Parse(data, size)) return nullptr;
  event_.Set(offset, data, size, false);
  return &event_;
}

bool PacketStream::OnEvent(SPL::BaseEvent* event, SPL::EventResult* result) {
  auto* packet = dynamic_cast<SPL::BaseEventParser<PacketHeader>*>(event);
  if (!packet) return false;
  const uint32_t length = kPacketHeaderSize + packet->GetHeader()->payloadLength;
  const uint32_t inBuffer = std::min(length, event->GetSize());
  // A payload of 184 makes length 188; with 100 bytes buffered, 96 payload bytes go out now and 88
  // remain for OnData.
  remaining_ = length - inBuffer;
  result->consumed = inBuffer;
  result->remaining = remaining_;
  result->tap = this;
  Announce(PacketHeaderState, event);
  payload_.Set(event->GetOffset() + kPacketHeaderSize, event->GetData() + kPacketHeaderSize,
               inBuffer - kPacketHeaderSize, event->IsFirst());
  Announce(PacketPayload, &payload_);
  OnPayload(payload_, true);
  return true;
}

bool PacketStream::OnData(int64_t offset, const uint8_t* data, uint32_t size, SPL::EventResult* result, bool first) {
  const uint32_t taken = std::min(remaining_, size);
  remaining_ -= taken;
  result->consumed = taken;
  result->remaining = remaining_;
  payload_.Set(offset, data, taken, first);
  Announce(PacketPayload, &payload_);
  OnPayload(payload_, false);
  return true;
}

// payloadSize must be 1 to 65535: zero would never advance the loop, and the header has only two
// length bytes.
std::vector<uint8_t> Packetize(const std::vector<uint8_t>& es, uint32_t payloadSize) {
  std::vector<uint8_t> out;
  for (size_t at = 0; at < es.size(); at += payloadSize) {
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(payloadSize, es.size() - at));
    out.insert(out.end(), {'P', 'K', static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
    out.insert(out.end(), es.begin() + static_cast<std::ptrdiff_t>(at), es.begin() + static_cast<std::ptrdiff_t>(at + n));
  }
  return out;
}

int64_t PacketizedOffset(int64_t esOffset, uint32_t payloadSize) {
  // Whole packets before the byte, its own packet's header, then its place in that payload: 400
  // with 184 gives 2 * 188 + 4 + 32 = 412.
  return esOffset / payloadSize * (payloadSize + kPacketHeaderSize) + kPacketHeaderSize + esOffset % payloadSize;
}

}  // namespace spl_test
