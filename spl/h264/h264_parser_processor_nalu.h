#pragma once
// H.264 whose NAL units are each preceded by a 4-byte big-endian length
// instead of a start code (the AVC file format's layout, as MPEG-4 systems
// carry it in SL packets). The container feeds the payload of each packet
// piece by piece, unitStart on the first piece of a packet; every unit whose
// prefix and bytes have all arrived goes, without its prefix, to the
// consumer's CreateEventNALU. A unit that lies inside one piece is read
// where it lies; a unit (or length prefix) cut by the end of a piece is
// joined in the block buffer, which only ever holds the front of that one
// unit, and is read once the pieces after it complete it. A unit still open
// when the next packet starts (or at the end of the input) is dropped, never
// parsed from part of its bytes.
//
// A slice is read once kSliceFrontBytes of its unit are held, from that
// front (the consumer's ReadSliceFront): when its header ends well inside
// it, the rest of the unit is only counted, not held, and the slice is
// announced as before once the unit is whole. Otherwise the whole unit is
// held and read as any other.
//
// A unit longer than kMaxUnitBytes (prefix included), or a piece that with
// the held front of a unit is more than the buffer holds, drops the rest of
// its packet; pieces that arrive before any packet start are dropped.

#include <cstdint>
#include <cstring>
#include <memory>

#include "spl/h264/h264_parser.h"
#include "spl/h264/h264_parser_consumer.h"
#include "spl/h264/h264_stream.h"
#include "spl/parser_processor_in_place.h"

namespace SPL_H264 {

class H264ParserProcessorNALU : public SPL::ParserProcessorInPlace<H264Parser, H264ParserConsumer, H264Stream> {
  using Base = SPL::ParserProcessorInPlace<H264Parser, H264ParserConsumer, H264Stream>;

 public:
  static constexpr uint32_t kCapacity = 0x100000;
  static constexpr uint32_t kPrefixBytes = 4;
  static constexpr uint32_t kMaxUnitBytes = 1000000;
  static constexpr uint32_t kSliceFrontBytes = 256;

  H264ParserProcessorNALU() : Base(kCapacity) {}

  // False when the piece was dropped: it continues no packet.
  bool Process(int64_t offset, const uint8_t* data, uint32_t size, bool /*first*/, bool unitStart = false) override {
    // Most pieces of a long unit only add to its held front.
    if (size < missing_ && data && !unitStart) {
      this->processed_ = size;
      this->pending_ = 0;
      if (!frontRead_) HoldPart(data, size);
      missing_ -= size;
      return true;
    }
    return ProcessPiece(offset, data, size, unitStart);
  }
  // Whether a continuation of size bytes only counts towards a unit whose
  // slice was read from its front (what Process then does with it).
  bool OnlyCounts(uint32_t size) const { return frontRead_ && size < missing_; }
  // Process for such a piece.
  void Count(uint32_t size) {
    this->processed_ = size;
    this->pending_ = 0;
    missing_ -= size;
  }
  // The bytes of continuations, one after another, that only count (0:
  // none).
  uint32_t CountableBytes() const { return frontRead_ && missing_ > 0 ? missing_ - 1 : 0; }
  // Count of count continuations of size bytes in a row, within those
  // bytes.
  void CountRun(uint32_t size, uint32_t count) {
    this->processed_ = size;
    this->pending_ = 0;
    missing_ -= size * count;
  }
  bool ProcessLast(int64_t offset, const uint8_t* data, uint32_t size) override;
  void Reset() override;
  // End of input: a unit still incomplete is dropped.
  void Flush() override;
  // A start-code processor: the copy reads an ordinary elementary stream.
  std::unique_ptr<SPL::ParserProcessorBase> CreateInstance() const override;

 private:
  // Every other piece: a packet start, a unit that ends or begins in it.
  bool ProcessPiece(int64_t offset, const uint8_t* data, uint32_t size, bool unitStart);
  // Completes the held unit from the front of the piece and hands it on
  // once whole; returns the bytes of the piece it took.
  uint32_t CompleteHeldUnit(const uint8_t* data, uint32_t size);
  // Hands on every whole unit of the piece from its front; the cut unit at
  // its end goes into the buffer.
  void CutUnits(int64_t offset, const uint8_t* data, uint32_t size);
  // Appends bytes to the held front of a unit.
  void Hold(const uint8_t* data, uint32_t size) {
    std::memcpy(buffer_.GetWritePtr(), data, size);
    buffer_.Commit(size);
  }
  // The same for bytes after which the unit goes on: a slice is read from
  // its front once enough of it is held.
  void HoldPart(const uint8_t* data, uint32_t size) {
    Hold(data, size);
    if (!frontTried_ && static_cast<uint32_t>(buffer_.GetDataSize()) >= kSliceFrontBytes) ReadFront();
  }
  // Offers the held front to the consumer as a slice (once per unit).
  void ReadFront();
  // The bytes of the held unit that have come, prefix included.
  uint32_t Received() const;
  // One unit (without its prefix, whose first byte is at offset) to the
  // consumer and the stream.
  void Announce(int64_t offset, const uint8_t* nal, uint32_t length);
  // The slice read from the held front, its unit now whole.
  void AnnounceFront();
  void OnUnitEvent(SPL::BaseEvent* event);
  // Forgets the packet in progress up to the next packet start.
  void DropPacket();
  // Empties the buffer: no unit is held.
  void Forget() {
    buffer_.ClearAll();
    missing_ = 0;
    frontTried_ = false;
    frontRead_ = false;
  }

  bool inPacket_ = false;
  // File offset of the held unit's prefix: the buffer holds one unit's
  // front from its first byte, so one offset maps all of it.
  int64_t heldOffset_ = 0;
  // Bytes the held unit still lacks once its length prefix is whole (0
  // while the prefix is not, or nothing is held).
  uint32_t missing_ = 0;
  // The held unit's front was offered as a slice; it was read, and the rest
  // of the unit is counted in missing_ without being held.
  bool frontTried_ = false;
  bool frontRead_ = false;
};

}  // namespace SPL_H264
