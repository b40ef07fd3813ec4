#include "spl/h264/h264_parser_processor_nalu.h"

#include "spl/parser_processor.h"

namespace SPL_H264 {

bool H264ParserProcessorNALU::Process(int64_t offset, const uint8_t* data, uint32_t size, bool first,
                                      bool unitStart) {
  (void)first;
  this->processed_ = size;
  this->pending_ = 0;
  if (!data || size == 0) return true;
  if (unitStart) {
    // What is left of the packet before is a unit it did not complete.
    buffer_.ClearAll();
    inPacket_ = true;
  }
  if (!inPacket_) return false;
  buffer_.SetCapacity(capacity_);
  const int32_t before = buffer_.GetDataSize();
  buffer_.Write(offset, data, size);
  if (buffer_.GetDataSize() == before) {
    // More than the buffer holds: the packet cannot be joined.
    DropPacket();
    return true;
  }
  CutUnits();
  return true;
}

bool H264ParserProcessorNALU::ProcessLast(int64_t offset, const uint8_t* data, uint32_t size) {
  Process(offset, data, size, false, false);
  Flush();
  return true;
}

void H264ParserProcessorNALU::Reset() {
  inPacket_ = false;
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

void H264ParserProcessorNALU::CutUnits() {
  for (;;) {
    const auto buffered = static_cast<uint32_t>(buffer_.GetDataSize());
    if (buffered < kPrefixBytes) return;
    const uint8_t* p = buffer_.GetReadPtr();
    const uint32_t length = static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
                            static_cast<uint32_t>(p[2]) << 8 | p[3];
    // Compared without adding the prefix, which could wrap.
    if (length > kMaxUnitBytes - kPrefixBytes) {
      DropPacket();
      return;
    }
    const uint32_t unit = kPrefixBytes + length;
    if (buffered < unit) return;  // the rest comes with the next piece
    if (length > 0) {
      if (SPL::BaseEvent* event = this->consumer_.CreateEventNALU(buffer_.FileOffsetAt(0), p + kPrefixBytes, length)) {
        this->result_.consumed = 0;
        this->stream_.OnEvent(event, &this->result_);
        this->result_.consumed = 0;
      }
    }
    buffer_.ConsumeBlocks(unit);
  }
}

void H264ParserProcessorNALU::DropPacket() {
  buffer_.ClearAll();
  inPacket_ = false;
}

}  // namespace SPL_H264
