#include "outside/common/decoding_order_times.h"

#include <algorithm>

namespace outside {
namespace {

// A damaged stream must not grow the list: no decoder holds back more.
constexpr size_t kMaxTimes = 64;

}  // namespace

void DecodingOrderTimes::Add(const UnitStamp& stamp) {
  if (!stamp.hasStart) return;
  times_.emplace(stamp.start, Time{stamp.stop, stamp.hasStop});
  while (times_.size() > kMaxTimes) times_.erase(times_.begin());
}

UnitStamp DecodingOrderTimes::Take(const UnitStamp& own, int reorderDepth) {
  if (!own.hasStart || times_.empty()) return own;
  // The picture leaving and the ones held back have their times here;
  // anything older belongs to a picture that never came out.
  const size_t held = size_t(std::max(reorderDepth, 0)) + 1;
  while (times_.size() > held) times_.erase(times_.begin());
  UnitStamp out = own;
  const auto earliest = times_.begin();
  out.start = earliest->first;
  out.stop = earliest->second.stop;
  out.hasStop = earliest->second.hasStop;
  const auto newest = std::prev(times_.end());
  if (slots_ && times_.size() > 1 && newest->second.hasStop && newest->second.stop > newest->first) {
    // In unsigned arithmetic: the differences of any two times fit, and
    // the slot taken lies between the earliest and the newest time.
    const uint64_t frame = uint64_t(newest->second.stop) - uint64_t(newest->first);
    const uint64_t back = times_.size() - 1;
    if (frame <= (uint64_t(newest->first) - uint64_t(earliest->first)) / back) {
      out.start = int64_t(uint64_t(newest->first) - back * frame);
      out.stop = int64_t(uint64_t(out.start) + frame);
      out.hasStop = true;
    }
  }
  times_.erase(earliest);
  return out;
}

}  // namespace outside
