#pragma once
// The payload a detector has collected for its probes: a fixed-capacity
// buffer, allocated on the first bytes (never zero-filled), that keeps only
// what the probes still need and is emptied when full.

#include <cstdint>
#include <cstring>

#include "spl/buffer_sequential.h"

namespace SPL {

class DetectionBuffer {
 public:
  // Appends what fits of the bytes to a buffer of `capacity` bytes (a buffer
  // of another capacity is replaced, losing its content). When they do not
  // fit even after compacting, attempt() runs over the full buffer first and
  // the buffer is emptied.
  template <class Attempt>
  void Append(uint32_t capacity, const uint8_t* data, uint32_t size, Attempt attempt) {
    if (buffer_.GetCapacity() != capacity) {
      buffer_.SetCapacity(capacity);
      attemptedSize_ = 0;
    }
    if (buffer_.GetFreeSize() <= size) {
      buffer_.Compact();
      if (buffer_.GetFreeSize() <= size) {
        attempt();
        buffer_.Clear();
        attemptedSize_ = 0;
      }
    }
    const uint32_t n = size < buffer_.GetFreeSize() ? size : buffer_.GetFreeSize();
    if (n == 0) return;
    std::memcpy(buffer_.GetWritePtr(), data, n);
    buffer_.Commit(n);
  }

  const uint8_t* Data() const { return buffer_.GetCapacity() ? buffer_.GetReadPtr() : nullptr; }
  uint32_t Size() const { return static_cast<uint32_t>(buffer_.GetDataSize()); }
  bool Empty() const { return Size() == 0; }

  // Drops the bytes before p; a position outside the data is ignored
  // (a probe's position from an earlier run must never move the data back).
  void KeepFrom(const uint8_t* p);

  // While a stream is parsed, detection is attempted as payload arrives:
  // each time the buffer has gained at least as much as it held after the
  // last attempt (and kMinGrowth), so the probes' work stays linear.
  static constexpr uint32_t kMinGrowth = 0x4000;
  bool HasGrown() const;
  void MarkAttempted() { attemptedSize_ = Size(); }

  // Gives the memory back (after detection).
  void Free() {
    buffer_.Free();
    attemptedSize_ = 0;
  }

 private:
  BufferSequential buffer_;
  uint32_t attemptedSize_ = 0;
};

}  // namespace SPL
