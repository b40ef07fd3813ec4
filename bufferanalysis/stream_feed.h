#pragma once
// What the sink filter hands the delivered bytes to: the stream processor
// holder, which recognises the format, parses and collects headers. The sink
// calls it on the streaming thread only.

#include <cstddef>
#include <cstdint>

#include "platform/com/hresult.h"

namespace vessrin {

class StreamFeed {
 public:
  virtual ~StreamFeed() = default;
  virtual bool IsDetected() const = 0;
  // True once detection has failed for good: the sink stops feeding.
  virtual bool HasFailed() const = 0;
  // Tries to recognise the format of `size` bytes that start at stream
  // offset `offset`; the bytes stay buffered and are parsed by the next Feed.
  virtual HRESULT Detect(int64_t offset, const uint8_t* data, size_t size) = 0;
  // Parses what is new of the `size` buffered bytes that start at stream
  // offset `offset`; `*consumed` is how many of them may be dropped.
  virtual HRESULT Feed(int64_t offset, const uint8_t* data, size_t size, size_t* consumed) = 0;
  // End of stream: parses the rest of the `size` buffered bytes at stream
  // offset `offset` and whatever the processor still holds.
  virtual void Flush(int64_t offset, const uint8_t* data, size_t size) = 0;
};

}  // namespace vessrin
