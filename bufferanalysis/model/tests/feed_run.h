#pragma once
// Feeds a byte stream through the processor holder the way the sink does:
// deliveries of a fixed size appended to a buffer, detection until a
// format is found, the feed dropping what the processor is done with, and
// the rest fed at the end of the stream.

#include <cstdint>
#include <vector>

#include "bufferanalysis/model/header_item_store.h"
#include "bufferanalysis/model/stream_processor_holder.h"

namespace vessrin_test {

struct FeedRun {
  vessrin::HeaderItemStore store;
  vessrin::StreamProcessorHolder holder;
  int32_t detectAttempts = 0;
};

// Delivers `bytes` in pieces of `delivery` bytes. Returns once everything
// is fed and flushed, or once detection has failed for good.
void FeedAll(const std::vector<uint8_t>& bytes, FeedRun* run, uint32_t delivery = 64 * 1024);

}  // namespace vessrin_test
