#include "spl/h264/h264_parser_processor_nalu.h"

#include <algorithm>

#include "spl/parser_processor.h"

namespace SPL_H264 {

namespace {

uint32_t LengthAt(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         p[3];
}

}  // namespace

// In line: asked for by every piece that continues a held unit.
inline uint32_t H264ParserProcessorNALU::Received() const {
  const auto held = static_cast<uint32_t>(buffer_.GetDataSize());
  // Read from its front, the unit's length is whole in the buffer.
  return frontRead_ ? kPrefixBytes + LengthAt(buffer_.GetReadPtr()) - missing_ : held;
}

bool H264ParserProcessorNALU::ProcessPiece(int64_t offset, const uint8_t* data, uint32_t size, bool unitStart) {
  this->processed_ = size;
  this->pending_ = 0;
  if (!data || size == 0) return true;
  if (unitStart) {
    // What is left of the packet before is a unit it did not complete.
    Forget();
    inPacket_ = true;
  }
  if (!inPacket_) return false;
  if (buffer_.GetCapacity() != capacity_) buffer_.SetCapacity(capacity_);
  const uint32_t held = Received();
  if (size > buffer_.GetCapacity() - held) {
    // More than the buffer holds: the packet cannot be joined.
    DropPacket();
    return true;
  }
  if (held > 0) {
    const uint32_t taken = CompleteHeldUnit(data, size);
    if (!inPacket_) return true;
    offset += taken;
    data += taken;
    size -= taken;
  }
  // A piece that only ended the held unit leaves nothing to cut.
  if (size > 0) CutUnits(offset, data, size);
  return true;
}

bool H264ParserProcessorNALU::ProcessLast(int64_t offset, const uint8_t* data, uint32_t size) {
  Process(offset, data, size, false, false);
  Flush();
  return true;
}

void H264ParserProcessorNALU::Reset() {
  inPacket_ = false;
  missing_ = 0;
  frontTried_ = false;
  frontRead_ = false;
  Base::Reset();
}

void H264ParserProcessorNALU::Flush() {
  DropPacket();
  buffer_.Free();
  this->stream_.Flush();
}

std::unique_ptr<SPL::ParserProcessorBase> H264ParserProcessorNALU::CreateInstance() const {
  return std::make_unique<SPL::ParserProcessor<H264Parser, H264ParserConsumer, H264Stream>>();
}

uint32_t H264ParserProcessorNALU::CompleteHeldUnit(const uint8_t* data, uint32_t size) {
  uint32_t taken = 0;
  const auto held = static_cast<uint32_t>(buffer_.GetDataSize());
  if (held < kPrefixBytes) {
    taken = std::min(kPrefixBytes - held, size);
    Hold(data, taken);
    if (held + taken < kPrefixBytes) return taken;
  }
  const uint32_t length = LengthAt(buffer_.GetReadPtr());
  // Compared without adding the prefix, which could wrap.
  if (length > kMaxUnitBytes - kPrefixBytes) {
    DropPacket();
    return size;
  }
  // Less than the whole unit has come.
  const uint32_t missing = kPrefixBytes + length - Received();
  const uint32_t more = std::min(missing, size - taken);
  if (more < missing) {
    // The rest comes with the next pieces.
    if (!frontRead_) HoldPart(data + taken, more);
    missing_ = missing - more;
    return taken + more;
  }
  if (frontRead_) {
    AnnounceFront();
  } else {
    Hold(data + taken, more);
    Announce(heldOffset_, buffer_.GetReadPtr() + kPrefixBytes, length);
  }
  Forget();
  return taken + more;
}

void H264ParserProcessorNALU::CutUnits(int64_t offset, const uint8_t* data, uint32_t size) {
  while (size >= kPrefixBytes) {
    const uint32_t length = LengthAt(data);
    if (length > kMaxUnitBytes - kPrefixBytes) {
      DropPacket();
      return;
    }
    const uint32_t unit = kPrefixBytes + length;
    if (size < unit) {
      missing_ = unit - size;
      break;
    }
    Announce(offset, data + kPrefixBytes, length);
    // A listener that reset the stream ended the packet.
    if (!inPacket_) return;
    offset += unit;
    data += unit;
    size -= unit;
  }
  if (size == 0) return;
  heldOffset_ = offset;
  HoldPart(data, size);
}

void H264ParserProcessorNALU::Announce(int64_t offset, const uint8_t* nal, uint32_t length) {
  if (length == 0) return;
  OnUnitEvent(this->consumer_.CreateEventNALU(offset, nal, length));
}

void H264ParserProcessorNALU::AnnounceFront() {
  const auto held = static_cast<uint32_t>(buffer_.GetDataSize());
  OnUnitEvent(this->consumer_.SliceEventOfFront(heldOffset_, buffer_.GetReadPtr() + kPrefixBytes, held - kPrefixBytes));
}

void H264ParserProcessorNALU::OnUnitEvent(SPL::BaseEvent* event) {
  if (!event) return;
  this->result_.consumed = 0;
  this->stream_.OnEvent(event, &this->result_);
  this->result_.consumed = 0;
}

void H264ParserProcessorNALU::ReadFront() {
  frontTried_ = true;
  const auto held = static_cast<uint32_t>(buffer_.GetDataSize());
  frontRead_ = this->consumer_.ReadSliceFront(buffer_.GetReadPtr() + kPrefixBytes, held - kPrefixBytes);
}

void H264ParserProcessorNALU::DropPacket() {
  Forget();
  inPacket_ = false;
}

}  // namespace SPL_H264
