/*
 * Converts between picture numbers and time slots, skipping slots without a picture, and numbers
 * delivered pictures. Empty slots must be set before Restart, which derives the next number from
 * them; Next then works from the position Restart stored.
 */
#include "qualitycmp/graph/picture_numbering.h"

#include <algorithm>
#include <cmath>

void PictureNumbering::SetEmptySlots(std::vector<int64_t> slots) {
  std::sort(slots.begin(), slots.end());
  // Duplicates would be counted twice in both conversions.
  slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
  empty_ = std::move(slots);
}

// With empty slots 2 and 5, number 4 starts at 4, passes 2 to reach 5, then passes 5 to reach 6.
// NumberOf(6) gives back 6 - 2 = 4.
int64_t PictureNumbering::SlotOf(int64_t number) const {
  // Each empty slot at or before the slot found so far moves it on.
  int64_t slot = number;
  for (int64_t empty : empty_) {
    if (empty > slot) break;
    ++slot;
  }
  return slot;
}

int64_t PictureNumbering::NumberOf(int64_t slot) const {
  return slot - (std::lower_bound(empty_.begin(), empty_.end(), slot) - empty_.begin());
}

void PictureNumbering::Restart(int64_t slot, int64_t thousandFrames) {
  slot_ = slot;
  thousandFrames_ = thousandFrames > 0 ? thousandFrames : 0;
  next_ = NumberOf(slot);
}

int64_t PictureNumbering::Next(std::optional<int64_t> start) {
  // At 400000000 per 1000 frames, a start of 1190000 is 2.975 frames and rounds to 3 slots past
  // the restart slot.
  if (thousandFrames_ > 0 && start) {
    // Nearest slot, in long double: a damaged file's times may be anything.
    const long double slot = std::floor(static_cast<long double>(*start) * 1000.0L /
                                            static_cast<long double>(thousandFrames_) +
                                        0.5L) +
                             static_cast<long double>(slot_);
    // Casting a value outside int64_t is undefined, so such times fall through to plain counting.
    if (std::isfinite(slot) && slot >= -9.0e18L && slot <= 9.0e18L) {
      const int64_t number = NumberOf(static_cast<int64_t>(slot));
      // Keeps the count in step, so an untimed picture after this one continues from it.
      next_ = number + 1;
      return number;
    }
  }
  return next_++;
}
