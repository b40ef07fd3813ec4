#pragma once
// Drives a processor the way the analysis session does: reads the input in
// chunks into one buffer, calls Process with the unconsumed bytes, drops
// GetProcessed (or skips GetPending), compacts when an eighth is left, and
// ends with ProcessLast. Each call gets an exactly sized copy of the bytes,
// so a read past them is caught by the sanitizers.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "spl/parser_processor_base.h"

namespace spl_test {

struct FeedOptions {
  uint32_t bufferCapacity = 4'500'000;
  // Size of the next read; the session reads 1,048,575 bytes at a time.
  std::function<uint32_t()> nextChunk = [] { return 1'048'575u; };
};

void Feed(SPL::ParserProcessorBase& processor, const uint8_t* data, size_t size, const FeedOptions& options = {});

// Hands the input to Process in pieces of the given sizes (repeated), as a
// container hands payload to an in-place processor, then calls Flush.
void FeedPieces(SPL::ParserProcessorBase& processor, const uint8_t* data, size_t size,
                const std::function<uint32_t()>& nextPiece);

}  // namespace spl_test
