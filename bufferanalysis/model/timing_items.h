#pragma once
// Reading the collected items the way the timing procedures walk them.

#include <cstdint>

#include "bufferanalysis/model/picture_timing.h"

namespace vessrin {

inline int32_t ItemCount(const Items& items) { return static_cast<int32_t>(items.size()); }

inline const HeaderItem* ItemAt(const Items& items, int32_t k) {
  return k >= 0 && k < ItemCount(items) ? items[static_cast<size_t>(k)].get() : nullptr;
}

inline int32_t CodeAt(const Items& items, int32_t k) {
  const HeaderItem* item = ItemAt(items, k);
  return item ? item->code : 0;
}

// Bytes from item k to item k + 1; 0 for the last item (the caller checks
// HasSize when it matters) or when positions run backwards.
inline int64_t SizeAt(const Items& items, int32_t k) {
  const HeaderItem* here = ItemAt(items, k);
  const HeaderItem* next = ItemAt(items, k + 1);
  if (!here || !next || next->position < here->position) return 0;
  return next->position - here->position;
}

inline bool HasSize(const Items& items, int32_t k) { return k >= 0 && k + 1 < ItemCount(items); }

inline int32_t LowBits(int64_t bytes) { return static_cast<int32_t>(static_cast<uint32_t>(bytes)); }

}  // namespace vessrin
