#pragma once
// The processor embedded in a container elementary stream. The payload of one
// elementary stream arrives in pieces scattered through the file (one per
// transport or PES packet); this processor reassembles them in a
// BufferBlocked and runs the same loop over the reassembled bytes. Every
// event's offset is the true file offset of its unit's first byte, mapped
// through the pieces' records.
//
// A unit whose header is cut by a piece boundary (the consumer's
// IsIncomplete) stays in the buffer and is parsed when the next piece has
// arrived, up to kIncompleteLimit bytes (a quarter of the buffer at most);
// Flush parses what is left as it is.
// A unit the stream consumes beyond the buffered bytes leaves a carry: that
// many bytes of the next pieces are dropped. Pieces larger than half the
// buffer are taken in parts, so nothing is lost to a full buffer.
//
// The reassembly buffer is allocated on the first piece, never zero-filled,
// and freed by Flush. Once little is left to parse, the rest moves back to
// the buffer's start, so a stream only ever touches the first part of the
// buffer: a multiplex with many streams keeps its memory small.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "spl/buffer_blocked.h"
#include "spl/parser_processor.h"
#include "spl/zero_pair_presence.h"

namespace SPL {

template <class Parser, class Consumer, class Stream>
class ParserProcessorInPlace : public ParserProcessor<Parser, Consumer, Stream> {
  using Base = ParserProcessor<Parser, Consumer, Stream>;

 public:
  static constexpr uint32_t kDefaultCapacity = 0x1000000;

  explicit ParserProcessorInPlace(uint32_t capacity = kDefaultCapacity)
      : capacity_(capacity), partSize_(std::max(capacity / 2, 1u)) {}

  // first is not used: the pieces form one byte stream.
  bool Process(int64_t offset, const uint8_t* data, uint32_t size, bool first, bool unitStart = false) override {
    (void)first;
    this->processed_ = size;
    this->pending_ = 0;
    // The usual piece once the finder passes over a stream's units: quiet
    // after a quiet one, it only replaces the held tail. A packet's payload
    // that opens with two zero bytes opens with a start code (an access
    // unit's first unit) nearly always: it goes to the buffer unsearched.
    if (tailHeld_ && carry_ == 0 && data && size <= PartSize()) {
      if (!(unitStart && OpensWithZeroPair(data, size)) && FindsNoUnitAfterTail(data, size)) {
        HoldTail(offset, data, size);
        return true;
      }
      if (ParsesInPlaceAfterTail(data, size)) {
        ParseInPlace(offset, data, size);
        return true;
      }
      // Searched once: the piece joins the tail in the buffer (which has
      // its capacity while a tail is held).
      RestoreTail();
      buffer_.Write(offset, data, size);
      Parse(false);
      return true;
    }
    return ProcessPieces(offset, data, size);
  }
  bool ProcessLast(int64_t offset, const uint8_t* data, uint32_t size) override {
    Process(offset, data, size, false);
    Flush();
    return true;
  }
  void Reset() override {
    carry_ = 0;
    tailHeld_ = false;
    buffer_.ClearAll();
    Base::Reset();
  }
  // End of input: parses what is left, frees the buffer, flushes the stream.
  void Flush() override {
    RestoreTail();
    if (buffer_.GetDataSize() > 0) Parse(true);
    buffer_.Free();
    this->stream_.Flush();
  }

  uint32_t GetCapacity() const { return capacity_; }

  // Whether Process would take buffers of size bytes as quiet (hold their
  // tail, searching nothing) when none of them holds two zero bytes in a row,
  // nor the held tail before the first of them, whose first byte is
  // firstByte, nor any two of them where they meet: every unit of a finder
  // whose units open with two zero bytes (kUnitsOpenWithZeroPair) then lies
  // elsewhere. Nothing changes.
  bool TakesQuietBuffers(uint32_t size, uint8_t firstByte) const {
    if constexpr (requires { Parser::kUnitsOpenWithZeroPair; }) {
      // FindsNoUnitAfter's own limits: an eight-byte tail, a longer buffer.
      constexpr uint32_t kTail = sizeof(uint64_t);
      return tailHeld_ && carry_ == 0 && size > kTail && size <= PartSize() &&
             this->parser_.GetMinimumTail() == kTail && !HasZeroPairInEightThen(tail_, firstByte);
    }
    (void)size, (void)firstByte;
    return false;
  }
  // Process of the last of such buffers, which leaves what Process of each
  // in turn would: only the last one's tail stays.
  void HoldQuietBuffer(int64_t offset, const uint8_t* data, uint32_t size) {
    this->processed_ = size;
    this->pending_ = 0;
    HoldTail(offset, data, size);
  }

  // The unparsed rest moves to the buffer's start when it is at most
  // kCompactBelow bytes and the buffer has been written past kCompactAfter.
  static constexpr uint32_t kCompactAfter = 0x40000;
  static constexpr uint32_t kCompactBelow = 0x10000;

 protected:
  // Processors that cut the payload their own way (by length prefixes)
  // reuse the buffer and the carry.
  BufferBlocked buffer_;
  uint32_t capacity_;
  uint32_t carry_ = 0;

 private:
  // The finder's tail left by the last quiet piece, while tailHeld_: the
  // buffer is then empty and these bytes, from file offset tailOffset_, are
  // its logical content.
  uint8_t tail_[16];
  int64_t tailOffset_ = 0;
  bool tailHeld_ = false;

  // How a parse of some bytes ended.
  enum class ParseEnd {
    kCut,      // at a unit whose header the bytes cut: it is kept from `at`
    kCarried,  // at a unit claimed beyond the bytes: carry_ holds the excess
    kSearched  // searched up to `at`, the finder's unsearched tail
  };
  // Parses size bytes at begin; fileOffsetAt maps a position in them to its
  // file offset.
  template <class FileOffsetAt>
  ParseEnd ParseBytes(const uint8_t* begin, uint32_t size, bool last, FileOffsetAt fileOffsetAt, uint32_t* at) {
    this->parser_.SetEndOfInput(last);
    this->consumer_.SetEndOfInput(last);
    this->parser_.SetData(begin, size);
    const uint32_t holdLimit = last ? 0 : std::max(std::min(Base::kIncompleteLimit, capacity_ / 4), 1u);
    while (const uint8_t* unit = this->parser_.FindNext()) {
      *at = static_cast<uint32_t>(unit - begin);
      const uint32_t unitSize = this->parser_.GetUnitSize();
      bool hold = false;
      BaseEvent* event = this->MakeEvent(fileOffsetAt(*at), unit, unitSize, holdLimit, &hold);
      if (hold) return ParseEnd::kCut;
      if (!event) continue;
      this->result_.consumed = 0;
      this->stream_.OnEvent(event, &this->result_);
      const uint32_t claim = this->result_.consumed;
      this->result_.consumed = 0;
      if (claim > unitSize) {
        carry_ = claim - unitSize;
        return ParseEnd::kCarried;
      }
      if (claim != 0) this->parser_.Skip(claim);
    }
    *at = this->parser_.GetPosition();
    return ParseEnd::kSearched;
  }

  // Parses the buffered bytes. A unit that claims more than is buffered
  // empties the buffer and leaves the excess in carry_. Out of line: a
  // stream that flattens its piece path keeps only the quiet piece in it.
  [[gnu::noinline]] void Parse(bool last) {
    uint32_t at = 0;
    const auto fileOffsetAt = [this](uint32_t pos) { return buffer_.FileOffsetAt(static_cast<int32_t>(pos)); };
    switch (ParseBytes(buffer_.GetReadPtr(), static_cast<uint32_t>(buffer_.GetDataSize()), last, fileOffsetAt, &at)) {
      case ParseEnd::kCut:
        // Keep the cut unit; the next piece completes it.
        Keep(at);
        return;
      case ParseEnd::kCarried:
        buffer_.ClearAll();
        return;
      case ParseEnd::kSearched:
        // The finder's unsearched tail stays for the next piece.
        if (last) buffer_.ClearAll();
        else if (!HoldBufferedTail(at)) Keep(at);
        return;
    }
  }

  // Whether the bytes after the held tail may be parsed where they lie: no
  // unit of a finder whose units open with two zero bytes starts in an
  // eight-byte tail without two of them in a row (the first byte after it
  // included), so the search of tail and bytes finds its units in the bytes.
  bool ParsesInPlaceAfterTail(const uint8_t* data, uint32_t size) const {
    if constexpr (requires { Parser::kUnitsOpenWithZeroPair; })
      return size > sizeof(uint64_t) && this->parser_.GetMinimumTail() == sizeof(uint64_t) &&
             !HasZeroPairInEightThen(tail_, data[0]);
    (void)data, (void)size;
    return false;
  }
  // Parse of the held tail and the bytes after it, without copying either
  // to the buffer: what is left of them then goes there (or is held as the
  // tail), as that parse would leave it.
  [[gnu::noinline]] void ParseInPlace(int64_t offset, const uint8_t* data, uint32_t size) {
    tailHeld_ = false;
    uint32_t at = 0;
    const auto fileOffsetAt = [offset](uint32_t pos) { return offset + pos; };
    switch (ParseBytes(data, size, false, fileOffsetAt, &at)) {
      case ParseEnd::kCut:
        buffer_.Restart(offset + at, data + at, size - at);
        return;
      case ParseEnd::kCarried:
        buffer_.ClearAll();
        return;
      case ParseEnd::kSearched:
        if (size - at == this->parser_.GetMinimumTail()) HoldTailBytes(offset + at, data + at, size - at);
        else buffer_.Restart(offset + at, data + at, size - at);
        return;
    }
  }

  static bool OpensWithZeroPair(const uint8_t* data, uint32_t size) { return size >= 2 && data[0] == 0 && data[1] == 0; }

  // Pieces larger than this are taken in parts. Kept: every piece is
  // compared with it.
  uint32_t partSize_;
  uint32_t PartSize() const { return partSize_; }

  // Process past the quiet piece's test: carry, parts, the buffer.
  [[gnu::noinline]] bool ProcessPieces(int64_t offset, const uint8_t* data, uint32_t size) {
    if (!data) return true;
    const uint32_t part = PartSize();
    while (size > 0) {
      if (carry_ >= size) {
        carry_ -= size;
        break;
      }
      offset += carry_;
      data += carry_;
      size -= carry_;
      carry_ = 0;
      if (buffer_.GetCapacity() != capacity_) {
        RestoreTail();
        buffer_.SetCapacity(capacity_);
      }
      const uint32_t n = std::min(size, part);
      const bool quiet = KeepTailOfQuietPiece(offset, data, n);
      if (!quiet) {
        RestoreTail();
        buffer_.Write(offset, data, n);
      }
      offset += n;
      data += n;
      size -= n;
      if (!quiet) Parse(false);
    }
    return true;
  }

  // A piece in which the finder, resuming over the tail it left, would find
  // no unit: what that search leaves (the finder's minimum tail, now the
  // piece's last bytes) is held in tail_, without copying and searching the
  // piece in the buffer. Most pieces of a stream are such once its finder
  // passes over the units nobody reads (MPEG video slices).
  bool KeepTailOfQuietPiece(int64_t offset, const uint8_t* data, uint32_t n) {
    if constexpr (requires { this->parser_.FindsNoUnitAfter(data, data, n); }) {
      const uint32_t tail = this->parser_.GetMinimumTail();
      if (tail < 8 || tail > sizeof tail_) return false;
      if (!tailHeld_ && static_cast<uint32_t>(buffer_.GetDataSize()) != tail) return false;
      if (!FindsNoUnitAfterTail(data, n)) return false;
      // Held apart, the buffer is empty, as the search's leftover would
      // have moved to its front.
      if (!tailHeld_) buffer_.ClearAll();
      HoldTail(offset, data, n);
      return true;
    }
    return false;
  }
  bool FindsNoUnitAfterTail(const uint8_t* data, uint32_t n) const {
    if constexpr (requires { this->parser_.FindsNoUnitAfter(data, data, n); })
      return this->parser_.FindsNoUnitAfter(tailHeld_ ? tail_ : buffer_.GetReadPtr(), data, n);
    return false;
  }
  // The piece's last GetMinimumTail() bytes (8 to 16; n is larger) become the
  // held tail: two word moves, which may overlap.
  void HoldTail(int64_t offset, const uint8_t* data, uint32_t n) {
    const uint32_t tail = this->parser_.GetMinimumTail();
    HoldTailBytes(offset + (n - tail), data + (n - tail), tail);
  }
  void HoldTailBytes(int64_t offset, const uint8_t* bytes, uint32_t tail) {
    std::memcpy(tail_, bytes, 8);
    std::memcpy(tail_ + (tail - 8), bytes + (tail - 8), 8);
    tailOffset_ = offset;
    tailHeld_ = true;
  }
  // What is left from `from` on held apart when it is just the finder's
  // minimum tail from one write, as quiet payload leaves it: the next payload
  // then takes the quiet path. False, with nothing done, otherwise.
  bool HoldBufferedTail(uint32_t from) {
    if constexpr (requires { this->parser_.FindsNoUnitAfter(tail_, tail_, from); }) {
      const uint32_t tail = this->parser_.GetMinimumTail();
      int64_t offset = 0;
      if (tail < 8 || tail > sizeof tail_ || static_cast<uint32_t>(buffer_.GetDataSize()) - from != tail ||
          !buffer_.LastBytesFromOneWrite(tail, &offset))
        return false;
      HoldTailBytes(offset, buffer_.GetReadPtr() + from, tail);
      buffer_.ClearAll();
      return true;
    }
    (void)from;
    return false;
  }
  // The held tail back into the buffer, for the search of a piece that is
  // not quiet or the end of input.
  void RestoreTail() {
    if (!tailHeld_) return;
    tailHeld_ = false;
    buffer_.Restart(tailOffset_, tail_, this->parser_.GetMinimumTail());
  }

  // Drops the bytes before `from`; what is left moves to the front when it
  // is little.
  void Keep(uint32_t from) {
    buffer_.ConsumeBlocks(from);
    const uint32_t written = buffer_.GetCapacity() - buffer_.GetFreeSize();
    if (written >= kCompactAfter && static_cast<uint32_t>(buffer_.GetDataSize()) <= kCompactBelow) buffer_.Compact();
  }
};

}  // namespace SPL
