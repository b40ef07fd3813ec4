#pragma once
// The elementary stream of a packet container (PSPESStream, SSESStream,
// PVAEStream): for each packet it claims the packet's bytes in the buffer,
// announces the header (state 0) and then the payload piece by piece as it
// arrives in later buffers (state 1). Streams that parse the payload
// (BaseStreamTemplate) or detect its format (CommonStreamDetector) take each
// piece in OnPayload. A listener that is a PacketHeaderSink of the header
// takes the headers by its call instead of through Notify.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "spl/base_event.h"
#include "spl/base_event_consumer.h"
#include "spl/base_event_parser.h"
#include "spl/base_stream.h"
#include "spl/ps/packet_header_sink.h"
#include "spl/ps/ps_packet_cursor.h"
#include "spl/stream_state.h"

namespace SPL_PS {

template <class Header, class E>
class PacketStream : public SPL::BaseStream, public SPL::BaseEventConsumer, public SPL::StreamState<E> {
 public:
  PacketStream() = default;
  PacketStream(const SPL::StreamID& id, std::unique_ptr<SPL::BaseStreamDetector> probe)
      : BaseStream(id, std::move(probe)) {}

  // A packet event goes to OnPacketEvent; other events are ignored. Final,
  // as the PES stream's OnPacketEvent: a container may hand a PES packet to
  // its OnPesPacket straight.
  bool OnEvent(SPL::BaseEvent* event, SPL::EventResult* result) final {
    if (auto* e = SPL::HeaderEventOf<Header>(event)) return OnPacketEvent(e, result);
    return true;
  }
  // The continuation of the current packet in a later buffer.
  // The usual piece goes straight on; the rest (overlaps, lengths, end
  // searches) takes the call out of line.
  bool OnData(int64_t offset, const uint8_t* data, uint32_t size, SPL::EventResult* result, bool first) override {
    if (size == 0) return false;
    if (!cursor_.ContinuesWhole(offset, size)) return OnAnyPiece(offset, data, size, result, first);
    cursor_.Report(result, size);
    AnnouncePayload(offset, data, size, first, false);
    return true;
  }
  void Reset() override { cursor_.Clear(); }

  // Sinks are neither added nor removed from within their call.
  void AddListener(SPL::BaseNotify* listener) override {
    auto* sink = dynamic_cast<PacketHeaderSink<Header>*>(listener);
    if (!sink) {
      SPL::StreamStateHelper::AddListener(listener);
      return;
    }
    this->AddListenerExcept(listener, SPL::StateBit(0));
    if (std::find(headerSinks_.begin(), headerSinks_.end(), sink) == headerSinks_.end()) headerSinks_.push_back(sink);
  }
  void RemoveListener(SPL::BaseNotify* listener) override {
    SPL::StreamStateHelper::RemoveListener(listener);
    if (auto* sink = dynamic_cast<PacketHeaderSink<Header>*>(listener))
      headerSinks_.erase(std::remove(headerSinks_.begin(), headerSinks_.end(), sink), headerSinks_.end());
  }

  // A run of quiet buffers: continuations of the current packet, size bytes
  // each, in order from offset on, none of which holds a unit (no two zero
  // bytes in a row in them, where they meet, nor after what the stream's
  // processor holds: firstByte is the run's first byte). Whether OnData
  // would take each of them so, with no listener to hear them; nothing
  // changes. TakeQuietRun is then OnData of the last of them, which leaves
  // what OnData of each in turn would.
  virtual bool TakesQuietRun(int64_t offset, uint32_t size, uint8_t firstByte) const {
    (void)offset, (void)size, (void)firstByte;
    return false;
  }
  virtual void TakeQuietRun(int64_t offset, const uint8_t* data, uint32_t size, SPL::EventResult* result) {
    (void)offset, (void)data, (void)size, (void)result;
  }

  // Payload that arrived before this stream existed (while a detecting
  // stream found out its format), for the format's parser; listeners heard
  // it then and do not hear it again.
  void ParseEarlierPayload(const SPL::BaseEvent& payload, bool packetStart) { OnPayload(payload, packetStart); }

  const PacketCursor& GetCursor() const { return cursor_; }

 protected:
  virtual bool OnPacketEvent(SPL::BaseEventParser<Header>* event, SPL::EventResult* result) = 0;
  // How a packet without length ends (null: with the next unit start); asked
  // once per packet, at its claim.
  virtual PacketEndSearch EndSearch() const = 0;
  // Called right after each payload piece is announced: packetStart for the
  // piece that came with the header.
  virtual void OnPayload(const SPL::BaseEvent& payload, bool packetStart) { (void)payload, (void)packetStart; }

  // The packet's bytes in this buffer (packetSize 0: not given); asks the
  // processor for the rest.
  uint32_t Claim(SPL::BaseEvent* event, SPL::EventResult* result, uint32_t packetSize) {
    const uint32_t consumed =
        cursor_.Begin(event->GetOffset(), event->GetData(), event->GetSize(), packetSize, EndSearch());
    cursor_.Report(result, consumed);
    result->tap = this;
    return consumed;
  }
  // Announces the header, then the payload that starts `at` bytes into the
  // packet and runs to the end of the claimed bytes.
  void AnnouncePacket(SPL::BaseEventParser<Header>* event, uint32_t at, uint32_t consumed) {
    this->Announce(static_cast<E>(0), event);
    for (size_t i = 0; i < headerSinks_.size(); ++i) headerSinks_[i]->OnPacketHeader(*this, *event);
    AnnouncePayload(event->GetOffset() + at, event->GetData() + at, consumed > at ? consumed - at : 0,
                    event->IsFirst(), true);
  }

  void AnnouncePayload(int64_t offset, const uint8_t* data, uint32_t size, bool first, bool packetStart) {
    payload_.Set(offset, data, size, first);
    this->AnnouncePayloadPiece(static_cast<E>(1), &payload_);
    OnPayload(payload_, packetStart);
  }
  // For streams that read a header of their own at the payload's start.
  PacketCursor& Cursor() { return cursor_; }
  // OnData's usual piece up to the hook, for a final stream that calls its
  // hook itself: claimed, reported and announced, and its payload event
  // returned; null, with nothing done, for any other piece.
  const SPL::BaseEvent* AnnounceUsualPiece(int64_t offset, const uint8_t* data, uint32_t size,
                                           SPL::EventResult* result, bool first) {
    if (size == 0 || !cursor_.ContinuesWhole(offset, size)) return nullptr;
    cursor_.Report(result, size);
    payload_.Set(offset, data, size, first);
    this->AnnouncePayloadPiece(static_cast<E>(1), &payload_);
    return &payload_;
  }
  // The same for a stream none of whose listeners hears payload, with no
  // call in it: false, with nothing done, for any other piece or stream.
  bool SetUnheardUsualPiece(int64_t offset, const uint8_t* data, uint32_t size, bool first) {
    if (size == 0 || this->HasPayloadListeners() || !cursor_.ContinuesWhole(offset, size)) return false;
    payload_.Set(offset, data, size, first);
    this->SetState(1, &payload_);
    return true;
  }
  // The bytes of the usual payloads from offset on that the call above would
  // take, one after another (PacketCursor::WholeBytesFrom; 0 when a listener
  // hears payload).
  uint32_t UnheardUsualBytesFrom(int64_t offset) const {
    return this->HasPayloadListeners() ? 0 : cursor_.WholeBytesFrom(offset);
  }
  // What that call does for each of count payloads of size bytes in a row,
  // in order, the last at offset, within those bytes.
  void SetUnheardUsualRun(int64_t offset, const uint8_t* data, uint32_t size, uint32_t count) {
    cursor_.ContinueWholeRun(offset, size, count);
    payload_.Set(offset, data, size, false);
    this->SetState(1, &payload_);
  }
  // OnData's whole path in one inline body, for a final stream that
  // flattens its piece path (its hooks then called directly).
  bool TakePiece(int64_t offset, const uint8_t* data, uint32_t size, SPL::EventResult* result, bool first) {
    if (size == 0) return false;
    const PacketCursor::Piece piece = cursor_.Continue(offset, data, size);
    cursor_.Report(result, piece.skip + piece.length);
    AnnouncePayload(offset + piece.skip, data + piece.skip, piece.length, first, false);
    return true;
  }

 private:
  [[gnu::noinline]] bool OnAnyPiece(int64_t offset, const uint8_t* data, uint32_t size, SPL::EventResult* result,
                                    bool first) {
    return TakePiece(offset, data, size, result, first);
  }

  PacketCursor cursor_;
  SPL::BaseEvent payload_;
  std::vector<PacketHeaderSink<Header>*> headerSinks_;
};

}  // namespace SPL_PS
