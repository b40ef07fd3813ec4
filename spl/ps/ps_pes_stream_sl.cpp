#include "spl/ps/ps_pes_stream_sl.h"

#include <algorithm>
#include <cstring>

namespace SPL_PS {

bool PSPESStreamSL::OnPesPacket(SPL::BaseEventParser<PSPesPacket>* event, SPL::EventResult* result) {
  const PSPesPacket& header = *event->GetHeader();
  const uint32_t consumed = Claim(event, result, header.GetPacketSize());
  const uint32_t at = std::min(header.header_size, consumed);
  pending_ = false;
  pendingSize_ = 0;
  const uint8_t* payload = event->GetData() + at;
  const uint32_t size = consumed - at;
  if (slHeaders_.Read(payload, static_cast<int32_t>(size), syncLayer_)) {
    AnnouncePacket(event, at + static_cast<uint32_t>(syncLayer_.headerLength), consumed);
    return true;
  }
  if (syncLayer_.IsTruncated() && Cursor().bytes_left != 0) {
    // The header goes on in the next piece: the packet starts now, its
    // payload once the header is whole.
    AnnouncePacket(event, consumed, consumed);
    std::memcpy(header_, payload, std::min(size, kMaxSLHeaderBytes));
    pendingSize_ = std::min(size, kMaxSLHeaderBytes);
    pending_ = true;
    return true;
  }
  // No SL header: the bytes are handed on as they are, unannounced.
  SPL::BaseEvent raw;
  raw.Set(event->GetOffset() + at, payload, size, event->IsFirst());
  OnPayload(raw, true);
  return size > 0;
}

bool PSPESStreamSL::OnDataAfterCutHeader(int64_t offset, const uint8_t* data, uint32_t size,
                                         SPL::EventResult* result, bool first) {
  if (size == 0) return false;
  const PacketCursor::Piece piece = Cursor().Continue(offset, data, size);
  Cursor().Report(result, piece.skip + piece.length);
  Complete(offset + piece.skip, data + piece.skip, piece.length, first);
  return true;
}

void PSPESStreamSL::Complete(int64_t offset, const uint8_t* data, uint32_t size, bool first) {
  const uint32_t before = pendingSize_;
  const uint32_t take = std::min(size, kMaxSLHeaderBytes - before);
  std::memcpy(header_ + before, data, take);
  pendingSize_ += take;
  if (slHeaders_.Read(header_, static_cast<int32_t>(pendingSize_), syncLayer_)) {
    pending_ = false;
    const uint32_t used = static_cast<uint32_t>(syncLayer_.headerLength) - before;
    AnnouncePayload(offset + used, data + used, size - used, first, false);
    return;
  }
  // Still cut while the packet goes on: wait for the next piece.
  if (syncLayer_.IsTruncated() && pendingSize_ < kMaxSLHeaderBytes && Cursor().bytes_left != 0) return;
  // Not an SL header: the rest of the packet is lost to the codec's parser,
  // which restarts with the next packet.
  pending_ = false;
}

}  // namespace SPL_PS
