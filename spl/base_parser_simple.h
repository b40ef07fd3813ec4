#pragma once
// A finder with one start-code test per format.
//
// step: bytes from a found unit's first byte to where the next search starts
// (1, or the length of the start code).
// minimum tail: a unit is only reported while more than this many bytes remain
// from its first byte, so the test and the consumer can read that far without
// a bounds check; the last bytes wait for the next call.
// test size: the bytes the start-code test reads. At the end of the input
// (SetEndOfInput) units are offered down to this many bytes, and the consumer
// checks its own lengths against the unit size.

#include <cstdint>

#include "spl/base_parser.h"

namespace SPL {

class BaseParserSimple : public BaseParser {
 public:
  // testSize 0 means minimumTail + 1: nothing more is offered at the end.
  BaseParserSimple(uint32_t step, uint32_t minimumTail, uint32_t testSize = 0);

  void SetData(const uint8_t* data, uint32_t size) override;
  void SetEndOfInput(bool end) override { endOfInput_ = end; }
  void Reset() override;
  const uint8_t* FindNext() override;
  uint32_t GetUnitSize() const override { return position_ == 0 ? size_ : step_ + size_ - position_; }
  uint32_t GetPosition() const override { return position_; }
  void Skip(uint32_t n) override {
    const uint32_t start = position_ == 0 ? 0 : position_ - step_;
    const uint32_t remaining = size_ - position_;
    uint32_t to = start + (n < remaining ? n : remaining);
    // A unit within the last step bytes (at the end of the input) has nothing
    // after its search position: the skip still moves past the unit's start,
    // or the unit would be found again.
    if (n > 0 && to <= start) to = start + (n < size_ - start ? n : size_ - start);
    position_ = to;
  }
  uint32_t GetRemaining() const override { return size_ - position_; }
  // Moves the search n bytes on (at most to the end of the data), past
  // units the caller read without the finder.
  void Advance(uint32_t n) { position_ += n < size_ - position_ ? n : size_ - position_; }

  uint32_t GetStep() const { return step_; }
  uint32_t GetMinimumTail() const { return minimumTail_; }
  uint32_t GetTestSize() const { return testSize_; }

 protected:
  // The format's test at p; it may read GetTestSize() bytes from p.
  virtual bool IsStartCode(const uint8_t* p) const = 0;
  // The first p in [from, last] where IsStartCode holds, or null. Formats
  // override it with a faster scan of the same meaning.
  virtual const uint8_t* Scan(const uint8_t* from, const uint8_t* last) const;

  // The bytes FindNext needs from a position on to test it now.
  uint32_t GetNeededTail() const { return endOfInput_ ? testSize_ : minimumTail_ + 1; }
  // Reports the unit at p as FindNext does, for a format that knows where
  // the next unit is without searching (p: the first position FindNext
  // would test, with GetNeededTail() bytes from it).
  const uint8_t* Report(const uint8_t* p) {
    position_ = static_cast<uint32_t>(p - data_) + step_;
    return p;
  }
  // Where the next search starts (valid while GetRemaining() > 0).
  const uint8_t* Resume() const { return data_ + position_; }

 private:
  const uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
  uint32_t position_ = 0;
  uint32_t minimumTail_;
  uint32_t step_;
  uint32_t testSize_;
  bool endOfInput_ = false;
};

}  // namespace SPL
