#pragma once
// Follows one packet of a container's elementary stream (PES packet, MPEG-1
// packet, PVA packet) through the buffers that carry it: how much of each
// buffer belongs to the packet, and where its payload lies. The program,
// system and PVA elementary streams share it.

#include <cstdint>

#include "spl/event_result.h"

namespace SPL_PS {

// Finds the start that ends a packet whose length is not given (the offset
// of the first one in the data, or -1).
using PacketEndSearch = int64_t (*)(const uint8_t* data, uint32_t size);

struct PacketCursor {
  static constexpr uint32_t kUndetermined = SPL::EventResult::kUndetermined;

  // Bytes of the current packet still to come (kUndetermined while a packet
  // without length runs to the next start).
  uint32_t bytes_left = 0;
  // File offset that follows the last byte handed out.
  int64_t next_offset = 0;
  // How the current packet ends when its length is not given (Begin's).
  PacketEndSearch end_search = nullptr;

  // A packet of packetSize bytes (0: not given) begins at offset with size
  // bytes in this buffer. Without a length the packet ends at the next start
  // endSearch finds after its first byte; with no search (transport-stream
  // PES) it takes every buffer until the next unit start. The search is kept
  // for the packet's later buffers.
  // Returns the bytes of this buffer that belong to it.
  uint32_t Begin(int64_t offset, const uint8_t* data, uint32_t size, uint32_t packetSize, PacketEndSearch endSearch);

  struct Piece {
    uint32_t skip;    // bytes at the start already handed out (overlap)
    uint32_t length;  // bytes after them that continue the packet
  };
  // The usual buffer of a packet: one that overlaps none handed out and
  // belongs to the packet whole, either to a packet that takes every buffer
  // until the next unit start (a transport-stream PID's, one buffer per
  // packet) or to one whose length still has room for all of it. Taken
  // when true; false for every other case (ContinueAnyPiece's).
  bool ContinuesWhole(int64_t offset, uint32_t size) {
    if (offset < next_offset || size == 0) return false;
    if (bytes_left == kUndetermined) {
      if (end_search) return false;
    } else {
      if (size > bytes_left) return false;
      bytes_left -= size;
    }
    next_offset = offset + size;
    return true;
  }
  // The bytes of the buffers from offset on that ContinuesWhole would take,
  // one after another: the packet's bytes left, kUndetermined for a packet
  // that takes every buffer until the next unit start, 0 when none.
  uint32_t WholeBytesFrom(int64_t offset) const {
    if (offset < next_offset || (bytes_left == kUndetermined && end_search)) return 0;
    return bytes_left;
  }
  // ContinuesWhole of count buffers of size bytes in a row, the last at
  // offset, within WholeBytesFrom the first.
  void ContinueWholeRun(int64_t offset, uint32_t size, uint32_t count) {
    if (bytes_left != kUndetermined) bytes_left -= size * count;
    next_offset = offset + size;
  }
  // Whether every buffer from offset on continues the packet whole: a packet
  // that takes every buffer until the next unit start, none of them handed
  // out yet.
  bool TakesEveryBufferFrom(int64_t offset) const {
    return bytes_left == kUndetermined && !end_search && offset >= next_offset;
  }
  // A buffer that may continue the packet (OnData).
  Piece Continue(int64_t offset, const uint8_t* data, uint32_t size) {
    if (ContinuesWhole(offset, size)) return {0, size};
    return ContinueAnyPiece(offset, data, size);
  }

  // Writes what the stream took of the data and what it still expects.
  void Report(SPL::EventResult* result, uint32_t consumed) const {
    result->consumed = consumed;
    result->remaining = bytes_left;
  }
  // Continue's every other case.
  Piece ContinueAnyPiece(int64_t offset, const uint8_t* data, uint32_t size);

  void Clear() {
    bytes_left = 0;
    next_offset = 0;
  }
};

}  // namespace SPL_PS
