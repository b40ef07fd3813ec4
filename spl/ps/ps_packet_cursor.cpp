/*
 * Tracks how much of each buffer belongs to the current packet. Begin sets the state for a new
 * packet, and ContinueAnyPiece then handles buffers that overlap, end the packet or need a search.
 * Both move next_offset past the bytes handed out.
 */
#include "spl/ps/ps_packet_cursor.h"

#include <algorithm>

#include "spl/ps/ps_start_code.h"

namespace SPL_PS {

uint32_t PacketCursor::Begin(int64_t offset, const uint8_t* data, uint32_t size, uint32_t packetSize,
                             PacketEndSearch endSearch) {
  end_search = endSearch;
  uint32_t consumed;
  if (packetSize != 0) {
    // A packet of 2000 bytes with 1500 in this buffer leaves bytes_left at 500.
    consumed = std::min(size, packetSize);
    bytes_left = packetSize - consumed;
  } else if (!endSearch || size <= 1) {
    consumed = size;
    bytes_left = kUndetermined;
  } else {
    // The search starts after the first byte, so this packet's own start
    // code does not end it.
    const PacketEnd end = FindPacketEnd(data + 1, size - 1, endSearch);
    consumed = 1 + end.length;
    bytes_left = end.found ? 0 : kUndetermined;
  }
  next_offset = offset + consumed;
  return consumed;
}

PacketCursor::Piece PacketCursor::ContinueAnyPiece(int64_t offset, const uint8_t* data, uint32_t size) {
  Piece piece{0, 0};
  if (size == 0) return piece;
  // With next_offset 1000, a buffer of 300 bytes at 900 skips 100. The minimum is taken in 64
  // bits, before the cast could cut a large gap.
  if (offset < next_offset) piece.skip = static_cast<uint32_t>(std::min<int64_t>(next_offset - offset, size));
  data += piece.skip;
  const uint32_t left = size - piece.skip;
  if (bytes_left == kUndetermined) {
    if (end_search) {
      const PacketEnd end = FindPacketEnd(data, left, end_search);
      piece.length = end.length;
      if (end.found) bytes_left = 0;
    } else {
      piece.length = left;
    }
  } else {
    piece.length = std::min(bytes_left, left);
    bytes_left -= piece.length;
  }
  next_offset = offset + piece.skip + piece.length;
  return piece;
}

}  // namespace SPL_PS
