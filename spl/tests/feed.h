#pragma once
// Drives a processor the way the analysis session does: reads the input in
// chunks into one buffer, calls Process with the unconsumed bytes, drops
// GetProcessed (or skips GetPending), compacts when an eighth is left, and
// ends with ProcessLast. Each call gets an exactly sized copy of the bytes,
// so a read past them is caught by the sanitizers.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>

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

// Drives a multiplex as the session does, in reads of random sizes: a
// pre-scan over a random part of the input (a quarter to all of it), the
// detection asked (any or all) and ended, the processor reset, then the
// whole input. The mutation rows of the multiplexes run it.
template <class Processor>
void FeedPrescanAndParse(Processor& processor, const uint8_t* data, size_t size, std::mt19937& rng) {
  const uint32_t maxRead = 1 + rng() % 20'000;
  const FeedOptions options{.bufferCapacity = 64 * 1024, .nextChunk = [&rng, maxRead] { return 1 + rng() % maxRead; }};
  Feed(processor, data, size * (rng() % 4 + 1) / 4, options);
  processor.GetStream().IsDetected(rng() % 2 == 0);
  processor.GetStream().ResetDetection();
  processor.Reset();
  Feed(processor, data, size, options);
}

}  // namespace spl_test
