/*
 * Carries unconsumed bytes over to the next delivery, so a unit cut by a delivery's end can be
 * completed, and moves `base` along with the buffer's front to keep stream offsets right.
 */
#include "bufferanalysis/model/tests/feed_run.h"

#include <algorithm>

namespace vessrin_test {

void FeedAll(const std::vector<uint8_t>& bytes, FeedRun* run, uint32_t delivery) {
  run->holder.Bind(&run->store, static_cast<int64_t>(bytes.size()));
  std::vector<uint8_t> buffer;
  int64_t base = 0;  // stream offset of buffer[0]
  size_t at = 0;
  while (at < bytes.size()) {
    const size_t take = std::min<size_t>(delivery, bytes.size() - at);
    buffer.insert(buffer.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                  bytes.begin() + static_cast<std::ptrdiff_t>(at + take));
    at += take;
    if (!run->holder.IsDetected()) {
      ++run->detectAttempts;
      // A success code without a detected format goes on, and detection is tried again with the
      // next delivery.
      if (FAILED(run->holder.Detect(base, buffer.data(), static_cast<uint32_t>(buffer.size())))) return;
    }
    uint32_t consumed = 0;
    run->holder.Feed(base, buffer.data(), static_cast<uint32_t>(buffer.size()), &consumed);
    buffer.erase(buffer.begin(), buffer.begin() + consumed);
    base += consumed;
  }
  run->holder.Flush(base, buffer.data(), static_cast<uint32_t>(buffer.size()));
}

}  // namespace vessrin_test
