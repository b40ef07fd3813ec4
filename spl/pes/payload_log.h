#pragma once
// The payload a detecting child received during the parse, kept so that the
// stream it turns into can parse it once the format is known: a stream that
// starts after the pre-scan must lose none of its first frames to detection.
// Bounded: past kCapacity bytes the oldest pieces go, and the first piece
// left is marked as a discontinuity.

#include <cstdint>
#include <deque>
#include <vector>

#include "spl/base_event.h"

namespace SPL {

class PayloadLog {
 public:
  // Far more than any probe needs to find a format.
  static constexpr uint64_t kCapacity = 1u << 20;

  struct Piece {
    int64_t offset = 0;
    bool first = false;
    bool packetStart = false;
    uint8_t subStreamId = 0;  // private stream 1: the sub-stream of the packet
    std::vector<uint8_t> bytes;
  };

  // Copies one payload piece as the stream announced it. Out of memory the
  // log stops keeping anything.
  void Add(const BaseEvent& payload, bool packetStart, uint8_t subStreamId);
  void Clear();

  const std::deque<Piece>& Pieces() const { return pieces_; }
  uint64_t Bytes() const { return bytes_; }

 private:
  std::deque<Piece> pieces_;
  uint64_t bytes_ = 0;
  bool failed_ = false;
};

}  // namespace SPL
