// Where an H.264 access unit ends among the collected items: at the next
// access unit delimiter when the stream has them, else before the next
// slice that starts a new picture (with the parameter sets and SEI in
// front of it). The last access unit ends where the stream ended.

#include <algorithm>

#include "bufferanalysis/model/header_items.h"
#include "bufferanalysis/model/picture_timing.h"
#include "bufferanalysis/model/timing_items.h"

namespace vessrin {

namespace {

constexpr int32_t kLookAhead = 20;

bool StartsNewPicture(const HeaderItem* item) {
  const auto* slice = ItemAs<H264SliceItem>(item);
  return slice && slice->newPicture != 0;
}

}  // namespace

int32_t H264AccessUnitEnd(const Items& items, int32_t i) {
  const int32_t n = ItemCount(items);
  if (i < 0 || i >= n) return -1;

  bool delimited = false;
  const int32_t from = std::max(i - kLookAhead, 0) + 1;
  for (int32_t k = from; k < from + kLookAhead + 1 && k < n; ++k)
    if (CodeAt(items, k) == kItemH264Aud) delimited = true;

  for (int32_t k = 0; k <= kLookAhead && i + k + 1 < n; ++k) {
    const int32_t x = CodeAt(items, i + k);
    const int32_t y = CodeAt(items, i + k + 1);
    // The last access unit ends with the stream (it has no delimiter after it).
    if (y == kItemStreamEnd) return i + k + 1;
    if (i + k + 2 >= n) break;
    if (y == kItemH264Aud && x != kItemH264Pps) return std::min(i + k + 2, n - 1);
    if (y == kItemH264Sps && i + k + 1 > 3 && delimited) return std::min(i + k + 1, n - 1);
  }
  if (delimited) return -1;

  int32_t j = -1;
  for (int32_t k = i + 1; k < n; ++k)
    if (CodeAt(items, k) == kItemH264Slice) {
      j = k;
      break;
    }
  if (j < 0) return -1;

  int32_t d = j;
  for (int32_t m = 0; m < kLookAhead; ++m) {
    if (j + m + 1 < n && CodeAt(items, j + m + 1) == kItemStreamEnd) return j + m + 1;
    if (j + m + 2 >= n) return -1;
    const HeaderItem* y = ItemAt(items, j + m + 1);
    if (StartsNewPicture(y)) {
      d = CodeAt(items, j + m) == kItemH264Sei ? j + m - 1 : j + m;
      break;
    }
    if (y->code == kItemH264Sps || y->code == kItemH264Pps || y->code == kItemH264Sei) {
      d = j + m;
      break;
    }
  }
  if (d + 1 < n && CodeAt(items, d + 1) == kItemH264Filler) ++d;
  return std::min(d + 1, n - 1);
}

}  // namespace vessrin
