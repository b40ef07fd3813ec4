#pragma once
// The one interface through which units reach a stream.

#include <cstdint>

#include "spl/base_event.h"
#include "spl/event_result.h"

namespace SPL {

class BaseEventConsumer {
 public:
  virtual ~BaseEventConsumer() = default;

  // One unit. A handler announces it and writes result->consumed (and, for a
  // unit that continues in later data, remaining and tap). Processors do not
  // use the returned value.
  virtual bool OnEvent(BaseEvent* event, EventResult* result) = 0;
  // Bytes that continue a unit announced earlier with a nonzero remaining:
  // the consumer writes how many it took (consumed) and how many it still
  // expects (remaining). Elementary streams accept and ignore them.
  virtual bool OnData(int64_t offset, const uint8_t* data, uint32_t size, EventResult* result, bool first) {
    (void)offset, (void)data, (void)size, (void)result, (void)first;
    return true;
  }
  // Forgets every partly seen unit; listeners and children stay.
  virtual void Reset() {}
  // Called by a processor after a Process call that produced no event, with
  // the bytes that call's scan passed over.
  virtual bool OnTrailingData(int64_t offset, const uint8_t* data, uint32_t size) {
    (void)offset, (void)data, (void)size;
    return true;
  }
  // The reset a processor's Reset calls. It forwards to Reset, so a stream
  // overrides Reset; the name serves callers written against that operation.
  virtual void ResetPosition() { Reset(); }
};

}  // namespace SPL
