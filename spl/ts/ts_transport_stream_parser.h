#pragma once
// Packet finder of transport streams: every sync byte 0x47 is a candidate
// while more than 204 bytes remain from it; at the end of the input, while
// the 188 bytes of a packet remain, so the last packet of a file is parsed.
// The stream claims a whole packet for each one it takes, so the search
// resumes at the next packet's sync byte. After a lost sync it steps to the
// next 0x47 that has another one a packet further on (or the end of the
// input there): a single 0x47 inside a payload is no packet.

#include <cstdint>

#include "spl/base_parser_simple.h"
#include "spl/ts/ts_packet_hdr.h"

namespace SPL_TS {

class TSTransportStreamParser final : public SPL::BaseParserSimple {
 public:
  // The largest packet (204 bytes) fits behind every candidate.
  static constexpr uint32_t kMinimumTail = 204;

  TSTransportStreamParser() : BaseParserSimple(1, kMinimumTail, kTSPacketSize) {}

  // The packet size the probe found (188, 192 or 204): the distance at
  // which a resynchronised packet needs the next sync byte. 0 while the size
  // is not known (the probe's own search): every 0x47 is a candidate. Other
  // values are ignored.
  void SetPacketSize(uint8_t size);
  uint8_t GetPacketSize() const { return packetSize_; }

  void SetData(const uint8_t* data, uint32_t size) override;
  void Reset() override;
  // Inline, as they run once per packet.
  const uint8_t* FindNext() override {
    const uint32_t before = GetPosition();
    // In sync, the packet the stream takes next starts where the last one
    // ended: what the scan would find first, found without it.
    const uint8_t* at = data_ ? data_ + before : nullptr;
    if (at && at == expected_ && GetRemaining() >= GetNeededTail() && *at == kSyncByte) return Report(at);
    const uint8_t* p = BaseParserSimple::FindNext();
    // A search that ran through the data without a packet leaves the stream
    // out of sync for the next data.
    if (!p && GetPosition() != before) synced_ = false;
    return p;
  }
  // The bytes FindNext needs from the next packet on to report it in sync.
  uint32_t GetNeededInSync() const { return GetNeededTail(); }
  // The caller read n bytes of packets in sync after the one it claimed:
  // the search resumes after them, in sync.
  void Advance(uint32_t n) {
    BaseParserSimple::Advance(n);
    expected_ = data_ ? data_ + GetPosition() : nullptr;
    synced_ = true;
  }
  void Skip(uint32_t n) override {
    BaseParserSimple::Skip(n);
    // The stream claimed the packet: the next one follows it.
    expected_ = data_ ? data_ + GetPosition() : nullptr;
    synced_ = true;
  }

 protected:
  bool IsStartCode(const uint8_t* p) const override { return p[0] == kSyncByte; }
  const uint8_t* Scan(const uint8_t* from, const uint8_t* last) const override;

 private:
  const uint8_t* data_ = nullptr;
  const uint8_t* end_ = nullptr;
  // Where the next packet starts while the stream is in sync (the byte after
  // the last packet claimed), else null.
  const uint8_t* expected_ = nullptr;
  // The stream was in sync when the last data ended: the next data starts
  // with a packet. The first packet of the input is not trusted either.
  bool synced_ = false;
  uint8_t packetSize_ = kTSPacketSize;
};

}  // namespace SPL_TS
