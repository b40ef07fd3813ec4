#pragma once
// How a consumer answers the processor that called OnEvent or OnData.

#include <cstdint>

namespace SPL {

class BaseEventConsumer;

struct EventResult {
  // OnEvent: bytes from the unit start that are finished with (0: only the
  // start code is stepped over). OnData: bytes at the start of the data that
  // the consumer took.
  uint32_t consumed = 0;
  // Bytes the consumer still expects to belong to the same unit after those
  // (0: none; kUndetermined: not known).
  uint32_t remaining = 0;
  // The consumer that wants the bytes that follow, set together with a
  // nonzero remaining.
  BaseEventConsumer* tap = nullptr;

  static constexpr uint32_t kUndetermined = 0xFFFFFFFF;
};

}  // namespace SPL
