/*
 * Turns the payloads of one PID into PES packets for program_. A payload start either opens a
 * packet through Start or begins collecting a cut header, which Collect completes from later
 * payloads. While open_ is set, further payloads go to program_.OnData; result_ carries state
 * between these calls, and a remaining of 0 closes the packet.
 */
#include "spl/ts/ts_stream_pid.h"

#include <algorithm>
#include <cstring>

namespace SPL_TS {

TSStreamPID::TSStreamPID(uint16_t pid, uint16_t programNumber, int32_t streamType, int32_t kind)
    : TSStreamPIDBase(pid, programNumber, streamType, kind) {
  program_.SetStreamID(SPL::StreamID(programNumber, 0, 0, pid, true), static_cast<uint8_t>(streamType), kind);
}

// The container's streams go before the rest of this stream.
TSStreamPID::~TSStreamPID() { program_.Release(); }

void TSStreamPID::SetStreamID(const SPL::StreamID& id, int32_t streamType, int32_t kind) {
  TSStreamPIDBase::SetStreamID(id, streamType, kind);
  // The identity is held twice, so both copies are set together; this call also drops the route
  // program_ remembered.
  program_.SetStreamID(id, static_cast<uint8_t>(streamType), kind);
}

void TSStreamPID::Reset() {
  program_.Reset();
  result_ = SPL::EventResult{};
  open_ = false;
  collecting_ = false;
  pendingSize_ = 0;
}

bool TSStreamPID::OnPayloadStart(int64_t offset, const uint8_t* data, uint32_t size, bool discontinuity) {
  // Whatever was open or being collected ends here.
  open_ = false;
  collecting_ = false;
  pendingSize_ = 0;
  if (!data || size == 0) return true;
  if (size >= kStartCodeBytes && header_.Parse(data, size, true, checkFields_)) {
    Start(offset, data, size, discontinuity);
  } else if (size < kStartCodeBytes || header_.IsTruncated()) {
    // Reached with under four bytes or a cut header. A header that fails otherwise leaves both
    // flags false, so OnPayload drops the rest of that packet.
    pendingSize_ = std::min(size, kMaxHeaderBytes);
    std::memcpy(pending_, data, pendingSize_);
    pendingOffset_ = offset;
    // Kept because Start runs only once the header is whole, and must still report the gap before
    // its first byte.
    pendingFirst_ = discontinuity;
    collecting_ = true;
  }
  return true;
}

bool TSStreamPID::OnPayload(int64_t offset, const uint8_t* data, uint32_t size, bool discontinuity) {
  if (!data || size == 0) return true;
  if (collecting_) {
    Collect(offset, data, size, discontinuity);
    return true;
  }
  if (!open_) return true;
  // Only consumed is cleared; the other fields carry over until Start makes a fresh result.
  result_.consumed = 0;
  program_.OnData(offset, data, size, &result_, discontinuity);
  open_ = result_.remaining != 0;
  return true;
}

void TSStreamPID::Start(int64_t offset, const uint8_t* data, uint32_t size, bool first) {
  event_.Set(offset, data, size, first);
  result_ = SPL::EventResult{};
  program_.OnPesPacket(&event_, &result_);
  open_ = result_.remaining != 0;
}

void TSStreamPID::Collect(int64_t offset, const uint8_t* data, uint32_t size, bool discontinuity) {
  // A header whose bytes are not contiguous is no header.
  if (discontinuity) {
    collecting_ = false;
    return;
  }
  const uint32_t before = pendingSize_;
  // The buffer holds 265 bytes: with 260 held and 184 arriving, 5 are copied.
  const uint32_t added = std::min(size, kMaxHeaderBytes - before);
  std::memcpy(pending_ + before, data, added);
  pendingSize_ += added;
  if (pendingSize_ < kStartCodeBytes) return;
  if (!header_.Parse(pending_, pendingSize_, true, checkFields_)) {
    // Still cut: wait for the next payload, unless the header cannot grow.
    if (!header_.IsTruncated() || pendingSize_ == kMaxHeaderBytes) collecting_ = false;
    return;
  }
  collecting_ = false;
  // The event holds the header alone: its payload bytes lie in this packet,
  // at their own offsets.
  const uint32_t headerSize = header_.header_size;
  Start(pendingOffset_, pending_, headerSize, pendingFirst_);
  // With 100 bytes held and a header of 114, the first 14 bytes here are header and the payload
  // starts at data + 14.
  const uint32_t inThisPacket = headerSize - before;
  if (open_ && inThisPacket < size) {
    result_.consumed = 0;
    program_.OnData(offset + inThisPacket, data + inThisPacket, size - inThisPacket, &result_, false);
    open_ = result_.remaining != 0;
  }
}

}  // namespace SPL_TS
