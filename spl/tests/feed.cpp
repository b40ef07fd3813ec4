/*
 * Feeds test input to a processor, either through a sliding buffer that offers unconsumed bytes
 * again or in pieces that are each handed over once. In both, the file offset passed along belongs
 * to the first byte of the call.
 */
#include "spl/tests/feed.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "spl/buffer_sequential.h"

namespace spl_test {

namespace {

// Allocates at least one byte, so the processor gets a real pointer even for an empty call.
std::unique_ptr<uint8_t[]> ExactCopy(const uint8_t* data, uint32_t size) {
  std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
  if (size) std::memcpy(copy.get(), data, size);
  return copy;
}

}  // namespace

void Feed(SPL::ParserProcessorBase& processor, const uint8_t* data, size_t size, const FeedOptions& options) {
  SPL::BufferSequential buffer(options.bufferCapacity);
  size_t source = 0;
  int64_t offset = 0;  // file offset of the buffer's first unread byte
  for (;;) {
    // At least 1 is asked for, so a zero from nextChunk cannot stall the loop.
    const size_t want = std::min<size_t>(std::max(options.nextChunk(), 1u), buffer.GetFreeSize());
    const size_t got = std::min(want, size - source);
    std::memcpy(buffer.GetWritePtr(), data + source, got);
    buffer.Commit(static_cast<uint32_t>(got));
    source += got;
    const uint32_t held = static_cast<uint32_t>(buffer.GetDataSize());
    auto copy = ExactCopy(buffer.GetReadPtr(), held);
    // A full buffer that nothing was taken from cannot make progress either.
    if (source == size || (got == 0 && buffer.GetFreeSize() == 0)) {
      processor.ProcessLast(offset, copy.get(), held);
      return;
    }
    processor.Process(offset, copy.get(), held, false);
    // The skip starts behind the held bytes: at offset 100 with 50 held and 30 pending, reading
    // goes on at 180. Source stops at the input's end, and the next round is then the last.
    if (processor.GetPending() > 0) {
      buffer.Clear();
      offset += held + int64_t{processor.GetPending()};
      source = std::min<size_t>(size, source + processor.GetPending());
    } else {
      const uint32_t processed = std::min(processor.GetProcessed(), held);
      buffer.Consume(static_cast<int32_t>(processed));
      offset += processed;
    }
    if (buffer.GetFreeSize() < buffer.GetCapacity() / 8) buffer.Compact();
  }
}

void FeedPieces(SPL::ParserProcessorBase& processor, const uint8_t* data, size_t size,
                const std::function<uint32_t()>& nextPiece) {
  for (size_t at = 0; at < size;) {
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(std::max(nextPiece(), 1u), size - at));
    auto copy = ExactCopy(data + at, n);
    processor.Process(static_cast<int64_t>(at), copy.get(), n, false);
    at += n;
  }
  processor.Flush();
}

}  // namespace spl_test
