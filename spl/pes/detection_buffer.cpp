/*
 * Trims the collected payload and paces repeated probing by its growth.
 */
#include "spl/pes/detection_buffer.h"

#include <algorithm>
#include <cstdint>

namespace SPL {

void DetectionBuffer::KeepFrom(const uint8_t* p) {
  const uint8_t* begin = Data();
  if (!begin || !p) return;
  // Compared as integers because p may lie outside the buffer, where pointer ordering is
  // unspecified.
  const auto at = reinterpret_cast<std::uintptr_t>(p);
  const auto first = reinterpret_cast<std::uintptr_t>(begin);
  if (at <= first || at > first + Size()) return;
  buffer_.Consume(static_cast<int32_t>(at - first));
}

// After an attempt at 0x6000 bytes the next one waits for 0xC000.
bool DetectionBuffer::HasGrown() const {
  const uint32_t size = Size();
  return size > attemptedSize_ && size - attemptedSize_ >= std::max(kMinGrowth, attemptedSize_);
}

}  // namespace SPL
