#include "mainprog/backend/graph/frame_numbering.h"

#include "mainprog/backend/navigator.h"

std::optional<int32_t> DisplayNumberOf(const CMNavigator& navigator, int32_t seekTarget, bool hasTime,
                                       int64_t sampleStart, int64_t counted) {
  if (hasTime) {
    if (const std::optional<int64_t> origin = navigator.TimeOfNumber(seekTarget))
      return navigator.NumberNearTime(*origin + sampleStart, navigator.HalfFramePeriod());
  }
  return static_cast<int32_t>(counted);
}
